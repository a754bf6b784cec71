// Writes the factory presets into a built LV2 bundle, so that hosts' preset menus list them: each
// preset as the whole state an instance saves after applying it (the form the framework's LV2
// wrapper restores), in presets.ttl, and announced in manifest.ttl.
// Usage: dunmo-lv2-presets <bundle folder> <plug-in URI>
#include "core/VelmoDunmoProcessor.h"
#include "curve/DunmoFactoryPresets.h"

#include <iostream>

namespace
{
constexpr const char* begin = "# Factory presets (written after the build)";

juce::String escaped (const juce::String& text)
{
    return text.replace ("\\", "\\\\").replace ("\"", "\\\"");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: dunmo-lv2-presets <bundle folder> <plug-in URI>\n";
        return 2;
    }

    const juce::File bundle { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    const juce::String uri { juce::CharPointer_UTF8 (argv[2]) };
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
    {
        std::cerr << "dunmo-lv2-presets: no manifest.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    juce::String presets, announced;
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    int index = 0;
    for (const auto& preset : DunmoFactoryPresets::all())
    {
        VelmoDunmoProcessor processor;
        preset.applyTo (processor.getParameterState(), processor.getCurveSlots());
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        const auto subject = "<" + uri + "#factory" + juce::String (++index) + ">";
        presets << subject << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << uri << "> ;\n"
                << "\trdfs:label \"" << escaped (preset.category + ": " + preset.name) << "\" ;\n"
                << "\tstate:state [ <" << uri << "#StateString> \"" << state.toBase64Encoding() << "\" ; ] .\n\n";
        announced << subject << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    }

    // A manifest the framework did not rewrite since the last run already has the block.
    auto text = manifest.loadFileAsString();
    if (text.contains (begin))
        text = text.upToFirstOccurrenceOf (begin, false, false);

    text = text.trimEnd() + "\n\n" + begin + "\n@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n\n" + announced;

    if (! bundle.getChildFile ("presets.ttl").replaceWithText (presets, false, false, "\n") || ! manifest.replaceWithText (text, false, false, "\n"))
    {
        std::cerr << "dunmo-lv2-presets: cannot write into " << bundle.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
