#pragma once

#include "PumpDspDelay.h"

#include <vector>

// The lookahead: every delay line of the engine in one place. The audio runs behind its input by
// the lookahead, and so does what the detector hears for Listen; the gains of the clocks that do
// not look ahead (Sync and MIDI) run behind with it, so those modes pump the delayed audio with
// the gains they had for it when it came in, and their output is the output without lookahead,
// delayed. Audio mode computes its gains for the delayed audio instead: its restarts go ahead of
// the kicks.
//
// Bypass changes nothing here: a bypassed engine runs on as if it were not, so every line is where
// an engine that never bypassed would have it, and bypassing never moves the track in time.
class DunmoDelayStage
{
public:
    // Allocates the lines for lookaheads up to `maximumLookaheadSeconds`, so call it off the audio
    // thread. The lookahead starts at none.
    void prepare (double sampleRate, double maximumLookaheadSeconds);

    // Within what prepare allowed.
    void setLookahead (int samples) noexcept;
    int getLookahead() const noexcept
    {
        return lookaheadSamples;
    }

    // Listen's line runs only while Listen is on; it starts again from silence.
    void startBlock (bool listening) noexcept
    {
        if (listening != heardRunning)
        {
            if (listening)
                heardRing.clear();
            heardRunning = listening;
        }
    }

    // The chunk's audio, and what the detector heard in it while Listen is on, delayed in place.
    void delayAudio (float* left, float* right, float* heard, int length) noexcept
    {
        if (lookaheadSamples > 0)
            delayAudioAhead (left, right, heard, length);
    }

    // The chunk's gains: delayed in place where `delayed`, else only kept current, so that a switch
    // to Sync or MIDI takes up from recent gains.
    void delayGains (float* left, float* right, int length, bool delayed) noexcept
    {
        if (lookaheadSamples > 0)
            delayGainsAhead (left, right, length, delayed);
    }

private:
    // Out of the chunk loop: a block without lookahead runs none of it.
    void delayAudioAhead (float* left, float* right, float* heard, int length) noexcept;
    void delayGainsAhead (float* left, float* right, int length, bool delayed) noexcept;

    std::vector<float> storage;
    PumpDsp::DelayRing audioLeft, audioRight, heardRing, gainsLeft, gainsRight;
    int lookaheadSamples = 0;
    bool heardRunning = false;
};
