/*
 * Builds the factory preset list from a table of rows, each giving a preset's name, browser
 * category, notes, a few plain parameter values and curves for the first slots. Small helpers turn
 * short descriptions (a step string, a duck's floor and release, a pulse train, a rise) into slots
 * that hold either a factory curve with its index or a hand-built point list marked with
 * customPresetIndex. build copies a row into a DunmoPreset whose unlisted slots keep the defaults
 * its constructor gives. all() sends each preset through toText and back through fromText once,
 * caches what the reader accepts, and find searches that cache by name.
 */
#include "DunmoFactoryPresets.h"

#include "../core/ParamIDs.h"
#include "FactoryCurves.h"

namespace
{
using Slot = DunmoState::CurveAndPreset;
using Point = DunmoCurve::Point;
using Shape = DunmoSegmentShape;

// Rate indices of ParamIDs' table.
enum Rate
{
    // The enumerators count from 0 in this order, so each must keep the position its rate has in
    // that table; inserting one here shifts the value of every later rate.
    twoBars,
    oneBar,
    half,
    halfTriplet,
    quarter,
    quarterDotted,
    quarterTriplet,
    eighth,
    eighthDotted,
    eighthTriplet,
    sixteenth,
    sixteenthTriplet,
    thirtySecond
};

// The slot takes factory curve `index` and stores that same index as its preset index.
Slot factory (int index)
{
    return { DunmoCurve::fromFactory (index), index };
}

// The curve is built from the given points, and customPresetIndex marks the slot as holding none
// of the factory curves.
Slot custom (std::vector<Point> points)
{
    return { DunmoCurve (std::move (points)), customPresetIndex };
}

// A gate of equal steps, 'x' open and '.' closed, each step held until the next: the edges are
// softened by "Smooth", not by the curve.
Slot gate (const char* steps)
{
    // The string must not be empty: the closing point below reads points.front().
    const auto text = juce::String (steps);
    // Each character is one equal step, so step i starts at phase i / count.
    const auto count = text.length();
    std::vector<Point> points;

    for (int i = 0; i < count; ++i)
    {
        const auto level = text[i] == 'x' ? 1.0f : 0.0f;
        // Only a change of level starts a new point, so a run such as "xx" becomes a single hold
        // spanning both steps.
        if (points.empty() || points.back().y != level)
            points.push_back ({ (float) i / (float) count, level, 0.0f, Shape::hold, 1 });
    }

    // The closing point at phase 1 repeats the first level, so the cycle ends where it starts. For
    // example, "x.x." gives points at 0, 0.25, 0.5 and 0.75 with levels 1, 0, 1, 0, then 1 at
    // phase 1, while "xx." gives 0 and 2/3, then 1.
    points.push_back ({ 1.0f, points.front().y, 0.0f, Shape::curve, 1 });
    return custom (std::move (points));
}

// A duck to `floor` that recovers by `release` (0..1 of the cycle) along a bend.
Slot duck (float floor, float release, float bend)
{
    // There are three points: the floor at phase 0, whose segment carries the bend, full level
    // reached at `release`, and a flat stretch to phase 1. Shape and count keep Point's defaults.
    // For example, duck (0.0f, 0.8f, -0.4f) rises over the first 80% of the cycle.
    return custom ({ { 0.0f, floor, bend }, { release, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}

// `count` pulses a cycle, at `duty` of each (0.05..0.95).
Slot pulses (int count, float duty, float low = 0.0f)
{
    // The bend maps duty 0.05..0.95 onto -1..1 (duty 0.5 gives 0, duty 0.45 gives about -0.111).
    // One pulse segment repeats `count` times between `low` and full level.
    return custom ({ { 0.0f, low, (duty - 0.5f) / 0.45f, Shape::pulse, count }, { 1.0f, 1.0f, 0.0f } });
}

// A rise from `from` over the whole cycle: a swell or a build.
Slot rise (float from, Shape shape, float bend, int count = 1)
{
    // A single segment runs from `from` at phase 0 to full level at phase 1. Its shape, bend and
    // count are passed through as given.
    return custom ({ { 0.0f, from, bend, shape, count }, { 1.0f, 1.0f, 0.0f } });
}

// A parameter ID with its plain, not normalised, value. build stores it unchanged; fromText later
// drops session IDs and non-finite values, and applyTo clamps the value to the parameter's range.
struct Parameter
{
    juce::String id;
    float value;
};

// The slots fill slot 0 upward. An empty list leaves every slot at the constructor's default.
struct Row
{
    const char* name;
    const char* category;
    const char* notes;
    std::vector<Parameter> parameters;
    std::vector<Slot> slots;
};

DunmoPreset build (const Row& row)
{
    // Starting from a default preset means every parameter a row leaves out stays absent, and
    // every slot the row leaves out keeps its default curve.
    DunmoPreset preset;
    preset.name = row.name;
    preset.category = row.category;
    // Every factory preset carries the same author string.
    preset.author = "Korrand";
    preset.notes = row.notes;

    // The map is assigned, so if a row repeated an ID the later value would win here.
    for (const auto& p : row.parameters)
        preset.parameters[p.id] = p.value;

    // Slots past slotCount are dropped, and slots the row does not give keep the constructor's
    // defaults.
    for (size_t slot = 0; slot < row.slots.size() && slot < (size_t) DunmoPreset::slotCount; ++slot)
        preset.curves[slot] = row.slots[slot];

    return preset;
}

// Categories, as the browser shows them.
constexpr const char* sidechain = "Sidechain";
// These strings are shown as they stand and group the rows that use them.
constexpr const char* kickDuck = "Kick Duck";
constexpr const char* lookahead = "Lookahead Duck";
constexpr const char* rhythmicGate = "Rhythmic Gate";
constexpr const char* tranceGate = "Trance Gate";
constexpr const char* bandPump = "Band Pump";
constexpr const char* stereoPump = "Mid/Side Pump";
constexpr const char* freeCycle = "Free Cycle";
constexpr const char* swell = "Swell & Build";
constexpr const char* patterns = "Pattern Set";

std::vector<Row> rows()
{
    using namespace ParamIDs;
    // These are plain values for the trigger, band and trigger-source choices, kept as floats
    // because that is what Parameter holds.
    constexpr float midi = 1.0f, audio = 2.0f;
    constexpr float low = 1.0f, high = 2.0f;
    constexpr float fromInput = 1.0f, fromSidechain = 2.0f;

    // Eight trance steps across the slots: a pattern note or the Pattern knob moves through them.
    const std::vector<Slot> tranceSet { gate ("x.x.xx.x"), gate ("xx.xx.x."), gate ("x..xx..x"), gate ("xxx.x.x."),
                                        gate ("x.xxx.x."), gate ("x.x.x.xx"), gate ("xx..xx.x"), gate ("x.......") };

    // all() keeps this order. A parameter a row does not name is absent from its preset, so
    // applyTo gives it its default.
    return {
        // Sidechain classics.
        { "Classic Quarter Pump", sidechain, "The four-on-the-floor duck at 1/4.", { { rate, quarter } }, { factory (0) } },
        { "Classic Eighth Pump", sidechain, "Twice a beat, for busy tops.", { { rate, eighth }, { smooth, 2.0f } }, { factory (0) } },
        { "Half-Time Pump", sidechain, "A slow breath over half-time grooves.", { { rate, half }, { smooth, 5.0f } }, { factory (0) } },
        { "Hard Quarter Pump", sidechain, "Holds down longer before it lets go.", { { rate, quarter }, { depth, 90.0f } }, { factory (1) } },
        { "Soft Quarter Pump", sidechain, "A gentle lift under pads.", { { rate, quarter }, { depth, 70.0f }, { smooth, 6.0f } }, { factory (2) } },
        { "Offbeat Eighth Duck", sidechain, "Ducks between the kicks.", { { rate, eighth } }, { factory (8) } },
        { "Bouncing Quarter", sidechain, "A second dip after the kick.", { { rate, quarter }, { mix, 85.0f } }, { factory (5) } },
        { "Half-Time Deep Pump", sidechain, "Long and deep at half time.", { { rate, half }, { depth, 100.0f }, { smooth, 8.0f } }, { duck (0.0f, 0.8f, -0.4f) } },

        // Kick ducks from the kick itself.
        { "Tight Kick Duck", kickDuck, "A short duck on every kick the detector hears.", { { trigger, audio }, { threshold, -30.0f }, { triggerHold, 40.0f } }, { factory (3) } },
        { "Long Kick Duck", kickDuck, "Long release for sustained basses.", { { trigger, audio }, { threshold, -30.0f }, { triggerHold, 120.0f }, { rate, half } }, { duck (0.0f, 0.85f, -0.3f) } },
        { "MIDI Kick Duck", kickDuck, "Ducks on note C1 from the host.", { { trigger, midi }, { midiNote, 36.0f } }, { factory (3) } },
        { "Sidechain Kick Duck", kickDuck, "Listens to the sidechain input only.", { { trigger, audio }, { triggerSource, fromSidechain }, { threshold, -24.0f } }, { factory (0) } },
        { "Input Kick Duck", kickDuck, "Listens to the track itself.", { { trigger, audio }, { triggerSource, fromInput }, { threshold, -20.0f }, { depth, 80.0f } }, { duck (0.2f, 0.4f, -0.5f) } },

        // Lookahead kick ducks with detector bands.
        { "808 Lookahead Duck", lookahead, "Hears 30-120 Hz and ducks just ahead of the 808.", { { trigger, audio }, { lookahead, 5.0f }, { triggerLowCut, 30.0f }, { triggerHighCut, 120.0f }, { threshold, -30.0f }, { triggerHold, 150.0f } }, { duck (0.0f, 0.6f, -0.4f) } },
        { "Acoustic Kick Lookahead", lookahead, "Hears 50-250 Hz and the beater's click.", { { trigger, audio }, { lookahead, 3.0f }, { triggerLowCut, 50.0f }, { triggerHighCut, 250.0f }, { threshold, -28.0f }, { triggerHold, 80.0f } }, { factory (3) } },
        { "Drum Bus Lookahead", lookahead, "Hears the whole bus up to 5 kHz and ducks on every hit.", { { trigger, audio }, { lookahead, 2.0f }, { triggerLowCut, 20.0f }, { triggerHighCut, 5000.0f }, { threshold, -18.0f }, { triggerHold, 60.0f }, { depth, 60.0f } }, { duck (0.3f, 0.3f, -0.6f) } },
        { "Max Lookahead Duck", lookahead, "The full 10 ms head start for slow attacks.", { { trigger, audio }, { lookahead, 10.0f }, { triggerHighCut, 150.0f }, { threshold, -26.0f } }, { factory (0) } },

        // Rhythmic gates.
        { "Gate 1/8 Straight", rhythmicGate, "On, off, on, off.", { { rate, oneBar }, { smooth, 1.5f } }, { gate ("x.x.x.x.") } },
        { "Gate 1/8 Swung", rhythmicGate, "The 1/8 gate with swing.", { { rate, oneBar }, { smooth, 1.5f }, { swing, 55.0f } }, { gate ("x.x.x.x.") } },
        { "Gate 1/16 Straight", rhythmicGate, "Sixteenth chops.", { { rate, oneBar }, { smooth, 1.0f } }, { gate ("x.x.x.x.x.x.x.x.") } },
        { "Gate 1/16 Swung", rhythmicGate, "Sixteenth chops with a shuffle.", { { rate, oneBar }, { smooth, 1.0f }, { swing, 60.0f } }, { gate ("x.x.x.x.x.x.x.x.") } },
        { "Gate 1/8 Triplets", rhythmicGate, "Three to the beat.", { { rate, eighthTriplet }, { smooth, 1.0f } }, { pulses (1, 0.5f) } },
        { "Gate 1/16 Triplets", rhythmicGate, "Six to the beat.", { { rate, sixteenthTriplet }, { smooth, 0.8f } }, { pulses (1, 0.45f) } },
        { "Gate Dotted Eighths", rhythmicGate, "Dotted eighths against the beat.", { { rate, eighthDotted }, { smooth, 1.5f } }, { gate ("xx.") } },
        { "Gate Dotted Quarters", rhythmicGate, "Dotted quarters, swung.", { { rate, quarterDotted }, { smooth, 2.0f }, { swing, 40.0f } }, { gate ("xxx.") } },
        { "Gate Stutter Bar", rhythmicGate, "A stutter at the end of the bar.", { { rate, oneBar }, { smooth, 0.8f } }, { gate ("xxxx.xx.x.x.xxxxxxxx.x.x.x.x.x.x") } },

        // Trance gates across the slots.
        { "Trance Gate Set A", tranceGate, "Eight gate steps in the slots; Pattern 1.", { { rate, oneBar }, { smooth, 1.0f } }, tranceSet },
        { "Trance Gate Set B", tranceGate, "The same set from Pattern 2.", { { rate, oneBar }, { smooth, 1.0f }, { pattern, 2.0f } }, tranceSet },
        { "Trance Gate Set Swung", tranceGate, "Pattern 3 with swing.", { { rate, oneBar }, { smooth, 1.0f }, { pattern, 3.0f }, { swing, 50.0f } }, tranceSet },
        { "Trance Gate Soft", tranceGate, "The classic gate, rounded.", { { rate, half }, { smooth, 6.0f } }, { factory (7) } },
        { "Trance Gate Half Depth", tranceGate, "Gates to half level.", { { rate, half }, { depth, 50.0f } }, { factory (7) } },

        // Band pumps.
        { "Low Band Pump", bandPump, "Only the lows below 150 Hz duck.", { { band, low }, { crossover, 150.0f } }, { factory (0) } },
        { "Low Band Deep Pump", bandPump, "The lows below 90 Hz, deeply.", { { band, low }, { crossover, 90.0f }, { rate, eighth } }, { factory (1) } },
        { "High Band Pump", bandPump, "Only the highs above 250 Hz pump.", { { band, high }, { crossover, 250.0f } }, { factory (0) } },
        { "High Band Shimmer", bandPump, "Fast pulses on the highs.", { { band, high }, { crossover, 220.0f }, { rate, sixteenth } }, { factory (6) } },

        // Mid and side pumps.
        { "Mid Only Pump", stereoPump, "The centre ducks; the sides stay.", { { stereoMode, 1.0f } }, { factory (0) } },
        { "Side Only Pump", stereoPump, "The sides breathe; the centre stays.", { { stereoMode, 2.0f } }, { factory (0) } },
        { "Side Eighth Pump", stereoPump, "The sides at 1/8.", { { stereoMode, 2.0f }, { rate, eighth } }, { factory (2) } },
        { "Spread Pump", stereoPump, "Left and right a little apart.", { { spread, 25.0f } }, { factory (0) } },

        // Free-length cycles.
        { "Free 250 ms Cycle", freeCycle, "A cycle of its own, off the grid.", { { rateMode, 1.0f }, { freeLength, 250.0f } }, { factory (0) } },
        { "Free 90 ms Flutter", freeCycle, "A fast flutter.", { { rateMode, 1.0f }, { freeLength, 90.0f }, { depth, 60.0f } }, { factory (6) } },
        { "Free 700 ms Breath", freeCycle, "A long, slow breath.", { { rateMode, 1.0f }, { freeLength, 700.0f } }, { factory (2) } },
        { "Free 333 ms Gate", freeCycle, "A gate against the tempo.", { { rateMode, 1.0f }, { freeLength, 333.0f }, { smooth, 1.0f } }, { gate ("x.xx.x") } },

        // Swells and builds.
        { "Slow Swell Bar", swell, "Fades in over a bar.", { { rate, oneBar } }, { rise (0.0f, Shape::curve, 0.5f) } },
        { "Two Bar Swell", swell, "Fades in over two bars.", { { rate, twoBars } }, { rise (0.05f, Shape::sCurve, 0.4f) } },
        { "Stair Build", swell, "Climbs in eight steps a bar.", { { rate, oneBar } }, { rise (0.0f, Shape::stairs, 0.0f, 7) } },
        { "Reverse Pump Build", swell, "Rises into the next beat.", { { rate, quarter } }, { factory (9) } },
        { "Pulse Build", swell, "Pulses that grow over a bar.", { { rate, oneBar }, { smooth, 1.0f } }, { rise (0.2f, Shape::sine, 0.0f, 8) } },

        // Pattern sets switched by notes.
        { "Notes Switch Pumps", patterns, "Eight pumps at 1/8 picked by notes on channel 1.", { { patternChannel, 1.0f }, { rate, eighth } }, {} },
        { "Notes Switch Gates", patterns, "Eight gates picked by notes on channel 2.", { { patternChannel, 2.0f }, { rate, oneBar }, { smooth, 2.5f } }, tranceSet },
        { "Notes Switch Duck Lengths", patterns, "Short to long ducks picked by notes on channel 1.", { { patternChannel, 1.0f }, { rate, quarter } }, { duck (0.0f, 0.15f, -0.5f), duck (0.0f, 0.25f, -0.5f), duck (0.0f, 0.35f, -0.5f), duck (0.0f, 0.45f, -0.5f), duck (0.0f, 0.55f, -0.5f), duck (0.0f, 0.65f, -0.5f), duck (0.0f, 0.75f, -0.5f), duck (0.0f, 0.9f, -0.5f) } },
    };
}
} // namespace

const std::vector<DunmoPreset>& DunmoFactoryPresets::all()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation.
    // Later calls return the same vector, so the pointers find hands out stay valid.
    static const std::vector<DunmoPreset> presets = []
    {
        std::vector<DunmoPreset> result;

        // rows() is called once here, so the whole table is built only for this first pass.
        for (const auto& row : rows())
        {
            // Through the reader, as a file would come: what it refused would be missing here,
            // which the tests catch.
            auto read = DunmoPreset::fromText (build (row).toText());
            // A row the reader refuses is skipped without notice, so the list can be shorter than
            // the table.
            if (read.preset.has_value())
                result.push_back (std::move (*read.preset));
        }

        return result;
    }();

    return presets;
}

juce::String DunmoFactoryPresets::textOf (const DunmoPreset& preset)
{
    // The text is written fresh from the preset as stored, which is the form the reader left it
    // in.
    return preset.toText();
}

const DunmoPreset* DunmoFactoryPresets::find (const juce::String& name)
{
    // A linear scan in all()'s order. It returns a pointer into the static vector, or nullptr when
    // no name matches.
    for (const auto& preset : all())
        if (preset.name.equalsIgnoreCase (name))
            return &preset;

    return nullptr;
}
