/*
 * Plans and runs a batch render. plan expands folders into their audio files and maps each input
 * to a path in the output folder, refusing two inputs that meet at one path. run shares the items
 * among worker threads, each with its own processor from the caller's list, plus the shared
 * renderer and console. Workers claim items through an atomic counter, so files finish in no fixed
 * order. Each worker's fraction of its current file feeds one progress bar. When all threads are
 * joined, a summary and the exit status follow.
 */
#include "Batch.h"

#include "Console.h"
#include "FileFormats.h"
#include "FileRenderer.h"
#include "RenderError.h"
#include "SoundFileReader.h"
#include "core/VelmoDunmoProcessor.h"

#include <map>
#include <thread>

namespace
{
// What a folder contributes: files of the types libsndfile reads, by name, hidden ones left out.
bool looksLikeAudio (const juce::File& file)
{
    // These extensions count as audio alongside every extension FileFormats knows.
    static const juce::StringArray others { "w64", "rf64", "caf", "au", "snd" };
    // "Kick.WAV" becomes "wav".
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    // Names starting with a dot are skipped even where isHidden does not flag them.
    return ! file.isHidden() && ! file.getFileName().startsWithChar ('.') && (FileFormats::forExtension (extension) != nullptr || others.contains (extension));
}

// The output's extension: --format's, else the input's when it is one of ours, else the one of
// the type found in the file (an unreadable file keeps ".wav"; it fails when rendered).
juce::String outputExtension (const juce::File& input, const juce::String& formatName)
{
    // --format always wins, and its first listed extension is used.
    if (formatName.isNotEmpty())
        return FileFormats::forName (formatName).extensions[0];

    const auto extension = input.getFileExtension().trimCharactersAtStart (".");
    // An input whose extension FileFormats knows keeps it as written.
    if (FileFormats::forExtension (extension) != nullptr)
        return extension;

    try
    {
        // Otherwise, for example a .caf file, the type is read from the file's content through a
        // temporary reader.
        return SoundFileReader (input, "input").getFormat().extensions[0];
    }
    catch (const RenderError&)
    {
        // Planning goes on; the same file fails again at render and is reported there.
        return "wav";
    }
}
} // namespace

std::vector<Batch::Item> Batch::plan (const RenderSettings& settings)
{
    juce::Array<juce::File> inputs;
    for (const auto& given : settings.inputs)
    {
        // Plain inputs are taken as given, without checks; any problem shows up when the file is
        // rendered.
        if (! given.isDirectory())
        {
            inputs.add (given);
            continue;
        }

        // Only the folder's direct children are listed, and they are sorted so the batch order is
        // stable.
        auto found = given.findChildFiles (juce::File::findFiles, false);
        found.sort();
        auto any = false;
        for (const auto& file : found)
            if (looksLikeAudio (file))
            {
                inputs.add (file);
                any = true;
            }
        // A folder with no audio is a usage error, not an empty batch.
        if (! any)
            throw RenderError (("no audio files in the folder " + given.getFullPathName()).toStdString(), RenderError::usage);
    }

    std::vector<Item> items;
    std::map<juce::String, juce::File> inputOfOutput;

    for (const auto& input : inputs)
    {
        // With --format flac, both "kick.wav" and "kick.aiff" become "kick.flac" in the output
        // folder. The check below catches that.
        const auto output = settings.output.getChildFile (input.getFileNameWithoutExtension() + "." + outputExtension (input, settings.format));
        const auto key = output.getFullPathName();

        // The map remembers which input first claimed each output path, so the message can name
        // both inputs.
        if (inputOfOutput.count (key) != 0)
            throw RenderError (("both " + inputOfOutput[key].getFullPathName() + " and " + input.getFullPathName() + " would be written to " + key + "; rename one or choose another --format")
                                   .toStdString(),
                               RenderError::usage);

        inputOfOutput[key] = input;
        items.push_back ({ input, output });
    }

    return items;
}

int Batch::run (const std::vector<Item>& items, std::vector<std::unique_ptr<VelmoDunmoProcessor>>& processors,
                FileRenderer& renderer, Console& console, const std::atomic<bool>& interrupted)
{
    // Threads are capped by both counts: 8 processors and 3 items give 3 workers.
    const auto workers = juce::jmin (processors.size(), items.size());
    // next++ is atomic, so each item index is claimed by exactly one worker.
    std::atomic<size_t> next { 0 };
    std::atomic<int> failed { 0 }, finished { 0 };
    std::atomic<juce::int64> renderedMicroseconds { 0 };

    // Each worker's share of the file in hand, for one bar over the whole batch.
    std::vector<std::atomic<double>> inHand (workers);
    // The fractions are set to zero before any worker or showProgress reads them.
    for (auto& fraction : inHand)
        fraction = 0.0;

    // Runs on whichever worker reports progress, so the console is called from several threads.
    // With 10 items, 4 finished and two workers at 0.5 and 0.25, the bar shows 4.75 / 10 = 0.475.
    const auto showProgress = [&]
    {
        auto done = (double) finished.load();
        for (const auto& fraction : inHand)
            done += fraction.load();
        console.progress (done / (double) items.size());
    };

    const auto work = [&] (size_t worker)
    {
        auto& processor = *processors[worker];
        // The interrupt flag is checked before each claim, so no new file starts once it is set.
        for (auto index = next++; index < items.size() && ! interrupted; index = next++)
        {
            const auto& item = items[index];
            try
            {
                // Throwing from the callback aborts the file in progress from inside the renderer.
                // The catch below treats that case as neither a failure nor a reported error.
                const auto progress = [&] (double fraction)
                {
                    if (interrupted)
                        throw RenderError ("interrupted", RenderError::interrupted);
                    inHand[worker] = fraction;
                    showProgress();
                };
                const auto outcome = renderer.render (processor, item.input, item.output, progress);
                // Audio seconds are summed as whole microseconds, since an atomic integer supports
                // +=. They give the real-time factor in the summary.
                renderedMicroseconds += (juce::int64) (outcome.seconds * 1.0e6);
                console.result (outcome.summary);
            }
            catch (const RenderError& error)
            {
                // An interrupted file is not reported per file; the single message after the
                // threads join covers it.
                if (error.exitCode != RenderError::interrupted)
                {
                    ++failed;
                    console.error (error.what());
                }
            }
            catch (const std::exception& error)
            {
                ++failed;
                // Other exceptions may not name the file, so the input path is put in front.
                console.error (item.input.getFullPathName() + ": " + error.what());
            }

            // Success and failure both clear this worker's share and count the item as finished,
            // so the bar still reaches the end.
            inHand[worker] = 0.0;
            ++finished;
            showProgress();
        }
    };

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::thread> threads;
    // Worker 0 runs on the calling thread, so only workers − 1 threads are started.
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back (work, w);
    work (0);
    for (auto& thread : threads)
        thread.join();
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
    console.finishProgress();

    // The summary is skipped; only the interrupted status is returned.
    if (interrupted)
    {
        console.error ("interrupted; files not finished were not written");
        return RenderError::interrupted;
    }

    // With 10 items, 2 failures, 4 s of wall time and 20 s of audio, this prints "8 of 10 files
    // rendered in 4.00 s (5.0x real time) with 4 jobs; 2 failed". The jmax keeps the division off
    // zero.
    const auto written = (int) items.size() - failed;
    console.result (juce::String (written) + " of " + juce::String ((int) items.size()) + " files rendered in " + juce::String (elapsed, 2) + " s (" + juce::String ((double) renderedMicroseconds.load() * 1.0e-6 / juce::jmax (elapsed, 1.0e-6), 1) + "x real time) with " + juce::String ((int) workers) + (workers == 1 ? " job" : " jobs") + (failed > 0 ? "; " + juce::String (failed.load()) + " failed" : juce::String()));
    return failed > 0 ? RenderError::failure : 0;
}
