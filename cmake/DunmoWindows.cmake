# Windows builds (MinGW-w64, see cmake/toolchains): image libraries and the module's version resource.

# Static archives only, so the bundle depends on nothing but Windows' own DLLs; zlib's package
# also ships an import library, which would otherwise win.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# Debian's JUCE has its bundled zlib, libpng and libjpeg removed and includes the system headers,
# but links those libraries only on Linux.
target_link_libraries(juce_core INTERFACE ZLIB::ZLIB)
target_link_libraries(juce_graphics INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# JUCE gives only Standalone apps a version resource; hosts and Explorer read the module's own.
# The company string is the maker's name in lower case, the form it takes in the settings folder.
set(DUNMO_WINDOWS_COMPANY "korrand")
set(DUNMO_WINDOWS_PRODUCT "Korrand Dunmo")
set(DUNMO_WINDOWS_RC "${CMAKE_CURRENT_BINARY_DIR}/KorrandDunmoVersion.rc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/KorrandDunmoVersion.rc.in" "${DUNMO_WINDOWS_RC}" @ONLY)
enable_language(RC)
target_sources(KorrandDunmo_VST3 PRIVATE "${DUNMO_WINDOWS_RC}")
