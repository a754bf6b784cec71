#include "VelmoDunmoProcessor.h"

#include "../curve/DunmoState.h"
#include "../curve/FactoryCurves.h"
#include "../editor/VelmoDunmoEditor.h"
#include "DunmoParameterLayout.h"
#include "ParamIDs.h"
#include "PumpDsp.h"


VelmoDunmoProcessor::VelmoDunmoProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, DunmoState::rootTag, DunmoParameterLayout::create()),
      raw (parameters),
      slotTables ((size_t) slotCount)
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto preset = slotDefaultFactoryIndex (slot);
        slotCurves[(size_t) slot] = preset < 0 ? DunmoCurve() : DunmoCurve::fromFactory (preset);
        slotCurves[(size_t) slot].fillTable (slotTables[(size_t) slot].data());
        slotPresets[(size_t) slot] = std::max (0, preset);
        slotVersions[(size_t) slot] = curveVersion;
        audioSlotVersions[(size_t) slot] = curveVersion;
        engine.setSlotTable (slot, slotTables[(size_t) slot]);
    }

    audioTableVersion = curveVersion;
}

VelmoDunmoProcessor::~VelmoDunmoProcessor() = default;

VelmoDunmoProcessor::RawParameters::RawParameters (const juce::AudioProcessorValueTreeState& state)
    : rate (state, ParamIDs::rate),
      depth (state, ParamIDs::depth),
      mix (state, ParamIDs::mix),
      smooth (state, ParamIDs::smooth),
      nudge (state, ParamIDs::nudge),
      spread (state, ParamIDs::spread),
      trigger (state, ParamIDs::trigger),
      midiNote (state, ParamIDs::midiNote),
      threshold (state, ParamIDs::threshold),
      band (state, ParamIDs::band),
      crossover (state, ParamIDs::crossover),
      bpm (state, ParamIDs::bpm),
      outputTrim (state, ParamIDs::outputTrim),
      bypass (state, ParamIDs::bypass),
      lookahead (state, ParamIDs::lookahead),
      triggerLowCut (state, ParamIDs::triggerLowCut),
      triggerHighCut (state, ParamIDs::triggerHighCut),
      triggerHold (state, ParamIDs::triggerHold),
      listen (state, ParamIDs::listen),
      delta (state, ParamIDs::delta),
      midiOutNote (state, ParamIDs::midiOutNote),
      rateMode (state, ParamIDs::rateMode),
      freeLength (state, ParamIDs::freeLength),
      swing (state, ParamIDs::swing),
      stereoMode (state, ParamIDs::stereoMode),
      pattern (state, ParamIDs::pattern),
      patternChannel (state, ParamIDs::patternChannel),
      triggerSource (state, ParamIDs::triggerSource)
{
}


const juce::String VelmoDunmoProcessor::getName() const
{
    return "Korrand Dunmo";
}

VelmoDunmoProcessor::LatencyFollower::LatencyFollower (VelmoDunmoProcessor& owner) : processor (owner)
{
    processor.parameters.addParameterListener (ParamIDs::lookahead, this);

    // Without a message loop (a command-line tool, a test) every change is handled where it is made.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (50);
}

VelmoDunmoProcessor::LatencyFollower::~LatencyFollower()
{
    processor.parameters.removeParameterListener (ParamIDs::lookahead, this);
    stopTimer();
}

void VelmoDunmoProcessor::LatencyFollower::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        processor.updateLatency();
    else
        pending.store (true, std::memory_order_release);
}

void VelmoDunmoProcessor::LatencyFollower::timerCallback()
{
    if (pending.load (std::memory_order_relaxed) && pending.exchange (false, std::memory_order_acquire))
        processor.updateLatency();
}

int VelmoDunmoProcessor::lookaheadSamplesFor (float lookaheadMs, double sampleRate) noexcept
{
    const auto ms = juce::jlimit (0.0f, maximumLookaheadMs, lookaheadMs);
    // Halves round up: 5 ms at 44.1 kHz is 221 samples.
    return sampleRate > 0.0 ? (int) std::lround ((double) ms * sampleRate / 1000.0) : 0;
}

void VelmoDunmoProcessor::updateLatency()
{
    // Before the first prepare there is no rate to count samples at; prepare reports it then.
    const auto rate = preparedSampleRate.load();
    if (rate <= 0.0)
        return;

    const auto samples = lookaheadSamplesFor (raw.lookahead.load(), rate);
    lookaheadForAudio.store (samples);

    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void VelmoDunmoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, raw.outputTrim.load(), raw.bypass.load() > 0.5f,
                    maximumLookaheadMs * 0.001);

    preparedSampleRate = sampleRate;
    transport.prepare (sampleRate);
    updateLatency();
    engine.setLookaheadSamples (lookaheadForAudio.load());

    // A note left sounding is ended at the start of the next block.
    kickNoteOffIn = 0;
    triggerSource.reset();
}

void VelmoDunmoProcessor::releaseResources() {}

void VelmoDunmoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, false);
}

void VelmoDunmoProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, true);
}

juce::AudioProcessorParameter* VelmoDunmoProcessor::getBypassParameter() const
{
    // The framework's LV2 wrapper would write the host's "enabled" port into "Bypass" every
    // block, overriding the plug-in's own switch and the value a saved session restores; there
    // the host's bypass arrives through processBlockBypassed instead.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return parameters.getParameter (ParamIDs::bypass);
}

inline void VelmoDunmoProcessor::refreshAudioTable()
{
    const juce::SpinLock::ScopedTryLockType lock (curveLock);

    if (lock.isLocked() && audioTableVersion != curveVersion)
        copyChangedSlots();
}

namespace
{
// The channel (1 to 16) of a note-on with a velocity, read from the raw bytes; 0 for anything else.
inline int noteOnChannel (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0 ? (event.data[0] & 0x0f) + 1 : 0;
}
} // namespace

inline int VelmoDunmoProcessor::collectMidiTriggers (const juce::MidiBuffer& midi, int triggerNote, int patternChannel,
                                              TriggerTimes& times) noexcept
{
    int count = 0;

    for (const auto event : midi)
    {
        if (count == maxTriggersPerBlock)
            break;

        // A note-on on any channel but the pattern channel (0 when there is none).
        if (const auto channel = noteOnChannel (event); channel == 0 || channel == patternChannel)
            continue;

        if (triggerNote < 0 || event.data[1] == triggerNote)
            times[(size_t) count++] = event.samplePosition;
    }

    return count;
}

inline void VelmoDunmoProcessor::choosePatternSlot (const juce::MidiBuffer& midi, DunmoPumpEngine::Settings& settings)
{
    auto from = 0;

    // The host's "Pattern" chooses when it moves; between its moves a pattern note or the editor
    // may choose another slot, and the host's next move takes over again. The plug-in never writes
    // "Pattern", so the host's automation of it stays the host's.
    if (const auto fromHost = raw.pattern.load(); fromHost != lastPatternParameter)
    {
        lastPatternParameter = fromHost;
        chosenSlot = juce::jlimit (1, slotCount, juce::roundToInt (fromHost)) - 1;
    }

    if (slotRequest.load (std::memory_order_relaxed) >= 0)
        if (const auto fromEditor = slotRequest.exchange (-1); fromEditor >= 0)
            chosenSlot = fromEditor;

    // Notes on the pattern channel choose by pitch class: C the first slot, C# the second, up to G.
    patternChannel = juce::roundToInt (raw.patternChannel.load());

    if (const auto channel = patternChannel; channel > 0)
    {
        for (const auto event : midi)
        {
            if (noteOnChannel (event) != channel)
                continue;

            if (const auto slot = event.data[1] % 12; slot < slotCount)
            {
                chosenSlot = slot;
                from = event.samplePosition;
            }
        }
    }

    settings.patternSlot = chosenSlot;
    settings.patternSlotFrom = from;
}

void VelmoDunmoProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    // A host may hand over fewer channels than the layout promises.
    if (getChannelCountOfBus (true, 0) < 2 || buffer.getNumChannels() < 2)
        return;

    auto mainBus = getBusBuffer (buffer, true, 0);
    // What the host's MIDI buffer holds without growing: the notes added below stay within it.
    const auto midiBudget = DunmoMidiDelay::budgetFor (midi);

    auto settings = readSettings (hostBypassed);

    refreshAudioTable();
    choosePatternSlot (midi, settings);

    const auto position = transport.read (getPlayHead(), (double) raw.bpm.load(), numSamples, settings.freeRate, settings.swingFraction > 0.0f);
    hostPlaying.store (position.playing, std::memory_order_relaxed);

    engine.setLookaheadSamples (lookaheadForAudio.load (std::memory_order_relaxed));

    DunmoPumpEngine::Block block { mainBus.getWritePointer (0), mainBus.getWritePointer (1), numSamples };

    // Note-ons restart the cycle in the MIDI mode only; bypassed too, so that the cycle is where
    // it would be when the bypass ends.
    TriggerTimes triggerTimes;
    if (settings.triggerMode == DunmoPumpEngine::midiTrigger)
    {
        block.triggerTimes = triggerTimes.data();
        block.triggerCount = collectMidiTriggers (midi, juce::roundToInt (raw.midiNote.load()), patternChannel, triggerTimes);
    }

    if (settings.triggerMode == DunmoPumpEngine::audioTrigger)
        viewSidechain (buffer, block);

    publish (engine.process (settings, position, block), mainBus);
    playingSlot.store (engine.getPlayingSlot(), std::memory_order_relaxed);
    // Only now: the triggers and pattern notes above are read where they arrive.
    midiDelay.process (midi, numSamples, engine.getLookaheadSamples(), midiBudget);
    // Nearly every block has no kick note to start or end.
    if (soundingKickNote >= 0 || engine.getKickRestartCount() > 0)
        sendKickNotes (midi, numSamples, midiBudget);
}

void VelmoDunmoProcessor::sendKickNotes (juce::MidiBuffer& midi, int numSamples, int midiBudget)
{
    constexpr int channel = 1;
    const auto noteSamples = std::max (1, (int) (kickNoteSeconds * engine.getSampleRate()));
    const auto note = readMidiOutNote();

    // The host's buffer is never made to grow on the audio thread: a note-off it has no room for
    // goes out at the start of the next block, a note-on is left out.
    auto endSoundingNoteBy = [&] (int sample)
    {
        if (soundingKickNote >= 0 && kickNoteOffIn <= sample && DunmoMidiDelay::hasRoomFor (midi, 3, midiBudget))
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, soundingKickNote), std::max (0, kickNoteOffIn));
            soundingKickNote = -1;
        }
    };

    const auto* kicks = engine.getKickRestarts();

    for (int i = 0; i < engine.getKickRestartCount() && note >= 0; ++i)
    {
        const auto at = kicks[i].sample;

        // The note of the kick before ends at the latest where the next one starts.
        if (soundingKickNote >= 0)
            kickNoteOffIn = std::min (kickNoteOffIn, at);

        endSoundingNoteBy (at);

        if (soundingKickNote >= 0 || ! DunmoMidiDelay::hasRoomFor (midi, 3, midiBudget))
            continue;

        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) kicks[i].velocity), at);
        soundingKickNote = note;
        kickNoteOffIn = at + noteSamples;
    }

    endSoundingNoteBy (numSamples - 1);

    if (soundingKickNote >= 0)
        kickNoteOffIn -= numSamples;
}

void VelmoDunmoProcessor::copyChangedSlots() noexcept
{
    // Only the slots that changed are copied.
    for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
    {
        if (audioSlotVersions[slot] != slotVersions[slot])
        {
            engine.setSlotTable ((int) slot, slotTables[slot]);
            audioSlotVersions[slot] = slotVersions[slot];
        }
    }

    audioTableVersion = curveVersion;
}

DunmoPumpEngine::Settings VelmoDunmoProcessor::readSettings (bool hostBypassed) const
{
    DunmoPumpEngine::Settings s;
    s.bypass = hostBypassed || raw.bypass.load() > 0.5f;

    s.cycleBeats = rateDivisionBeats ((int) raw.rate.load());
    s.nudgeMs = (double) raw.nudge.load();
    s.depthFraction = raw.depth.load() * 0.01f;
    s.mixFraction = raw.mix.load() * 0.01f;
    s.smoothMs = raw.smooth.load();
    s.spreadCycles = raw.spread.load() * 0.01f;
    s.triggerMode = (int) raw.trigger.load();
    s.thresholdDb = raw.threshold.load();
    s.bandMode = (int) raw.band.load();
    s.crossoverHz = raw.crossover.load();
    s.outputTrimDb = raw.outputTrim.load();
    s.delta = raw.delta.load() > 0.5f;
    // The parameters' ranges bound these, and the engine takes anything else as its default.
    s.freeRate = raw.rateMode.load() > 0.5f;
    if (s.freeRate)
        s.freeLengthSeconds = (double) raw.freeLength.load() * 0.001;
    s.swingFraction = raw.swing.load() * 0.01f;
    s.stereoMode = (int) raw.stereoMode.load();

    // The detector's own settings matter only where it runs.
    if (s.triggerMode == DunmoPumpEngine::audioTrigger)
    {
        const auto lowCut = raw.triggerLowCut.load();
        s.triggerLowCutHz = lowCut > triggerLowCutOffHz ? lowCut : 0.0f;
        s.triggerHighCutHz = raw.triggerHighCut.load();
        s.triggerHoldMs = raw.triggerHold.load();
        s.listen = raw.listen.load() > 0.5f;
        // A bypassed plug-in sends no kick notes of its own.
        s.reportKicks = ! s.bypass && readMidiOutNote() >= 0;
    }

    return s;
}

int VelmoDunmoProcessor::readMidiOutNote() const
{
    return juce::jlimit (-1, 127, juce::roundToInt (raw.midiOutNote.load()));
}

void VelmoDunmoProcessor::viewSidechain (const juce::AudioBuffer<float>& buffer, DunmoPumpEngine::Block& block)
{
    const float* left = nullptr;
    const float* right = nullptr;

    if (getBusCount (true) >= 2)
    {
        const auto sidechainChannels = getChannelCountOfBus (true, 1);
        const auto offset = getChannelIndexInProcessBlockBuffer (true, 1, 0);

        if (sidechainChannels >= 1 && offset + sidechainChannels <= buffer.getNumChannels())
        {
            left = buffer.getReadPointer (offset);
            right = sidechainChannels >= 2 ? buffer.getReadPointer (offset + 1) : left;
        }
    }

    // An LV2 host has the sidechain ports whether or not it routes anything to them.
    const auto heard = triggerSource.choose (juce::roundToInt (raw.triggerSource.load()), wrapperType != wrapperType_LV2, left, right,
                                             buffer.getNumSamples());

    if (heard == DunmoTriggerSource::Heard::sidechain)
    {
        block.sidechainLeft = left;
        block.sidechainRight = right;
    }

    block.detectorSilent = heard == DunmoTriggerSource::Heard::silence;
}

void VelmoDunmoProcessor::publish (const DunmoPumpEngine::Readout& readout, const juce::AudioBuffer<float>& mainBus)
{
    // Each value stands on its own for the editor's timer, which needs no order among them: plain
    // stores, not the full barrier of the default ordering on every block.
    if (readout.pumped)
        currentPhase.store (readout.phase, std::memory_order_relaxed);

    currentGain.store (readout.gain, std::memory_order_relaxed);

    const auto n = mainBus.getNumSamples();
    const auto peak = std::max (PumpDsp::peakMagnitude (mainBus.getReadPointer (0), n),
                                PumpDsp::peakMagnitude (mainBus.getReadPointer (1), n));
    // The decibels are the reader's to work out: a logarithm per block is a cost the audio thread
    // need not pay for a meter drawn 30 times a second.
    outputPeak.store (peak, std::memory_order_relaxed);

    if (readout.pumped)
        engine.publishPhaseLevels();
}

double VelmoDunmoProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmoDunmoProcessor::acceptsMidi() const { return true; }
bool VelmoDunmoProcessor::producesMidi() const { return true; }

juce::AudioProcessorEditor* VelmoDunmoProcessor::createEditor()
{
    return new VelmoDunmoEditor (*this);
}

bool VelmoDunmoProcessor::hasEditor() const { return true; }

int VelmoDunmoProcessor::getNumPrograms() { return 1; }
int VelmoDunmoProcessor::getCurrentProgram() { return 0; }
void VelmoDunmoProcessor::setCurrentProgram (int) {}
// Hosts list the one program by its name, and validators refuse a program without one.
const juce::String VelmoDunmoProcessor::getProgramName (int) { return "Default"; }
void VelmoDunmoProcessor::changeProgramName (int, const juce::String&) {}

void VelmoDunmoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto tree = parameters.copyState();

    if (! tree.isValid())
        return;

    auto xml = tree.createXml();

    if (xml == nullptr)
        return;

    std::vector<DunmoState::PlayedValue> played;
    for (auto* parameter : getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        played.push_back ({ id, RawParameterValue (parameters, id).load() });
    }

    DunmoState::recordPlayedValues (*xml, played);

    std::array<DunmoState::CurveAndPreset, slotCount> slots;
    {
        const juce::SpinLock::ScopedLockType lock (curveLock);
        for (size_t slot = 0; slot < slots.size(); ++slot)
            slots[slot] = { slotCurves[slot], slotPresets[slot].load() };
    }

    DunmoState::writeSlots (*xml, slots, getEditedSlot());
    DunmoState::write (*xml, slots[0].curve, slots[0].presetIndex, destination);
}

void VelmoDunmoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto document = DunmoState::read (data, sizeInBytes);

    if (document == nullptr)
        return;

    // Steps recorded against the previous state would undo into a different project or preset.
    // The history is marked before the curve's version moves on: an undo step the message thread
    // is storing right now then finds its version gone, and the history it came from is cleared;
    // a step read before the restore and recorded after it is refused.
    curveHistory.clearFromAnyThread (getCurveVersion() + 1);

    if (auto saved = DunmoState::takeCurve (*document))
        setSlotCurve (0, saved->curve, saved->presetIndex);

    // A state from before the slots holds only the first: the others start as in a new instance.
    const auto slots = DunmoState::takeSlots (*document);

    for (int slot = 1; slot < slotCount; ++slot)
    {
        if (slots.has_value() && slots->curves[(size_t) slot].has_value())
        {
            const auto& saved = *slots->curves[(size_t) slot];
            restoreSlot (slot, saved.curve, saved.presetIndex);
        }
        else
        {
            restoreSlot (slot, DunmoCurve::fromFactory (slotDefaultFactoryIndex (slot)), slotDefaultFactoryIndex (slot));
        }
    }

    setEditedSlot (slots.has_value() ? slots->editedSlot : 0);
    curveHistory.clearFromAnyThread (getCurveVersion());

    DunmoState::removeNonFiniteParameterValues (*document);
    parameters.replaceState (juce::ValueTree::fromXml (*document));

    // Whatever thread the host restores on, the latency it reads next and the next block's delay
    // are the restored lookahead's.
    updateLatency();
}

bool VelmoDunmoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();

    if (layouts.getMainOutputChannelSet() != stereo || layouts.getMainInputChannelSet() != stereo)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        if (! sidechain.isDisabled() && sidechain != stereo)
            return false;
    }

    return true;
}

namespace
{
int clampSlot (int slot) noexcept
{
    return std::clamp (slot, 0, VelmoDunmoProcessor::slotCount - 1);
}
} // namespace

int VelmoDunmoProcessor::getEditedSlot() const noexcept
{
    return editedSlot.load();
}

void VelmoDunmoProcessor::setEditedSlot (int slot)
{
    editedSlot.store (clampSlot (slot));
}

int VelmoDunmoProcessor::getPlayingSlot() const noexcept
{
    return playingSlot.load (std::memory_order_relaxed);
}

void VelmoDunmoProcessor::requestPlayingSlot (int slot) noexcept
{
    slotRequest.store (clampSlot (slot));
}

DunmoCurve VelmoDunmoProcessor::getSlotCurve (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return slotCurves[(size_t) clampSlot (slot)];
}

int VelmoDunmoProcessor::setSlotCurve (int slot, const DunmoCurve& newCurve, int newPresetIndex)
{
    auto sanitised = newCurve;
    sanitised.sanitise();

    const juce::SpinLock::ScopedLockType lock (curveLock);
    return storeCurve (clampSlot (slot), std::move (sanitised), newPresetIndex);
}

int VelmoDunmoProcessor::getSlotPresetIndex (int slot) const noexcept
{
    return slotPresets[(size_t) clampSlot (slot)].load();
}

VelmoDunmoProcessor::CurveSnapshot VelmoDunmoProcessor::getSlotSnapshot (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    const auto s = (size_t) clampSlot (slot);
    return { slotCurves[s], curveVersion, slotPresets[s].load() };
}

std::optional<int> VelmoDunmoProcessor::setSlotCurveIfUnchanged (int slot, int expectedVersion, const DunmoCurve& newCurve,
                                                                 int newPresetIndex)
{
    auto sanitised = newCurve;
    sanitised.sanitise();

    const juce::SpinLock::ScopedLockType lock (curveLock);

    if (curveVersion != expectedVersion)
        return std::nullopt;

    return storeCurve (clampSlot (slot), std::move (sanitised), newPresetIndex);
}

DunmoCurve VelmoDunmoProcessor::getCurve() const
{
    return getSlotCurve (getEditedSlot());
}

int VelmoDunmoProcessor::setCurve (const DunmoCurve& newCurve, int newPresetIndex)
{
    return setSlotCurve (getEditedSlot(), newCurve, newPresetIndex);
}

std::optional<int> VelmoDunmoProcessor::setCurveIfUnchanged (int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex)
{
    return setSlotCurveIfUnchanged (getEditedSlot(), expectedVersion, newCurve, newPresetIndex);
}

void VelmoDunmoProcessor::restoreSlot (int slot, const DunmoCurve& newCurve, int newPresetIndex)
{
    auto sanitised = newCurve;
    sanitised.sanitise();

    const auto samePoints = [] (const DunmoCurve& a, const DunmoCurve& b)
    {
        return std::equal (a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                           [] (const auto& p, const auto& q) { return p.x == q.x && p.y == q.y && p.bend == q.bend; });
    };

    const juce::SpinLock::ScopedLockType lock (curveLock);
    const auto s = (size_t) slot;

    if (slotPresets[s].load() != newPresetIndex || ! samePoints (slotCurves[s], sanitised))
        storeCurve (slot, std::move (sanitised), newPresetIndex);
}

int VelmoDunmoProcessor::storeCurve (int slot, DunmoCurve&& sanitised, int newPresetIndex)
{
    const auto s = (size_t) slot;
    slotCurves[s] = std::move (sanitised);
    slotCurves[s].fillTable (slotTables[s].data());
    slotPresets[s].store (newPresetIndex);
    slotVersions[s] = ++curveVersion;
    return curveVersion;
}

VelmoDunmoProcessor::CurveSnapshot VelmoDunmoProcessor::getCurveSnapshot() const
{
    return getSlotSnapshot (getEditedSlot());
}

int VelmoDunmoProcessor::getCurveVersion() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return curveVersion;
}

int VelmoDunmoProcessor::getPresetIndex() const noexcept
{
    return getSlotPresetIndex (getEditedSlot());
}

juce::AudioProcessorValueTreeState& VelmoDunmoProcessor::getParameterState() noexcept
{
    return parameters;
}

const juce::AudioProcessorValueTreeState& VelmoDunmoProcessor::getParameterState() const noexcept
{
    return parameters;
}

VelmoDunmoProcessor::Readout VelmoDunmoProcessor::getReadout() const noexcept
{
    const auto relaxed = std::memory_order_relaxed;
    return { currentPhase.load (relaxed), currentGain.load (relaxed), PumpDsp::gainToDecibels (outputPeak.load (relaxed)), hostPlaying.load (relaxed),
             engine.getPhaseLevels() };
}

bool VelmoDunmoProcessor::recordCurveStep (DunmoCurveHistory::Entry before)
{
    return curveHistory.record (std::move (before));
}

std::optional<DunmoCurveHistory::Entry> VelmoDunmoProcessor::takeUndoStep (DunmoCurveHistory::Entry current)
{
    return curveHistory.undo (std::move (current));
}

std::optional<DunmoCurveHistory::Entry> VelmoDunmoProcessor::takeRedoStep (DunmoCurveHistory::Entry current)
{
    return curveHistory.redo (std::move (current));
}

std::optional<int> VelmoDunmoProcessor::getUndoSlot() const noexcept
{
    return curveHistory.undoSlot();
}

std::optional<int> VelmoDunmoProcessor::getRedoSlot() const noexcept
{
    return curveHistory.redoSlot();
}

bool VelmoDunmoProcessor::canUndoCurve() const noexcept
{
    return curveHistory.canUndo();
}

bool VelmoDunmoProcessor::canRedoCurve() const noexcept
{
    return curveHistory.canRedo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoDunmoProcessor();
}
