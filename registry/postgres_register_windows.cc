// The Windows build has the embedded register only: libpq is not among the
// libraries built for it.
#include "registry/register.h"

namespace dorvesta::registry {

Result<std::unique_ptr<Register>> OpenPostgresRegister(const std::string& connection) {
  (void)connection;
  return Status(StatusCode::kInvalid,
                "the antibody register on a server (setting RegisterServer): this Windows build "
                "has the embedded register only (setting Register)");
}

}  // namespace dorvesta::registry
