#include "OutputBound.h"
#include "core/VelmoCrossover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The output bound rests on the crossover's ringing: the two bands' impulse responses, summed in
// magnitude, stay below crossoverPeakGain at every crossover frequency and sample rate.
TEST (OutputBound, CrossoverBandsRingLessThanTheBound)
{
    float largest = 0.0f;

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const float hz : { 40.0f, 100.0f, 250.0f, 400.0f })
        {
            VelmoCrossover crossover;
            crossover.prepare (rate);
            crossover.setCutoffFrequency (hz);

            // One second holds forty periods of the lowest crossover: the rest of the responses
            // is far below float rounding.
            const auto length = (int) rate;
            std::vector<float> impulse ((size_t) length, 0.0f), lowL ((size_t) length), highL ((size_t) length),
                lowR ((size_t) length), highR ((size_t) length);
            impulse[0] = 1.0f;
            crossover.process (impulse.data(), impulse.data(), lowL.data(), highL.data(), lowR.data(), highR.data(), length);

            double sum = 0.0;
            for (int i = 0; i < length; ++i)
                sum += std::abs ((double) lowL[(size_t) i]) + std::abs ((double) highL[(size_t) i]);

            EXPECT_LT (sum, OutputBound::crossoverPeakGain) << hz << " Hz at " << rate;
            largest = std::max (largest, (float) sum);
        }
    }

    // A bound far above the truth would let real faults through.
    EXPECT_GT (largest, 0.8f * OutputBound::crossoverPeakGain);
    std::printf ("largest crossover ringing: %.4f\n", (double) largest);
}
