#pragma once

#include <juce_dsp/juce_dsp.h>

#include "PumpDsp.h"

// A two-channel fourth-order Linkwitz-Riley band splitter. It performs exactly the arithmetic of
// juce::dsp::LinkwitzRileyFilter (same coefficients, same operation order, so the same results),
// but inline and with both channels in one pass: the framework's filter is an out-of-line call per
// channel and sample, which made the band modes several times slower than the whole-signal mode.
class VelmoCrossover
{
public:
    VelmoCrossover();

    void prepare (double sampleRate);
    void reset() noexcept;
    void setCutoffFrequency (float hz);

    // Splits one sample of each channel into its low and high bands.
    inline void processStereo (float left, float right, float& lowLeft, float& highLeft, float& lowRight, float& highRight) noexcept
    {
#if DUNMO_SSE2
        const auto x = _mm_setr_ps (left, right, 0.0f, 0.0f);
        const auto yH = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (r2PlusG4, s1)), s2), h4);
        const auto yB = _mm_add_ps (_mm_mul_ps (g4, yH), s1);
        s1 = _mm_add_ps (_mm_mul_ps (g4, yH), yB);
        const auto yL = _mm_add_ps (_mm_mul_ps (g4, yB), s2);
        s2 = _mm_add_ps (_mm_mul_ps (g4, yB), yL);
        const auto yH2 = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (yL, _mm_mul_ps (r2PlusG4, s3)), s4), h4);
        const auto yB2 = _mm_add_ps (_mm_mul_ps (g4, yH2), s3);
        s3 = _mm_add_ps (_mm_mul_ps (g4, yH2), yB2);
        const auto yL2 = _mm_add_ps (_mm_mul_ps (g4, yB2), s4);
        s4 = _mm_add_ps (_mm_mul_ps (g4, yB2), yL2);
        const auto high = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (yL, _mm_mul_ps (r24, yB)), yH), yL2);

        alignas (16) float lows[4], highs[4];
        _mm_store_ps (lows, yL2);
        _mm_store_ps (highs, high);
        lowLeft = lows[0];
        lowRight = lows[1];
        highLeft = highs[0];
        highRight = highs[1];
#else
        processChannel (0, left, lowLeft, highLeft);
        processChannel (1, right, lowRight, highRight);
#endif
    }

    // True when every filter state is a finite number.
    bool isFinite() const noexcept;

private:
    void update();
#if ! DUNMO_SSE2
    void processChannel (int channel, float input, float& low, float& high) noexcept;
#endif

    double sampleRate = 44100.0;
    float cutoffFrequency = 2000.0f;
    float g = 0.0f, r2 = 0.0f, h = 0.0f;

#if DUNMO_SSE2
    __m128 g4 {}, r24 {}, r2PlusG4 {}, h4 {};
    __m128 s1 {}, s2 {}, s3 {}, s4 {};
#else
    float state[4][2] {};
#endif
};
