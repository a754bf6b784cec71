#pragma once

#include "PumpDspAvx2.h"

// A two-channel fourth-order Linkwitz-Riley band splitter: the filter of
// juce::dsp::LinkwitzRileyFilter (same coefficients, same topology and state variables), evaluated
// four samples at a time.
//
// One sample of the framework's filter is a chain of some twenty dependent operations, so the
// filter alone costs more than the rest of the pump. The filter is linear, so four samples of
// output and the state four samples on follow from the current state and the four inputs through
// fixed matrices; the only chain left between blocks is the state update, and the rest is
// independent multiply-adds. The results differ from the per-sample filter by rounding only.
class VelmoCrossover
{
public:
    VelmoCrossover();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setCutoffFrequency (float hz);

    // Splits `length` samples of each channel into their low and high bands.
    void process (const float* left, const float* right, float* lowLeft, float* highLeft, float* lowRight, float* highRight,
                  int length) noexcept;

#if DUNMO_AVX2
    // The same with both channels in one eight-lane register, for processors with AVX2 and FMA.
    DUNMO_AVX2_TARGET void processAvx2 (const float* left, const float* right, float* lowLeft, float* highLeft, float* lowRight,
                                        float* highRight, int length) noexcept;
#endif

    // True when every filter state is a finite number.
    bool isFinite() const noexcept;

private:
    void update();
    void processSample (float* state, float input, float& low, float& high) const noexcept;

    double sampleRate = 44100.0;
    float cutoffFrequency = 2000.0f;
    float g = 0.0f, r2 = 0.0f, h = 0.0f;

    // Per channel: s1, s2 of the first section, s3, s4 of the second.
    alignas (16) float stateLeft[4] {};
    alignas (16) float stateRight[4] {};

    // For a block of four samples k = 0..3, indexed [term][k]: the low output and the allpass sum
    // (low + high) from each state variable and each input sample, and the change of each state
    // variable (index [term][variable]) over the block. Each row is held twice, [k] and [k + 4], so
    // that one load serves both channels of an eight-lane register.
    alignas (32) float lowFromState[4][8] {};
    alignas (32) float lowFromInput[4][8] {};
    alignas (32) float allpassFromState[2][8] {};
    alignas (32) float allpassFromInput[4][8] {};
    alignas (32) float stateChangeFromState[4][8] {};
    alignas (32) float stateFromInput[4][8] {};
};
