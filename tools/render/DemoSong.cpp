/*
 * Builds the demo's two stereo buffers, both the same length, entirely in the constructor. The
 * kick is one precomputed hit added at every beat. The pad is additive voices summed sample by
 * sample and then faded at both ends. Nothing changes either buffer afterwards.
 */
#include "DemoSong.h"

#include <cmath>

DemoSong::DemoSong (double sampleRate, double tempoBpm, int bars)
{
    const auto beats = bars * 4;
    // The length is in whole samples, rounded up: 4 bars at 120 BPM and 48 kHz are 16 beats of 0.5
    // s, so 384000 samples.
    const auto length = (int) std::ceil (beats * 60.0 / tempoBpm * sampleRate);
    pad.setSize (2, length);
    kick.setSize (2, length);
    pad.clear();
    kick.clear();

    synthesiseKick (sampleRate, tempoBpm, beats);
    synthesisePad (sampleRate);
}

void DemoSong::synthesiseKick (double sampleRate, double tempoBpm, int beats)
{
    // A sine whose pitch falls from 150 Hz to 45 Hz with a short click and a 90 ms body.
    const auto hitLength = (int) (0.35 * sampleRate);
    std::vector<float> hit ((size_t) hitLength);
    // The phase is accumulated rather than computed from t, so the falling pitch stays continuous
    // with no jumps in the waveform.
    auto phase = 0.0;
    for (int i = 0; i < hitLength; ++i)
    {
        const auto t = i / sampleRate;
        const auto frequency = 45.0 + 105.0 * std::exp (-t / 0.03);
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const auto body = std::exp (-t / 0.09);
        // Ramps from 0 to 1 over the first millisecond (48 samples at 48 kHz), softening the
        // click's onset.
        const auto attack = juce::jmin (1.0, t / 0.001);
        hit[(size_t) i] = (float) (0.6 * attack * body * std::sin (phase));
    }

    for (int beat = 0; beat < beats; ++beat)
    {
        const auto start = (int) std::round (beat * 60.0 / tempoBpm * sampleRate);
        // Hits near the end are cut at the buffer's end. At 120 BPM and 48 kHz, a 16800-sample hit
        // starts every 24000 samples, so the hits never overlap.
        const auto n = juce::jmin (hitLength, kick.getNumSamples() - start);
        for (int c = 0; c < 2; ++c)
            kick.addFrom (c, start, hit.data(), n);
    }
}

void DemoSong::synthesisePad (double sampleRate)
{
    // A minor chord of slightly detuned saw-like voices, left and right detuned apart for width.
    const double notes[] = { 220.0, 261.63, 329.63, 440.0 };
    const auto length = pad.getNumSamples();
    const auto fade = 0.05 * sampleRate;

    for (int c = 0; c < 2; ++c)
    {
        auto* out = pad.getWritePointer (c);
        const auto detune = c == 0 ? 0.997 : 1.003;

        for (auto note : notes)
        {
            const auto frequency = note * detune;
            for (int i = 0; i < length; ++i)
            {
                const auto t = i / sampleRate;
                auto voice = 0.0;
                for (int harmonic = 1; harmonic <= 6; ++harmonic)
                    voice += std::sin (juce::MathConstants<double>::twoPi * frequency * harmonic * t) / harmonic;
                out[i] += (float) (0.06 * voice);
            }
        }

        for (int i = 0; i < length; ++i)
            out[i] *= (float) juce::jmin (1.0, i / fade, (length - 1 - i) / fade);
    }
}
