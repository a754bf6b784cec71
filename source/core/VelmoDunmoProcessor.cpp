#include "VelmoDunmoProcessor.h"

#include "../curve/DunmoState.h"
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
      reader (parameters)
{
    static_assert (slotCount == DunmoPumpEngine::slotCount);
    takeChangedTables();
}

VelmoDunmoProcessor::~VelmoDunmoProcessor() = default;

void VelmoDunmoProcessor::takeChangedTables() noexcept
{
    curveSlots.takeChangedTables ([this] (int slot, const DunmoCurveSlots::Table& table)
                                  { engine.setSlotTable (slot, table); });
}

const juce::String VelmoDunmoProcessor::getName() const
{
    return "Korrand Dunmo";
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

    const auto samples = lookaheadSamplesFor (reader.lookaheadMs(), rate);
    lookaheadForAudio.store (samples);

    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void VelmoDunmoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, reader.outputTrimDb(), reader.bypass(), maximumLookaheadMs * 0.001);

    preparedSampleRate = sampleRate;
    transport.prepare (sampleRate);
    updateLatency();
    engine.setLookaheadSamples (lookaheadForAudio.load());
    midiInOut.prepare();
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

void VelmoDunmoProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // A host may hand over fewer channels than the layout promises.
    if (numSamples <= 0 || getChannelCountOfBus (true, 0) < 2 || buffer.getNumChannels() < 2)
        return;

    auto mainBus = getBusBuffer (buffer, true, 0);
    midiInOut.beginBlock (midi);
    takeChangedTables();

    auto settings = reader.readSettings (hostBypassed);
    const auto patternChannel = reader.patternChannel();
    settings.patternSlot = midiInOut.choosePatternSlot (midi, reader.pattern(), patternChannel, curveSlots.takePlayingRequest(),
                                                        settings.patternSlotFrom);

    const auto position = transport.read (getPlayHead(), (double) reader.bpm(), numSamples, settings.freeRate, settings.swingFraction > 0.0f);
    hostPlaying.store (position.playing, std::memory_order_relaxed);
    engine.setLookaheadSamples (lookaheadForAudio.load (std::memory_order_relaxed));

    DunmoPumpEngine::Block block { mainBus.getWritePointer (0), mainBus.getWritePointer (1), numSamples };

    // Note-ons restart the cycle in the MIDI mode only; bypassed too, so that the cycle is where
    // it would be when the bypass ends.
    if (settings.triggerMode == DunmoPumpEngine::midiTrigger)
    {
        block.triggerCount = midiInOut.collectTriggers (midi, reader.midiTriggerNote(), patternChannel);
        block.triggerTimes = midiInOut.getTriggerTimes();
    }

    if (settings.triggerMode == DunmoPumpEngine::audioTrigger)
        viewSidechain (buffer, block);

    publish (engine.process (settings, position, block), mainBus);
    curveSlots.publishPlayingSlot (engine.getPlayingSlot());
    midiInOut.endBlock (midi, numSamples, engine.getLookaheadSamples(), engine.getKickRestarts(), engine.getKickRestartCount(),
                        reader.midiOutNote(), engine.getSampleRate());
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
    const auto heard = triggerSource.choose (reader.triggerSource(), wrapperType != wrapperType_LV2, left, right, buffer.getNumSamples());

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

double VelmoDunmoProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool VelmoDunmoProcessor::acceptsMidi() const
{
    return true;
}
bool VelmoDunmoProcessor::producesMidi() const
{
    return true;
}

juce::AudioProcessorEditor* VelmoDunmoProcessor::createEditor()
{
    return new VelmoDunmoEditor (*this);
}

bool VelmoDunmoProcessor::hasEditor() const
{
    return true;
}

int VelmoDunmoProcessor::getNumPrograms()
{
    return 1;
}
int VelmoDunmoProcessor::getCurrentProgram()
{
    return 0;
}
void VelmoDunmoProcessor::setCurrentProgram (int) {}
// Hosts list the one program by its name, and validators refuse a program without one.
const juce::String VelmoDunmoProcessor::getProgramName (int)
{
    return "Default";
}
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
    presetSession.write (*xml);

    curveSlots.writeState (*xml, destination);
}

void VelmoDunmoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto document = DunmoState::read (data, sizeInBytes);

    if (document == nullptr)
        return;

    // Steps recorded against the previous state would undo into a different project or preset:
    // the slots start a fresh history.
    curveSlots.restoreState (*document);
    presetSession.restore (*document);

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

DunmoCurveSlots& VelmoDunmoProcessor::getCurveSlots() noexcept
{
    return curveSlots;
}

const DunmoCurveSlots& VelmoDunmoProcessor::getCurveSlots() const noexcept
{
    return curveSlots;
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoDunmoProcessor();
}
