#include "VelmoCrossover.h"

#include <cmath>

VelmoCrossover::VelmoCrossover()
{
    update();
}

void VelmoCrossover::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    update();
    reset();
}

void VelmoCrossover::reset() noexcept
{
#if DUNMO_SSE2
    s1 = s2 = s3 = s4 = _mm_setzero_ps();
#else
    for (auto& s : state)
        s[0] = s[1] = 0.0f;
#endif
}

void VelmoCrossover::setCutoffFrequency (float hz)
{
    cutoffFrequency = hz;
    update();
}

void VelmoCrossover::update()
{
    // The framework filter's coefficients, computed with the same types and order.
    g = (float) std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    r2 = (float) std::sqrt (2.0);
    h = (float) (1.0 / (1.0 + r2 * g + g * g));

#if DUNMO_SSE2
    g4 = _mm_set1_ps (g);
    r24 = _mm_set1_ps (r2);
    r2PlusG4 = _mm_set1_ps (r2 + g);
    h4 = _mm_set1_ps (h);
#endif
}

#if ! DUNMO_SSE2
void VelmoCrossover::processChannel (int channel, float input, float& low, float& high) noexcept
{
    auto& s1 = state[0][channel];
    auto& s2 = state[1][channel];
    auto& s3 = state[2][channel];
    auto& s4 = state[3][channel];

    const auto yH = (input - (r2 + g) * s1 - s2) * h;
    const auto yB = g * yH + s1;
    s1 = g * yH + yB;
    const auto yL = g * yB + s2;
    s2 = g * yB + yL;
    const auto yH2 = (yL - (r2 + g) * s3 - s4) * h;
    const auto yB2 = g * yH2 + s3;
    s3 = g * yH2 + yB2;
    const auto yL2 = g * yB2 + s4;
    s4 = g * yB2 + yL2;

    low = yL2;
    high = yL - r2 * yB + yH - yL2;
}
#endif

bool VelmoCrossover::isFinite() const noexcept
{
#if DUNMO_SSE2
    alignas (16) float values[16];
    _mm_store_ps (values, s1);
    _mm_store_ps (values + 4, s2);
    _mm_store_ps (values + 8, s3);
    _mm_store_ps (values + 12, s4);
    for (int i = 0; i < 16; ++i)
        if ((i % 4) < 2 && ! std::isfinite (values[i]))
            return false;
    return true;
#else
    for (const auto& s : state)
        if (! std::isfinite (s[0]) || ! std::isfinite (s[1]))
            return false;
    return true;
#endif
}
