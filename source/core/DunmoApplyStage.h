#pragma once

#include "PumpDspGains.h"
#include "PumpDspMix.h"
#include "VelmoCrossover.h"

// Puts the gains on the audio: in both channels or only their mid or side, on the whole signal
// or only the chosen band of the split, mixed with the dry signal; or gives what the pump removed
// (Delta) or what the detector heard (Listen); then the output trim and the bypass crossfade.
class DunmoApplyStage
{
public:
    static constexpr int chunkSize = PumpDsp::chunkSize;

    enum BandMode
    {
        fullBand = 0,
        lowBand = 1,
        highBand = 2
    };

    enum StereoMode
    {
        stereoLeftRight = 0,
        stereoMid = 1,
        stereoSide = 2
    };

    // What a block asks of the stage.
    struct Mix
    {
        int bandMode = fullBand;
        float crossoverHz = 150.0f;
        int stereoMode = stereoLeftRight;
        float mixFraction = 1.0f;
        bool delta = false;
        float outputTrimDb = 0.0f;
        bool bypass = false;
    };

    // How long switching bypass takes: a crossfade instead of a jump.
    static constexpr double bypassFadeSeconds = 0.01;

    // The trim starts at `outputTrimDb` with no glide; a bypassed stage starts bypassed, with no
    // fade.
    void prepare (double sampleRate, float outputTrimDb, bool bypassed) noexcept;

    void startBlock (const Mix& mix) noexcept;

    // The chunk's audio in place, from its gains; `heard` replaces the output where not null.
    template <typename Kernels>
    DUNMO_CHUNK_INLINE void process (float* left, float* right, const float* gainsLeft, const float* gainsRight, const float* heard,
                                     int length) noexcept
    {
        // Almost every chunk only has its gains put on and its trim.
        if (plainBlock && heard == nullptr)
        {
            if (bandMode == fullBand)
            {
                Kernels::applyGains (left, gainsLeft, mixFraction, length);
                Kernels::applyGains (right, gainsRight, mixFraction, length);
            }
            else
            {
                applyToBand<Kernels, false> (left, right, gainsLeft, gainsRight, nullptr, nullptr, length);
            }

            outputGain.process (left, right, length);
        }
        else
        {
            processWithExtras<Kernels> (left, right, gainsLeft, gainsRight, heard, length);
        }
    }

    void finishBlock() noexcept
    {
        // One NaN or infinite input sample would otherwise leave the split bands silent until the
        // host prepares again.
        if (splitAsked && ! crossover.isFinite())
            crossover.reset();
    }

    // Bypassed, and past the fade into it: a block now only passes the input on.
    bool isBypassComplete() const noexcept
    {
        return fade >= 1.0f;
    }
    // The cutoff the band split runs at; -1 until a Low or High block after prepare sets one.
    float getCrossoverHz() const noexcept
    {
        return crossoverHz;
    }

private:
    // A chunk with delta, mid or side, listen or a bypass fade.
    template <typename Kernels>
    DUNMO_RARE void processWithExtras (float* left, float* right, const float* gainsLeft, const float* gainsRight,
                                       const float* heard, int length) noexcept
    {
        const auto fading = fadingBlock && (fade != 0.0f || bypassTarget != 0.0f);
        const auto midSide = stereoMode != stereoLeftRight;
        alignas (32) float dryLeft[chunkSize], dryRight[chunkSize], dryMidSideLeft[chunkSize], dryMidSideRight[chunkSize];

        // The dry signal stays left and right, so that a bypassed block gives the input back bit
        // for bit; delta takes its own copy in the domain the pump works in.
        if (fading || delta)
        {
            std::copy (left, left + length, dryLeft);
            std::copy (right, right + length, dryRight);
        }

        const float* deltaDryLeft = dryLeft;
        const float* deltaDryRight = dryRight;

        if (midSide)
        {
            PumpDsp::encodeMidSide (left, right, length);

            if (delta)
            {
                std::copy (left, left + length, dryMidSideLeft);
                std::copy (right, right + length, dryMidSideRight);
                deltaDryLeft = dryMidSideLeft;
                deltaDryRight = dryMidSideRight;
            }
        }

        if (bandMode == fullBand)
        {
            Kernels::applyGains (left, gainsLeft, mixFraction, length);
            Kernels::applyGains (right, gainsRight, mixFraction, length);

            if (delta)
            {
                PumpDsp::subtractFrom (deltaDryLeft, left, length);
                PumpDsp::subtractFrom (deltaDryRight, right, length);
            }
        }
        else if (delta)
        {
            applyToBand<Kernels, true> (left, right, gainsLeft, gainsRight, deltaDryLeft, deltaDryRight, length);
        }
        else
        {
            applyToBand<Kernels, false> (left, right, gainsLeft, gainsRight, nullptr, nullptr, length);
        }

        if (midSide)
            PumpDsp::decodeMidSide (left, right, length);

        // What the detector hears replaces the output, in both channels.
        if (heard != nullptr)
        {
            std::copy (heard, heard + length, left);
            std::copy (heard, heard + length, right);
        }

        // The trim goes before the bypass fade, which blends in the untrimmed input.
        outputGain.process (left, right, length);

        if (fading)
            fade = PumpDsp::crossfadeToDry (left, right, dryLeft, dryRight, fade, bypassTarget, bypassStep, length);
    }

    template <typename Kernels, bool withDelta>
    void applyToBand (float* left, float* right, const float* gainsLeft, const float* gainsRight, const float* dryLeft,
                      const float* dryRight, int length) noexcept
    {
        alignas (32) float lowL[chunkSize], highL[chunkSize], lowR[chunkSize], highR[chunkSize];
        (crossover.*Kernels::splitBands) (left, right, lowL, highL, lowR, highR, length);

        // Only the chosen band pumps; the other passes at unity.
        const auto low = bandMode == lowBand;
        Kernels::applyBandGains (left, low ? lowL : highL, low ? highL : lowL, gainsLeft, mixFraction, length);
        Kernels::applyBandGains (right, low ? lowR : highR, low ? highR : lowR, gainsRight, mixFraction, length);

        // The dry signal along the same path is the split bands summed, unpumped.
        if constexpr (withDelta)
        {
            PumpDsp::bandDelta (dryLeft, lowL, highL, mixFraction, left, length);
            PumpDsp::bandDelta (dryRight, lowR, highR, mixFraction, right, length);
        }
    }

    VelmoCrossover crossover;
    float crossoverHz = -1.0f;

    PumpDsp::GainRamp outputGain;
    float trimDbInUse = 0.0f, trimGainInUse = 1.0f;

    // 0 plays the pumped output, 1 the dry input; between the two while bypass switches.
    float fade = 0.0f;
    float bypassStep = 1.0f / 441.0f, bypassTarget = 0.0f;
    bool fadingBlock = false;
    // No delta, mid or side, and no bypass fade.
    bool plainBlock = true;

    int bandMode = fullBand, stereoMode = stereoLeftRight;
    // Any band but the full one sets the split's cutoff, as the readout reports it.
    bool splitAsked = false;
    float mixFraction = 1.0f;
    bool delta = false;
};
