# Sanitizer and fuzzing builds, for clang (scripts/test-sanitizers.sh configures them).
#
# DUNMO_SANITIZE lists the sanitizers every target is built with, for example "address;undefined"
# or "thread". A report ends the program, so a test that trips one fails.
# DUNMO_FUZZ adds libFuzzer's coverage instrumentation to every target and builds the fuzz targets.
set(DUNMO_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined or thread (clang)")
option(DUNMO_FUZZ "Instrument for libFuzzer and build the fuzz targets (clang)" OFF)

if(DUNMO_SANITIZE)
    list(JOIN DUNMO_SANITIZE "," dunmo_sanitizers)
    add_compile_options(-fsanitize=${dunmo_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer
                        -gline-tables-only)
    add_link_options(-fsanitize=${dunmo_sanitizers})
endif()

if(DUNMO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "DUNMO_FUZZ needs clang (libFuzzer)")
    endif()
    # The fuzz targets link libFuzzer itself (-fsanitize=fuzzer); everything else only carries the
    # coverage hooks, which the sanitizer runtimes answer when no fuzzer is linked.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
