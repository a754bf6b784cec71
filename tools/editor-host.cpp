// Opens the built VST3's editor the way a host does, on a real (virtual) X display, while its audio
// runs in real time with the transport playing; optionally screenshots the screen and reports the
// process CPU time. Used to look at the window and to measure what its refresh costs.
//
//   DunmoEditorHost <bundle.vst3> [--seconds N] [--no-editor] [--kick] [--size WxH]
//                   [--set Name=Text ...] [--screenshot out.png]
//
// The input is a steady 55 Hz tone, or with --kick a kick drum on every beat and a short hat on
// every offbeat, so the editor has a rhythm to draw behind the curve.
//
// CPU is user + system time of this process (getrusage), not wall clock: the machine is shared.

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <cmath>
#include <iostream>

namespace
{
// Without a window manager, Xvfb answers some of the framework's requests with errors that Xlib's
// default handler turns into an exit; a plug-in host must survive them.
int ignoreXError (void*, void*)
{
    return 0;
}

void installLenientXErrorHandler()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (ignoreXError);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (timeval t)
    { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// 120 BPM in 4/4, playing, position following the processed samples.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto samples = samplePosition.load();
        const auto ppq = (double) samples / sampleRate * bpm / 60.0;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{4, 4});
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        return info;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr double bpm = 120.0;
    std::atomic<juce::int64> samplePosition{0};
};

// A kick on every beat, its pitch falling from 150 Hz to 45 Hz, and a hat of noise on every offbeat.
float beatSample (juce::int64 n, juce::Random& noise)
{
    const auto samplesPerBeat = (juce::int64) (PlayingTransport::sampleRate * 60.0 / PlayingTransport::bpm);
    const auto sinceBeat = (double) (n % samplesPerBeat) / PlayingTransport::sampleRate;
    const auto sinceOffbeat = (double) ((n + samplesPerBeat / 2) % samplesPerBeat) / PlayingTransport::sampleRate;

    const auto sweep = 45.0 * sinceBeat + (150.0 - 45.0) / 25.0 * (1.0 - std::exp (-25.0 * sinceBeat));
    const auto kick = 0.8 * std::sin (juce::MathConstants<double>::twoPi * sweep) * std::exp (-9.0 * sinceBeat);
    const auto hat = 0.15 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-60.0 * sinceOffbeat);
    return (float) (kick + hat);
}

// Feeds the plug-in its test signal block by block at the pace a sound card would.
class AudioPump : public juce::Thread
{
public:
    AudioPump (juce::AudioPluginInstance& p, PlayingTransport& t, bool beats)
        : juce::Thread ("audio")
        , plugin (p)
        , transport (t)
        , kick (beats)
    {
    }

    void run() override
    {
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2), blockSize);
        juce::MidiBuffer midi;
        const auto blockMs = 1000.0 * blockSize / PlayingTransport::sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        double phase = 0.0;
        juce::Random noise (1);

        while (!threadShouldExit())
        {
            buffer.clear();
            const auto start = transport.samplePosition.load();
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = kick ? beatSample (start + i, noise) : 0.3f * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 55.0 / PlayingTransport::sampleRate;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            plugin.processBlock (buffer, midi);
            transport.samplePosition += blockSize;

            next += blockMs;
            const auto remainingMs = next - juce::Time::getMillisecondCounterHiRes();
            if (remainingMs > 0)
                wait (juce::jmax (1, (int) remainingMs));
        }
    }

private:
    juce::AudioPluginInstance& plugin;
    PlayingTransport& transport;
    const bool kick;
};

void setParameterText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
        {
            p->setValueNotifyingHost (p->getValueForText (text));
            std::cout << name << " = " << p->getCurrentValueAsText() << "\n";
        }
}

int run (const juce::StringArray& args)
{
    if (args.isEmpty())
    {
        std::cerr << "usage: DunmoEditorHost <bundle.vst3> [--seconds N] [--no-editor] [--kick] [--size WxH] [--set Name=Text ...] [--screenshot out.png]\n";
        return 2;
    }

    const juce::File bundle (args[0]);
    const auto seconds = args.contains ("--seconds") ? args[args.indexOf ("--seconds") + 1].getDoubleValue() : 5.0;
    const auto showEditor = !args.contains ("--no-editor");
    const auto size = args.contains ("--size") ? args[args.indexOf ("--size") + 1] : juce::String();
    const auto screenshot = args.contains ("--screenshot") ? juce::File (args[args.indexOf ("--screenshot") + 1]) : juce::File();

    juce::ScopedJuceInitialiser_GUI gui;
    installLenientXErrorHandler();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        std::cerr << "no plug-in in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], PlayingTransport::sampleRate, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    PlayingTransport transport;
    plugin->setPlayHead (&transport);
    plugin->prepareToPlay (PlayingTransport::sampleRate, 512);
    setParameterText (*plugin, "Trigger", "Sync");
    setParameterText (*plugin, "Rate", "1/4");
    // Any parameter by its name and text, after those two: "--set Trigger=Audio".
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--set")
            setParameterText (*plugin, args[i + 1].upToFirstOccurrenceOf ("=", false, false), args[i + 1].fromFirstOccurrenceOf ("=", false, false));

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (showEditor)
    {
        editor.reset (plugin->createEditorIfNeeded());
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        installLenientXErrorHandler();
        // Resized the way a host's window frame would, once the plug-in's view is attached.
        if (size.isNotEmpty())
            editor->setSize (size.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                             size.fromFirstOccurrenceOf ("x", false, true).getIntValue());
        std::cout << "editor " << editor->getWidth() << " x " << editor->getHeight() << "\n";
    }

    AudioPump pump (*plugin, transport, args.contains ("--kick"));
    pump.startThread (juce::Thread::Priority::highest);

    auto* mm = juce::MessageManager::getInstance();
    mm->runDispatchLoopUntil (3000);

    if (screenshot != juce::File())
    {
        juce::ChildProcess import;
        if (import.start (juce::StringArray{"import", "-window", "root", screenshot.getFullPathName()}))
        {
            // The editor keeps refreshing while the screenshot is taken.
            while (import.isRunning())
                mm->runDispatchLoopUntil (50);
            std::cout << "screenshot " << screenshot.getFullPathName() << " exit " << (int) import.getExitCode() << "\n";
        }
    }

    const auto cpuStart = processCpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    mm->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const auto cpu = processCpuSeconds() - cpuStart;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;

    pump.stopThread (2000);
    std::cout << (showEditor ? "with editor" : "no editor") << ": " << cpu << " s CPU (user+sys) in " << wall
              << " s = " << 100.0 * cpu / wall << " % of one core\n";

    editor.reset();
    plugin->releaseResources();
    plugin.reset();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    return run (args);
}
