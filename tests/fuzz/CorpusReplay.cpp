// Without libFuzzer: runs the fuzz target once over every file of the given folders, so that the
// seed corpus is a regression test in every build.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

int main (int argc, char** argv)
{
    int count = 0;

    for (int a = 1; a < argc; ++a)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[a]));
        auto files = folder.findChildFiles (juce::File::findFiles, false);
        files.sort();

        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }

            // A failing input aborts inside the target: name it first.
            std::printf ("%s\n", file.getFileName().toRawUTF8());
            std::fflush (stdout);
            LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            ++count;
        }
    }

    std::printf ("%d inputs passed\n", count);
    return count > 0 ? 0 : 1;
}
