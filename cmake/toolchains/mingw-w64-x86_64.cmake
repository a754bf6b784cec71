# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (POSIX threads flavour), and runs the
# Windows test programs under Debian's wine64.
#
# Pass -DDUNMO_MINGW_DEPS_PREFIX=<prefix> with the static libpng and libjpeg-turbo that
# scripts/build-windows-deps.sh builds; zlib comes from Debian's libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(DUNMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DUNMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUNMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DUNMO_MINGW_TRIPLE}-windres)

# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUNMO_MINGW_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${DUNMO_MINGW_TRIPLE} ${DUNMO_MINGW_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's, so that its prebuilt juceaide runs natively; a
# Windows target has no multiarch library path in which find_package would look for it.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "JUCE's CMake package")

# Link the C and C++ runtimes in, so the module needs no DLLs beside it.
set(DUNMO_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${DUNMO_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${DUNMO_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${DUNMO_MINGW_STATIC_RUNTIME}")
# The static runtime libraries bring DWARF sections that no Windows debugger reads.
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# A private Wine prefix inside the build tree: runs never share or disturb the user's ~/.wine.
# Without a display, Wine must not offer to install its .NET and HTML add-ons.
if(EXISTS /usr/lib/wine/wine64)
    set(DUNMO_WINE64 /usr/lib/wine/wine64)
else()
    set(DUNMO_WINE64 wine64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" ${DUNMO_WINE64})
