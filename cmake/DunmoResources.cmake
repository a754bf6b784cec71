# Images and fonts compiled into the library. The list grows as resources are added.
file(GLOB DUNMO_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/*.ttf")

if(DUNMO_RESOURCE_FILES)
    juce_add_binary_data(DunmoResources NAMESPACE BinaryData SOURCES ${DUNMO_RESOURCE_FILES})
else()
    add_library(DunmoResources INTERFACE)
endif()
