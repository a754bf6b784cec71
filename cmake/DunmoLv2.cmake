# Corrects the LV2 description after the framework has generated it (its scale points are on the
# normalised scale; see lv2-scale-points.awk). Runs after the framework's own post-build step,
# which was added to the target first.
if(TARGET KorrandDunmo_LV2)
    find_program(DUNMO_AWK NAMES awk mawk gawk REQUIRED)
    set(dunmo_lv2_ttl "$<TARGET_FILE_DIR:KorrandDunmo_LV2>/dsp.ttl")
    add_custom_command(TARGET KorrandDunmo_LV2 POST_BUILD
        COMMAND "${DUNMO_AWK}" -v "out=${dunmo_lv2_ttl}.fixed" -f "${CMAKE_CURRENT_LIST_DIR}/lv2-scale-points.awk" "${dunmo_lv2_ttl}"
        COMMAND "${CMAKE_COMMAND}" -E rename "${dunmo_lv2_ttl}.fixed" "${dunmo_lv2_ttl}"
        VERBATIM)
endif()

# Hosts load the plug-in through our own entry point, which hands the framework's instantiate the
# host's options in a form it reads (see DunmoLv2Entry.cpp); the framework's is renamed for it.
if(TARGET KorrandDunmo_LV2)
    target_sources(KorrandDunmo_LV2 PRIVATE "${PROJECT_SOURCE_DIR}/wrappers/DunmoLv2Entry.cpp")
    target_compile_definitions(KorrandDunmo_LV2 PRIVATE lv2_descriptor=dunmo_juce_lv2_descriptor)
endif()
