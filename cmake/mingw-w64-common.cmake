# Shared part of the MinGW-w64 toolchain files: TARNO_MINGW_TRIPLE names the
# target (x86_64-w64-mingw32 or i686-w64-mingw32).
set(CMAKE_C_COMPILER ${TARNO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNO_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${TARNO_MINGW_TRIPLE}-dlltool CACHE FILEPATH "dlltool of the target")
set(CMAKE_OBJDUMP ${TARNO_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")

# Static C, C++ and threads runtimes: the DLL, the tools and the tests need
# nothing beyond Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# The DLL beside every program that loads it, tests included.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and the tools run under Wine (WINEPREFIX from the caller).
find_program(TARNO_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNO_WINE})
