// How the process keeps its memory.
#ifndef DORVESTA_PLATFORM_OS_MEMORY_H_
#define DORVESTA_PLATFORM_OS_MEMORY_H_

namespace dorvesta {

// Each picture is a buffer of about 2 MB that is drawn on one thread and
// freed on another. By default the C library hands such buffers back to the
// system as soon as they are freed, and every picture then costs hundreds of
// fresh, zeroed pages; this keeps them for reuse. Call once, at start.
void KeepLargeBuffersForReuse();

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_OS_MEMORY_H_
