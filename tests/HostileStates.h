#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// States shaped to cost the loader as much as possible for their size: what a damaged or
// malicious project file can hand the plug-in. Each is the framework's envelope around text of
// about `bytes` bytes.
namespace HostileStates
{
struct Shape
{
    const char* name;
    std::string text;
};

inline juce::MemoryBlock envelope (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

inline std::string repeatUntil (const std::string& head, const std::string& unit, const std::string& tail, size_t bytes)
{
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= bytes)
        text += unit;
    return text + tail;
}

inline std::vector<Shape> shapes (size_t bytes)
{
    const std::string root = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS presetIndex=\"-1\">";

    // Many children followed by as many curves: each curve removal used to walk from the start.
    std::string children = root;
    const std::string param = "<PARAM id=\"depth\" value=\"50.0\"/>";
    const std::string curve = "<CURVE/>";
    while (children.size() + param.size() + curve.size() + 16 <= bytes)
        children += param;
    const auto half = children.size() - root.size();
    children.resize (root.size() + half / 2 / param.size() * param.size());
    while (children.size() + curve.size() + 16 <= bytes)
        children += curve;
    children += "</PARAMETERS>";

    // The long value is a number, so that its conversion reads all of it.
    return {
        { "ManyAttributes", repeatUntil (root + "<PARAM id=\"depth\"", " a=\"1\"", "/></PARAMETERS>", bytes) },
        { "ManyRootAttributes", repeatUntil ("<PARAMETERS", " presetIndex=\"1\"", "/>", bytes) },
        { "ManyChildrenThenCurves", children },
        { "DeepNesting", repeatUntil (root, "<a>", "</PARAMETERS>", bytes) },
        { "LongValue", repeatUntil (root + "<PARAM id=\"depth\" value=\"5", "0", "\"/></PARAMETERS>", bytes) },
    };
}
} // namespace HostileStates
