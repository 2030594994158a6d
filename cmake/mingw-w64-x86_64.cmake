# Cross-building for 64-bit Windows with Debian's MinGW-w64 compilers, in
# their POSIX threads variant (std::thread and std::mutex need it):
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DDORVESTA_WINDOWS_DEPS="PREFIX;PREFIX..."
#
# DORVESTA_WINDOWS_DEPS lists the install prefixes of the libraries built for
# Windows (tools/windows/build.sh makes them); libraries and headers are looked
# up there and in the compiler's own tree only, never in the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DORVESTA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DORVESTA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DORVESTA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DORVESTA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DORVESTA_MINGW_TRIPLET} ${DORVESTA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The checks that compile a test program see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DORVESTA_WINDOWS_DEPS)

# The compiler's runtime (libstdc++, libgcc, winpthreads) goes inside each
# program, so that no DLL of it has to travel beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run under Wine, in the project's own Wine prefix.
get_filename_component(DORVESTA_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DORVESTA_WINE_RUN})
