#pragma once

// The largest factor by which the plug-in can raise the peak of its main input, for the tests that
// check that no output sample ever exceeds it.
//
// Every stage but two can only attenuate: a curve level (0..1) and the depth (0..1) give a gain
// target in 0..1, the smoother moves between such targets, and the mix blends the dry sample with
// the wet one, so |out| <= max (|dry|, |wet|). The two stages that can raise a peak:
// - The band split. In Low or High mode the wet sample is low * gain + high (or the reverse) with
//   the gain in 0..1, so |wet| <= |low| + |high|. Each band of a Linkwitz-Riley crossover rings,
//   and the worst input lines its signs up with an impulse response, so the bound is the sum of the
//   two bands' impulse-response magnitudes (their L1 norms) times the input's peak. That sum
//   depends on the crossover frequency over the sample rate only; over 40..400 Hz at 44.1..192 kHz
//   it stays below crossoverPeakGain (OutputBoundTests measures it on the plug-in's own filter).
// - The output trim, at most +12 dB, which glides between settings within its range.
namespace OutputBound
{
constexpr float crossoverPeakGain = 4.2f;
constexpr float trimPeakGain = 3.9810717f; // 10^(12 / 20)
// With a little room for the rounding of the float arithmetic.
constexpr float largestGain = crossoverPeakGain * trimPeakGain * 1.001f;
} // namespace OutputBound
