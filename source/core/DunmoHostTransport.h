#pragma once

#include "DunmoPumpEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport as the engine needs it: tempo, play state, beats, seconds and bar, read
// from the play head once per block. Beats follow the host's samples where they run on, so that
// hosts that round their beats do not move the grid; what the host said last carries through
// blocks that bring no position. Audio thread, after prepare.
class DunmoHostTransport
{
public:
    void prepare (double sampleRate) noexcept;

    // The position at the block's first sample; `fallbackBpm` where the host gives no tempo. The
    // seconds are read only for the free cycle and the bar only for swing.
    DunmoPumpEngine::Position read (juce::AudioPlayHead* head, double fallbackBpm, int numSamples, bool freeRate, bool swinging);

private:
    // What the host said last, carried through blocks that bring no position: LV2 hosts send
    // one only when the transport or the tempo changes. prepareToPlay keeps it, as the engine
    // keeps its free-running clock: a host that prepares the plug-in again need not send its
    // position again.
    struct HeldHostPosition
    {
        bool valid = false;
        bool hasTempo = false;
        double tempoBpm = 0.0;
        bool playing = false;
        double nextSeconds = 0.0;
        bool secondsKnown = false;
        double barStartPpq = 0.0;
        double barBeats = 4.0;
        // The beats run on from an anchor by whole samples at one tempo and rate, so that they do
        // not gather rounding block by block.
        double anchorPpq = 0.0, anchorBpm = 0.0, anchorRate = 0.0;
        juce::int64 samplesSinceAnchor = 0;

        double anchoredPpq() const noexcept
        {
            return anchorRate > 0.0 ? anchorPpq + (double) samplesSinceAnchor * anchorBpm / (60.0 * anchorRate) : anchorPpq;
        }

        void anchor (double ppq, double bpm, double sampleRate) noexcept
        {
            anchorPpq = ppq;
            anchorBpm = bpm;
            anchorRate = sampleRate;
            samplesSinceAnchor = 0;
        }

        // Where the host's time in samples should be at the next block, while it gives one.
        bool hostSamplesKnown = false;
        juce::int64 nextHostSamples = 0;
    };

    // The block's beats: the held ones run on where the host's samples and tempo run on and its
    // beats agree within their rounding, else the host's, anchored anew.
    double followHostBeats (const juce::AudioPlayHead::PositionInfo& position, double ppq, double tempoBpm);
    static double transportSeconds (const juce::AudioPlayHead::PositionInfo& position, double ppq, double tempoBpm,
                                    double secondsPerSample);

    HeldHostPosition heldHost;
    double preparedRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;
};
