#include "DunmoApplyStage.h"

void DunmoApplyStage::prepare (double sampleRate, float outputTrimDb, bool bypassed) noexcept
{
    crossover.prepare (sampleRate);
    crossover.setCutoffFrequency (150.0f);
    crossoverHz = -1.0f;

    // The trim starts at its setting: a glide from unity here would play the first 20 ms of every
    // render or restart at the wrong level.
    outputGain.prepare (sampleRate, 0.02, PumpDsp::decibelsToGain (outputTrimDb));
    trimDbInUse = outputTrimDb;
    trimGainInUse = PumpDsp::decibelsToGain (outputTrimDb);

    fade = bypassed ? 1.0f : 0.0f;
    bypassStep = (float) (1.0 / (bypassFadeSeconds * sampleRate));
}

void DunmoApplyStage::startBlock (const Mix& mix) noexcept
{
    bandMode = mix.bandMode == lowBand || mix.bandMode == highBand ? mix.bandMode : fullBand;
    splitAsked = mix.bandMode != fullBand;

    if (splitAsked && mix.crossoverHz != crossoverHz)
    {
        crossover.setCutoffFrequency (mix.crossoverHz);
        crossoverHz = mix.crossoverHz;
    }

    // The trim rarely moves: its exponential is worked out again only when it does.
    if (mix.outputTrimDb != trimDbInUse)
    {
        trimDbInUse = mix.outputTrimDb;
        trimGainInUse = PumpDsp::decibelsToGain (mix.outputTrimDb);
    }

    outputGain.setTarget (trimGainInUse);

    stereoMode = mix.stereoMode == stereoMid || mix.stereoMode == stereoSide ? mix.stereoMode : stereoLeftRight;
    mixFraction = mix.mixFraction;
    delta = mix.delta;
    bypassTarget = mix.bypass ? 1.0f : 0.0f;
    fadingBlock = fade != 0.0f || mix.bypass;
    plainBlock = ! fadingBlock && ! delta && stereoMode == stereoLeftRight;
}
