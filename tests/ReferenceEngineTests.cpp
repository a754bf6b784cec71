// The engine's block-wise, vectorised arithmetic against a plain per-sample reading of the same
// rules, over every trigger mode and band: the outputs must agree within 1e-6.
#include "EngineFixture.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
// The pump written the straightforward way: one sample at a time, doubles where the rules say so.
class ReferencePump
{
public:
    // Units follow the parameters: percent for depth, mix, spread and swing, milliseconds for
    // smooth and nudge, dB for threshold and trim, Hz for crossover. rate indexes
    // rateDivisionBeats. trigger 0 follows the host's beat, 1 reads MIDI note-ons and 2 reads the
    // audio. A midiNote of -1 accepts any note.
    struct Settings
    {
        int rate = 4, trigger = 0, band = 0, midiNote = -1;
        float depth = 100, mix = 100, smooth = 3, nudge = 0, spread = 0, threshold = -24, crossover = 150, trim = 0, swing = 0;
        // The host's metre, and one of its bar lines in beats.
        int numerator = 4, denominator = 4;
        double barStart = 0.0;
    };

    ReferencePump (const DunmoCurve& curve, double sampleRate)
        : sr (sampleRate)
    {
        // The curve table is filled once. The filter and trim are prepared for blocks of up to
        // 4096 samples on two channels.
        curve.fillTable (table.data());
        filter.prepare ({ sampleRate, 4096, 2 });
        filter.setCutoffFrequency (150.0f);
        trim.prepare ({ sampleRate, 4096, 2 });
        trim.setRampDurationSeconds (0.02);
        trim.setGainLinear (1.0f);
        // reset drops any pending ramp, so the trim starts at unity.
        trim.reset();
    }

    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const Settings& s, double tempo, double ppq)
    {
        const auto n = buffer.getNumSamples();
        const auto beatsPerSample = tempo / 60.0 / sr;
        const auto cycleBeats = rateDivisionBeats (s.rate);
        // Converts milliseconds to beats: 4.3 ms at 126 bpm is 0.0043 * 2.1 ≈ 0.00903 beats.
        const auto nudgeBeats = (double) s.nudge / 1000.0 * tempo / 60.0;
        // A one-pole coefficient for the given time constant. At 1.7 ms and 44.1 kHz the constant
        // is about 75 samples, giving a coefficient of about 0.0133. Below 0.05 ms the coefficient
        // is 1, so the gain jumps straight to its target.
        const auto smoothCoefficient = s.smooth < 0.05f ? 1.0f : 1.0f - std::exp (-1.0f / ((float) sr * s.smooth * 0.001f));
        // Only a positive nudge delays triggered restarts: 4.3 ms at 44.1 kHz truncates to 189
        // samples. A negative nudge moves only the synced phase.
        const auto delay = (int) (std::max ((double) s.nudge, 0.0) * 0.001 * sr);
        const auto fsr = (float) sr;
        const auto lowCoefficient = 1.0f - std::exp (-1256.637f / fsr);
        const auto attack = 1.0f - std::exp (-1.0f / (fsr * 0.0005f));
        const auto release = 1.0f - std::exp (-1.0f / (fsr * 0.05f));
        // dB to linear: -24 dB gives about 0.0631.
        const auto thresholdGain = std::pow (10.0f, s.threshold * 0.05f);
        const auto holdSamples = (int) (sr * 0.06);

        // The filter is retuned only for split bands, and only when the crossover has changed.
        if (s.band != 0 && s.crossover != lastCrossover)
        {
            filter.setCutoffFrequency (s.crossover);
            lastCrossover = s.crossover;
        }

        // At most 64 triggers per block are taken, in the order the buffer holds them.
        std::vector<int> triggers;
        if (s.trigger == 1)
            for (const auto event : midi)
                if (event.getMessage().isNoteOn() && (s.midiNote < 0 || event.getMessage().getNoteNumber() == s.midiNote) && triggers.size() < 64)
                    triggers.push_back (event.samplePosition);

        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getWritePointer (1);
        double position = ppq;
        size_t next = 0;

        for (int j = 0; j < n; ++j)
        {
            // Each trigger at or before this sample restarts the countdown. A later trigger
            // overwrites one still pending, so delays longer than the gap between triggers
            // collapse into the last trigger.
            while (next < triggers.size() && triggers[next] <= j)
            {
                pending = delay;
                ++next;
            }

            // The mono sum passes through two cascaded one-pole lowpasses and then a peak
            // follower. It fires when armed, out of hold and above threshold. It re-arms once the
            // envelope falls below half the threshold.
            if (s.trigger == 2)
            {
                const auto x = (l[j] + r[j]) * 0.5f;
                low1 += (x - low1) * lowCoefficient;
                low2 += (low1 - low2) * lowCoefficient;
                const auto a = std::abs (low2);
                envelope += (a - envelope) * (a > envelope ? attack : release);
                if (armed && hold <= 0 && envelope > thresholdGain)
                {
                    pending = delay;
                    armed = false;
                    hold = holdSamples;
                }
                if (! armed && envelope < thresholdGain * 0.5f)
                    armed = true;
                if (hold > 0)
                    --hold;
            }

            float phaseL, phaseR;
            if (s.trigger == 0)
            {
                // A cycle that begins within a 1024th of a sample from here begins here.
                const auto p = (position - nudgeBeats) / cycleBeats;
                // The extra term is 1/1024 of one sample's step in cycles. A p of 2.99999 that
                // should have been 3 is then floored to cycle 3 instead of 2.
                const auto cycle = std::floor (p + beatsPerSample / cycleBeats / 1024.0);
                // Clamps the slightly negative phase left when the floor has rounded up into the
                // next cycle.
                phaseL = (float) std::max (p - cycle, 0.0);
                // The right phase is offset by the spread and wrapped into [0,1), and cycleR
                // tracks its cycle. With phaseL 0.9 and spread 23, the sum is 1.13, giving cycleR
                // = cycle + 1 and phaseR 0.13. With phaseL 0.2 and spread -50, the sum is -0.3,
                // giving cycleR = cycle - 1 and phaseR 0.7.
                phaseR = phaseL + s.spread * 0.01f;
                const auto cycleR = cycle + std::floor (phaseR);
                phaseR -= std::floor (phaseR);
                position += beatsPerSample;

                if (s.swing > 0.0f)
                {
                    phaseL = swung (phaseL, cycle, cycleBeats, s);
                    phaseR = swung (phaseR, cycleR, cycleBeats, s);
                }
            }
            else
            {
                // pending is -1 when idle. A positive value counts down, and 0 restarts the
                // one-shot on this sample, so a zero delay restarts on the trigger's own sample.
                if (pending == 0)
                {
                    oneShot = 0.0;
                    pending = -1;
                }
                else if (pending > 0)
                {
                    --pending;
                }
                // The phase is read before the step. It ramps to 1 and then stays there, holding
                // the curve's end until the next restart.
                phaseL = phaseR = (float) oneShot;
                if (oneShot < 1.0)
                    oneShot = std::min (1.0, oneShot + beatsPerSample / cycleBeats);
            }

            // The target is 1 - (1 - curve) * depth. A curve value of 0.2 at depth 83 gives 1 -
            // 0.8 * 0.83 = 0.336. The gain then glides towards it by the smoothing coefficient.
            gainL += (1.0f - (1.0f - lookup (phaseL)) * s.depth * 0.01f - gainL) * smoothCoefficient;
            gainR += (1.0f - (1.0f - lookup (phaseR)) * s.depth * 0.01f - gainR) * smoothCoefficient;

            const auto dryL = l[j], dryR = r[j];
            float wetL = dryL * gainL, wetR = dryR * gainR;
            // Band 1 applies the gain to the low half only and band 2 to the high half only. The
            // other half passes unchanged.
            if (s.band != 0)
            {
                float lowL, highL, lowR, highR;
                filter.processSample (0, dryL, lowL, highL);
                filter.processSample (1, dryR, lowR, highR);
                wetL = s.band == 1 ? lowL * gainL + highL : highL * gainL + lowL;
                wetR = s.band == 1 ? lowR * gainR + highR : highR * gainR + lowR;
            }
            l[j] = dryL + (wetL - dryL) * s.mix * 0.01f;
            r[j] = dryR + (wetR - dryR) * s.mix * 0.01f;
        }

        // The trim gain is set once per block and ramps over 20 ms across the whole buffer after
        // the pump has run.
        trim.setGainLinear (std::pow (10.0f, s.trim * 0.05f));
        juce::dsp::AudioBlock<float> block (buffer);
        trim.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

private:
    // Swing pairs the cycles that start in a bar of at least two cycles from its first one; one
    // left over plays straight. Shorter bars pair cycles from beat 0.
    static float swung (float phase, double cycle, double cycleBeats, const Settings& s)
    {
        // The tolerance absorbs rounding in bar and cycle positions that should be whole numbers.
        constexpr auto nearlyWhole = 1.0e-9;
        auto odd = [] (double whole) { return std::fmod (std::abs (whole), 2.0) == 1.0; };
        // 4 * numerator / denominator beats to the bar: 7/8 gives 3.5.
        const auto barBeats = 4.0 * s.numerator / s.denominator;
        const auto barCycles = barBeats / cycleBeats;
        auto second = odd (cycle);

        // With triplet-eighth cycles in 7/8, barCycles is 3.5 / (1/3) = 10.5. Pairs count from the
        // bar's first cycle, and the eleventh cycle has no partner before the next bar's first
        // cycle, so it plays straight.
        if (barCycles >= 2.0 - nearlyWhole)
        {
            // The last bar line at or before this cycle's start, and the first cycles of its bar
            // and of the next.
            const auto bar = std::floor ((cycle * cycleBeats - s.barStart) / barBeats + nearlyWhole);
            const auto line = (s.barStart + bar * barBeats) / cycleBeats;
            const auto first = std::ceil (line - nearlyWhole);
            const auto next = std::ceil (line + barCycles - nearlyWhole);
            second = odd (cycle - first);
            if (! second && cycle + 1.0 >= next)
                return phase;
        }

        // share is the part of a pair's time that its first cycle takes: swing 70 gives 0.675. The
        // phase halfway through the first cycle sits at 0.25 of the pair and maps to 0.25 / 0.675
        // ≈ 0.370. The min keeps the result below 1.
        const auto share = 0.5f + 0.25f * s.swing * 0.01f;
        const auto pair = (second ? 0.5f : 0.0f) + 0.5f * phase;
        return std::min (0.99999994f, pair < share ? pair * (1.0f / share) : (pair - share) * (1.0f / (1.0f - share)));
    }

    float lookup (float phase) const
    {
        // Linear interpolation over 1024 segments. It reads up to index 1024, so the table needs
        // at least 1025 entries.
        phase = juce::jlimit (0.0f, 1.0f, phase);
        const auto pos = phase * 1024.0f;
        const auto i = std::min ((int) pos, 1023);
        return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (pos - (float) i);
    }

    double sr;
    std::array<float, curveTableSize> table {};
    juce::dsp::LinkwitzRileyFilter<float> filter;
    juce::dsp::Gain<float> trim;
    float lastCrossover = -1.0f;
    float gainL = 1.0f, gainR = 1.0f;
    // Starts at 1, so before any trigger the one-shot modes hold the curve's end value.
    double oneShot = 1.0;
    int pending = -1;
    float low1 = 0, low2 = 0, envelope = 0;
    bool armed = true;
    int hold = 0;
};
} // namespace

TEST (ReferenceEngine, EveryModeMatchesThePerSampleRules)
{
    using Settings = ReferencePump::Settings;

    // Odd values keep every term of the arithmetic nonzero and off round numbers.
    Settings base;
    base.rate = 7;
    base.spread = 23.0f;
    base.nudge = 4.3f;
    base.depth = 83.0f;
    base.mix = 91.0f;
    base.smooth = 1.7f;
    base.trim = -2.5f;

    // Every output sample must be within the case's tolerance of the per-sample rules.
    struct Case
    {
        const char* label;
        Settings settings;
        float tolerance = 1.0e-6f;
    };

    std::vector<Case> cases;
    // Nine cases, one for each combination of trigger mode and band.
    for (int trigger = 0; trigger < 3; ++trigger)
        for (int band = 0; band < 3; ++band)
        {
            auto s = base;
            s.trigger = trigger;
            s.band = band;
            cases.push_back ({ "mode", s });
        }
    // Zero smoothing gives a coefficient of 1. The negative nudge shifts only the synced phase,
    // and the negative spread wraps the right phase back into the previous cycle.
    auto noSmoothing = base;
    noSmoothing.smooth = 0.0f;
    noSmoothing.spread = -50.0f;
    noSmoothing.nudge = -20.0f;
    cases.push_back ({ "no smoothing, negative nudge", noSmoothing });
    auto longSmoothing = base;
    longSmoothing.smooth = 50.0f;
    longSmoothing.band = 1;
    // A follower this slow carries float rounding noise above 1e-6 in the one-sample form itself
    // (Kernels.SmoothingAsCloseToTheExactFollowerAsTheOneSampleRule holds the engine's form at least
    // as close to the exact follower), so the two forms can only agree to that.
    cases.push_back ({ "longest smoothing", longSmoothing, 2.0e-6f });
    for (int trigger = 1; trigger < 3; ++trigger)
    {
        // Restarts delayed past the next trigger and across blocks.
        auto longNudge = base;
        longNudge.trigger = trigger;
        // 41 ms at 44.1 kHz is 1808 samples, longer than the 401-sample spacing of the MIDI notes,
        // so restarts land past the next trigger and in later blocks.
        longNudge.nudge = 41.0f;
        longNudge.rate = 12;
        cases.push_back ({ "long nudge, short cycle", longNudge });
    }

    // Swing: a cycle left over at a 7/8 bar line (triplet eighths, 10.5 to the bar), full swing in
    // 4/4, and cycles as long as the bar, paired from beat 0.
    for (const auto& [rate, swing, numerator] : { std::tuple { 8, 70.0f, 7 }, { 11, 100.0f, 4 }, { 1, 40.0f, 4 } })
    {
        auto swung = base;
        swung.rate = rate;
        swung.swing = swing;
        swung.numerator = numerator;
        swung.denominator = numerator == 7 ? 8 : 4;
        cases.push_back ({ "swing", swung });
    }

    const auto curve = DunmoCurve::fromFactory (6); // continuous across the cycle's end

    for (const bool avx2 : kernelSets())
    {
        for (const auto& [label, s, tolerance] : cases)
        {
            SCOPED_TRACE (testing::Message() << label << " trigger " << s.trigger << " band " << s.band << (avx2 ? " AVX2" : " SSE2"));

            // A fresh processor and reference for each case and kernel set. Both run at 44.1 kHz
            // and are set from the same Settings.
            EngineFixture f (44100.0, 1024);
            VelmoDunmoProcessorTestAccess::useAvx2 (f.processor, avx2);
            f.processor.getCurveSlots().setCurve (curve, 6);
            for (const auto& [id, value] : std::initializer_list<std::pair<juce::String, float>> {
                     { ParamIDs::rate, (float) s.rate }, { ParamIDs::trigger, (float) s.trigger }, { ParamIDs::band, (float) s.band },
                     { ParamIDs::depth, s.depth }, { ParamIDs::mix, s.mix }, { ParamIDs::smooth, s.smooth }, { ParamIDs::nudge, s.nudge },
                     { ParamIDs::spread, s.spread }, { ParamIDs::outputTrim, s.trim }, { ParamIDs::midiNote, -1.0f },
                     { ParamIDs::swing, s.swing } })
                f.set (id, value);

            ReferencePump reference (curve, 44100.0);
            f.playHead.bpm = 126.0;
            f.playHead.playing = true;
            // An off-beat start, so cycle boundaries fall inside blocks.
            double ppq = 3.217;
            // The seeded generator makes the noise repeatable. The reference processes a copy of
            // the same input.
            juce::Random random (42);
            int sample = 0;

            // Sizes include a single sample and the full 1024, 3183 samples in all, so state has
            // to carry correctly across uneven block edges.
            for (const int blockSize : { 512, 1, 37, 1024, 333, 64, 700, 512 })
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                for (int i = 0; i < blockSize; ++i, ++sample)
                {
                    // A kick every 0.3 s over a quiet pad.
                    const auto t = (float) sample / 44100.0f;
                    const auto kick = std::fmod (t, 0.3f) < 0.05f ? 0.8f * std::sin (6.2831853f * 55.0f * t) : 0.0f;
                    buffer.setSample (0, i, kick + 0.1f * std::sin (6.2831853f * 330.0f * t));
                    buffer.setSample (1, i, kick + 0.1f * std::sin (6.2831853f * 440.0f * t) + 0.01f * (random.nextFloat() - 0.5f));
                }
                juce::AudioBuffer<float> expected (buffer);

                juce::MidiBuffer midi;
                // Note-ons at offsets 5, 406 and 807 of each block, on notes 36 + offset % 5.
                // Shorter blocks receive fewer or none.
                for (int offset = 5; offset < blockSize; offset += 401)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + offset % 5, (juce::uint8) 100), offset);

                // The host tells the bar that holds the block's start; any bar line does for the
                // reference.
                const auto barBeats = 4.0 * s.numerator / s.denominator;
                f.playHead.ppq = ppq;
                // The start of the bar that holds the block's first sample.
                f.playHead.barStart = std::floor (ppq / barBeats) * barBeats;
                f.playHead.timeSignature = juce::AudioPlayHead::TimeSignature { s.numerator, s.denominator };
                f.process (buffer, midi);
                reference.process (expected, midi, s, 126.0, ppq);
                // ppq moves on by the block's length in beats, so the next block starts where this
                // one ended.
                ppq += blockSize * 126.0 / 60.0 / 44100.0;

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_NEAR (buffer.getSample (c, i), expected.getSample (c, i), tolerance) << "channel " << c << " sample " << i << " of a " << blockSize << " block";
            }
        }
    }
}
