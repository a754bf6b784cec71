#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// Calls `update` when "Lookahead" moves, so that the reported latency follows it. A host may move
// it from its audio thread, which must neither lock nor allocate: there a flag is all that is set,
// and the message thread's timer calls `update`. The owner's prepare and restore call it
// themselves, so a host reads the right latency as soon as either returns.
class DunmoLatencyFollower : private juce::AudioProcessorValueTreeState::Listener,
                             private juce::Timer
{
public:
    DunmoLatencyFollower (juce::AudioProcessorValueTreeState& parameters, std::function<void()> update);
    ~DunmoLatencyFollower() override;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> update;
    std::atomic<bool> pending { false };
};
