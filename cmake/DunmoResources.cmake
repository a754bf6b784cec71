# Images and fonts compiled into the library. The order is fixed, because the generated resource
# lists follow it; the code reaches each file through its own pointer and size.
set(DUNMO_RESOURCE_FILES
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/wordmark.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/dog.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/ChakraPetch-Regular.ttf"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/ChakraPetch-Bold.ttf"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/VT323-Regular.ttf")

juce_add_binary_data(DunmoResources NAMESPACE BinaryData SOURCES ${DUNMO_RESOURCE_FILES})
