/*
 * Watches "Lookahead" and runs the owner's update callback. Without a message loop, or when the
 * change arrives on the message thread, update runs at once. Any other thread only sets an atomic
 * flag, and a 50 ms timer on the message thread picks it up.
 */
#include "DunmoLatencyFollower.h"

#include "ParamIDs.h"

DunmoLatencyFollower::DunmoLatencyFollower (juce::AudioProcessorValueTreeState& state, std::function<void()> onChange)
    : parameters (state),
      update (std::move (onChange))
{
    parameters.addParameterListener (ParamIDs::lookahead, this);

    // Without a message loop (a command-line tool, a test) every change is handled where it is made.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (50);
}

DunmoLatencyFollower::~DunmoLatencyFollower()
{
    parameters.removeParameterListener (ParamIDs::lookahead, this);
    stopTimer();
}

void DunmoLatencyFollower::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        update();
    else
        pending.store (true, std::memory_order_release);
}

void DunmoLatencyFollower::timerCallback()
{
    // The relaxed load lets most ticks skip the atomic exchange. The exchange clears the flag, so
    // a burst of changes between ticks leads to a single update.
    if (pending.load (std::memory_order_relaxed) && pending.exchange (false, std::memory_order_acquire))
        update();
}
