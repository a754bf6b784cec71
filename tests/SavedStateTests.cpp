// Sessions saved by earlier releases must play exactly as they did. Each state under
// fixtures/saved-states was saved by the release named below, and beside it is what that release
// rendered from it (SavedStateRender.h), once per kernel set.
// Saved before the trigger, lookahead and MIDI out parameters existed:
//   sync-sixteenths        Sync, 1/16, spread 25 %, nudge 6.5 ms, depth 80 %, factory curve 2
//   sync-eighth-triplets   Sync, 1/8T, spread -30 %, nudge -9.2 ms, mix 70 %, band High at 260 Hz,
//                          a curve of the user's own
//   midi                   MIDI on note 36, nudge 3 ms, smooth 2 ms
//   audio-sidechain        Audio from the sidechain, threshold -20 dB, band Low at 110 Hz
//   audio-main             Audio from the main input, threshold -14 dB, band High, output +3.5 dB
//   sync-bypassed          Sync with bypass on, output -6 dB, tempo 99 (unused: the host plays)
// Saved with those, before free length, swing and the stereo mode existed:
//   audio-lookahead-band   Audio from the sidechain, threshold -8 dB, lookahead 4 ms, trigger band
//                          60 to 1200 Hz, hold 120 ms (every other kick), MIDI out note 36
//   sync-delta-lookahead   Sync, 1/8, lookahead 2.5 ms, delta on, band Low
//   audio-listen           Audio from the main input, listen on, trigger low cut 150 Hz
#include "SavedStateRender.h"

#include <gtest/gtest.h>

namespace
{
struct SavedState
{
    const char* name;
    bool sidechain;
};

const SavedState savedStates[] = {
    { "sync-sixteenths", false },
    { "sync-eighth-triplets", false },
    { "midi", false },
    { "audio-sidechain", true },
    { "audio-main", false },
    { "sync-bypassed", false },
    { "audio-lookahead-band", true },
    { "sync-delta-lookahead", false },
    { "audio-listen", false },
};

// Values away from the defaults for every parameter added after the oldest saved states: loading a
// state must reset those it does not hold and set those it does.
const std::pair<juce::String, float> laterParameters[] = {
    { ParamIDs::lookahead, 4.0f },
    { ParamIDs::triggerLowCut, 80.0f },
    { ParamIDs::triggerHighCut, 3000.0f },
    { ParamIDs::triggerHold, 250.0f },
    { ParamIDs::listen, 1.0f },
    { ParamIDs::delta, 1.0f },
    { ParamIDs::midiOutNote, 40.0f },
    { ParamIDs::rateMode, 1.0f },
    { ParamIDs::freeLength, 120.0f },
    { ParamIDs::swing, 60.0f },
    { ParamIDs::stereoMode, 2.0f },
};

juce::File fixture (const juce::String& name)
{
    return juce::File (DUNMO_SAVED_STATES_DIR).getChildFile (name);
}

juce::MemoryBlock load (const juce::String& name)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (fixture (name).loadFileAsData (data)) << fixture (name).getFullPathName();
    return data;
}

std::vector<float> recorded (const juce::String& name)
{
    const auto data = load (name);
    juce::MemoryInputStream in (data, false);
    std::vector<float> samples;
    while (! in.isExhausted())
        samples.push_back (in.readFloat());
    return samples;
}

// Reports where the output first departs rather than a wall of samples.
void expectIdentical (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ (actual[i], expected[i]) << "frame " << i / 2 << " channel " << i % 2;
}
} // namespace

TEST (SavedStates, PlayAsTheyDidAndSaveAgainUnchangedInSound)
{
    for (const auto& saved : savedStates)
    {
        const auto state = load (juce::String (saved.name) + ".state");

        // Loaded into an instance whose later parameters were moved (a host loading a preset into
        // a plug-in in use), saved again by this release and played by another instance.
        juce::MemoryBlock savedAgain;
        {
            VelmoDunmoProcessor first;
            for (const auto& [id, value] : laterParameters)
            {
                auto* parameter = first.getParameterState().getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }
            first.setStateInformation (state.getData(), (int) state.getSize());
            first.getStateInformation (savedAgain);
        }

        for (const bool avx2 : kernelSets())
        {
            SCOPED_TRACE (juce::String (saved.name) + (avx2 ? " AVX2" : " SSE2"));
            const auto expected = recorded (juce::String (saved.name) + (avx2 ? ".avx2.f32" : ".sse2.f32"));
            ASSERT_EQ (expected.size(), (size_t) SavedStateRender::frames * 2);

            expectIdentical (SavedStateRender::render (state, saved.sidechain, avx2), expected);
            {
                SCOPED_TRACE ("saved again");
                expectIdentical (SavedStateRender::render (savedAgain, saved.sidechain, avx2), expected);
            }
        }
    }
}
