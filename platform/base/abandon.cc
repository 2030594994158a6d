/*
 * Reports a failed CHECK by throwing an Abandon whose kInternal message names condition and place.
 */
#include "platform/base/abandon.h"

namespace dorvesta {

void FailCheck(const char* condition, const char* file, int line) {
  throw Abandon(InternalError(std::string("internal error: CHECK(") + condition + ") failed at " +
                              file + ":" + std::to_string(line)));
}

}  // namespace dorvesta
