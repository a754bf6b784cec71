#include "CurveTestSupport.h"
#include "HostileStates.h"
#include "EngineFixture.h"
#include "core/ParamIDs.h"
#include "curve/DunmoState.h"
#include "curve/DunmoXmlReader.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <string>


namespace
{
juce::MemoryBlock saveState (VelmoDunmoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The envelope around bytes that need not be UTF-8.
juce::MemoryBlock envelopeOfBytes (const std::string& bytes)
{
    return HostileStates::envelope (bytes);
}

juce::MemoryBlock envelope (const juce::String& xmlText)
{
    return HostileStates::envelope (xmlText.toStdString());
}

void setParameter (VelmoDunmoProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float raw (VelmoDunmoProcessor& p, const juce::String& id)
{
    return p.getParameterState().getRawParameterValue (id)->load();
}

class StateTest : public ::testing::Test
{
protected:
    VelmoDunmoProcessor original;

    void SetUp() override
    {
        original.getCurveSlots().setCurve (awkwardCurve(), customPresetIndex);
        setParameter (original, ParamIDs::rate, 9.0f);
        setParameter (original, ParamIDs::depth, 62.3f);
        setParameter (original, ParamIDs::trigger, 2.0f);
        setParameter (original, ParamIDs::midiNote, 38.0f);
        setParameter (original, ParamIDs::crossover, 211.0f);
        setParameter (original, ParamIDs::bypass, 1.0f);
    }

    // Every damaged block below must leave this processor exactly as it was.
    void expectUnchangedBy (const juce::MemoryBlock& block)
    {
        const auto before = saveState (original);
        const auto versionBefore = original.getCurveSlots().getLatestVersion();
        original.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (saveState (original), before);
        EXPECT_EQ (original.getCurveSlots().getLatestVersion(), versionBefore);
    }
};
} // namespace

TEST_F (StateTest, RoundTripIntoSecondInstanceIsBitExact)
{
    const auto saved = saveState (original);

    VelmoDunmoProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    expectSameCurve (restored.getCurveSlots().getCurve(), original.getCurveSlots().getCurve());
    EXPECT_EQ (restored.getCurveSlots().getPresetIndex(), -1);
    for (auto* id : { "rate", "depth", "trigger", "midiNote", "crossover", "bypass", "mix", "bpm" })
        EXPECT_EQ (raw (restored, id), raw (original, id)) << id;

    // Saving again gives identical bytes.
    EXPECT_EQ (saveState (restored), saved);
}

TEST_F (StateTest, EnvelopeAndDocumentLayout)
{
    original.getCurveSlots().setCurve (DunmoCurve::fromFactory (5), 5);
    const auto saved = saveState (original);
    const auto* bytes = static_cast<const unsigned char*> (saved.getData());

    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getIntAttribute ("presetIndex", 99), 5);
    const auto parameterCount = original.getParameters().size();
    // The parameters, the slots beyond the first, and the first slot's curve last, where a release
    // from before the slots finds its curve.
    EXPECT_EQ (xml->getNumChildElements(), parameterCount + 2);
    auto* slots = xml->getChildElement (parameterCount);
    ASSERT_NE (slots, nullptr);
    EXPECT_EQ (slots->getTagName(), "SLOTS");
    EXPECT_EQ (slots->getNumChildElements(), 7);
    auto* curve = xml->getChildElement (parameterCount + 1);
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getTagName(), "CURVE");
    EXPECT_EQ (curve->getNumChildElements(), 5);
    EXPECT_EQ (curve->getChildElement (2)->getAttributeName (0), "x");
    EXPECT_EQ (curve->getChildElement (2)->getAttributeName (1), "y");
    EXPECT_EQ (curve->getChildElement (2)->getAttributeName (2), "b");
}

TEST_F (StateTest, DamagedBlocksChangeNothing)
{
    VelmoDunmoProcessor fresh;
    const auto good = saveState (fresh);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    std::vector<juce::MemoryBlock> damaged;
    damaged.emplace_back();                                     // empty
    damaged.emplace_back (goodBytes, 8);                        // header only
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    damaged.push_back (wrongMagic);
    for (int length : { 0, -5 })
    {
        auto badLength = good;
        juce::ByteOrder::littleEndianInt (badLength.getData());
        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        std::memcpy (static_cast<char*> (badLength.getData()) + 4, &le, 4);
        damaged.push_back (badLength);
    }
    damaged.push_back (envelope ("<PARAMETERS presetIndex=\"3\"><CURVE><P x=\"0.5\"/><P x=\"1\"/>"));  // unclosed
    damaged.push_back (envelope ("not xml at all"));
    damaged.emplace_back (goodBytes, good.getSize() / 2); // truncated mid-document
    // Another plug-in's state in the same envelope, with our children inside.
    damaged.push_back (envelope ("<OTHERSTATE presetIndex=\"2\"><PARAM id=\"depth\" value=\"10\"/>"
                                 "<CURVE><P x=\"0\" y=\"0\"/><P x=\"1\"/></CURVE></OTHERSTATE>"));
    damaged.push_back (envelope ("<parameters><PARAM id=\"depth\" value=\"10\"/></parameters>"));
    // Text that is not UTF-8: a stray byte inside the document, and a lead byte whose sequence the
    // end of the text cuts off (the framework's parser would step past the end of its buffer).
    auto strayByte = good;
    static_cast<unsigned char*> (strayByte.getData())[good.getSize() / 2] = 0xff;
    damaged.push_back (strayByte);
    damaged.push_back (envelopeOfBytes ("<PARAMETERS><PARAM id=\"depth\" value=\"10\"/><CURVE><P x=\"0.\xf0"));
    damaged.push_back (envelopeOfBytes ("<PARAMETERS><PARAM id=\"depth\" value=\"\xed\xa0\x80\"/></PARAMETERS>")); // a surrogate

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE (i);
        expectUnchangedBy (damaged[i]);
    }
}

TEST_F (StateTest, DocumentTypeDeclarationsAreRefusedAtOnce)
{
    // Nested entities would make the parser expand without bound.
    juce::String bomb = "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    juce::String previous = "a";
    for (int level = 1; level < 9; ++level)
    {
        const auto name = "e" + juce::String (level);
        bomb << "<!ENTITY " << name << " \"" << juce::String ("&" + previous + ";").repeatedString ("&" + previous + ";", 30) << "\">";
        previous = name;
    }
    bomb << "]><PARAMETERS presetIndex=\"&" << previous << ";\"><CURVE><P x=\"0\" y=\"0.5\"/><P x=\"1\"/></CURVE></PARAMETERS>";

    // Refused before parsing: were it parsed, this document would expand past memory.
    const auto bombBlock = envelope (bomb);
    EXPECT_EQ (DunmoXmlReader::readEnvelope (bombBlock.getData(), (int) bombBlock.getSize()).refusal, DunmoXmlReader::Refusal::documentType);
    expectUnchangedBy (bombBlock);
    expectUnchangedBy (envelope ("<!doctype x><PARAMETERS><CURVE><P x=\"0\"/><P x=\"1\"/></CURVE></PARAMETERS>"));
    expectUnchangedBy (envelope ("<PARAMETERS><!ENTITY x \"y\"><CURVE/></PARAMETERS>"));

    // Ordinary saved states declare nothing.
    VelmoDunmoProcessor fresh;
    const auto saved = saveState (fresh);
    EXPECT_NE (DunmoXmlReader::readEnvelope (saved.getData(), (int) saved.getSize()).element, nullptr);
}

TEST_F (StateTest, DocumentWithoutCurveRestoresParametersOnly)
{
    const auto versionBefore = original.getCurveSlots().getLatestVersion();
    const auto block = envelope ("<PARAMETERS><PARAM id=\"depth\" value=\"40\"/></PARAMETERS>");
    original.setStateInformation (block.getData(), (int) block.getSize());

    expectSameCurve (original.getCurveSlots().getCurve(), [] { auto c = awkwardCurve(); c.sanitise(); return c; }());
    EXPECT_EQ (original.getCurveSlots().getPresetIndex(), -1);
    EXPECT_EQ (original.getCurveSlots().getLatestVersion(), versionBefore);
    EXPECT_FLOAT_EQ (raw (original, ParamIDs::depth), 40.0f);
    EXPECT_FLOAT_EQ (raw (original, ParamIDs::rate), 4.0f);      // no PARAM: default
    EXPECT_FLOAT_EQ (raw (original, ParamIDs::bypass), 0.0f);
    EXPECT_FLOAT_EQ (raw (original, ParamIDs::crossover), 150.0f);
}

TEST_F (StateTest, CurveElementRules)
{
    struct Case
    {
        const char* document;
        std::vector<DunmoCurve::Point> expectedPoints;
        int expectedIndex;
    };

    const auto classic = DunmoCurve().points;
    const Case cases[] = {
        // A single point falls back to Classic Pump, with the saved index.
        { "<PARAMETERS presetIndex=\"4\"><CURVE><P x=\"0.3\" y=\"0.2\" b=\"0\"/></CURVE></PARAMETERS>", classic, 4 },
        // No saved index means Custom.
        { "<PARAMETERS><CURVE><P x=\"0\" y=\"0.25\"/><P x=\"1\" y=\"0.75\"/></CURVE></PARAMETERS>", { { 0, 0.25f, 0 }, { 1, 0.75f, 0 } }, -1 },
        // Missing attributes take x 0, y 1, b 0; tags match regardless of case; other children are ignored.
        { "<PARAMETERS presetIndex=\"12\"><curve><p x=\"0.5\"/><Q x=\"0.2\"/><P x=\"0\" y=\"0\" b=\"1e-1\"/><P x=\"1\"/></curve></PARAMETERS>",
          { { 0, 0, 0.1f }, { 0.5f, 1, 0 }, { 1, 1, 0 } }, 12 },
        // Out-of-range values are clamped; non-numbers read as 0.
        { "<PARAMETERS presetIndex=\"-7\"><CURVE><P x=\"-2\" y=\"7\" b=\"-9\"/><P x=\"abc\" y=\"0.5\"/><P x=\"3\" y=\"-1\"/></CURVE></PARAMETERS>",
          { { 0, 1, -1 }, { 0.004f, 0.5f, 0 }, { 1, 0, 0 } }, -7 },
    };

    for (const auto& c : cases)
    {
        VelmoDunmoProcessor p;
        const auto block = envelope (c.document);
        p.setStateInformation (block.getData(), (int) block.getSize());
        expectSameCurve (p.getCurveSlots().getCurve(), DunmoCurve (c.expectedPoints));
        EXPECT_EQ (p.getCurveSlots().getPresetIndex(), c.expectedIndex) << c.document;
        EXPECT_EQ (p.getCurveSlots().getLatestVersion(), 2);
    }
}

// Only the first curve of a document counts, and no other survives into the next save, where it
// would stand ahead of ours and be the one the next load plays.
TEST_F (StateTest, SecondCurveElementIsDropped)
{
    const auto block = envelope ("<PARAMETERS presetIndex=\"-1\"><curve><P x=\"0\" y=\"0.25\"/><P x=\"1\" y=\"0.75\"/></curve>"
                                 "<CURVE><P x=\"0\" y=\"1\"/><P x=\"1\" y=\"0\"/></CURVE></PARAMETERS>");
    const DunmoCurve first ({ { 0, 0.25f, 0 }, { 1, 0.75f, 0 } });

    VelmoDunmoProcessor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    expectSameCurve (loaded.getCurveSlots().getCurve(), first);

    const auto saved = saveState (loaded);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    int curves = 0;
    for (auto* child : xml->getChildIterator())
        curves += child->getTagName().equalsIgnoreCase ("CURVE") ? 1 : 0;
    EXPECT_EQ (curves, 1);

    VelmoDunmoProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    expectSameCurve (reloaded.getCurveSlots().getCurve(), first);
    EXPECT_EQ (saveState (reloaded), saved);
}

TEST_F (StateTest, NumbersThatAreNotFiniteNeverReachTheEngine)
{
    // Every parameter saved as a number that is not finite as a float; curve points with one in
    // each field.
    juce::String document ("<PARAMETERS presetIndex=\"-1\">");
    const char* const texts[] = { "nan", "inf", "-inf", "NaN", "1e39", "-1e300", "INF" };
    int k = 0;
    for (auto* parameter : original.getParameters())
        document << "<PARAM id=\"" << dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID() << "\" value=\""
                 << texts[k++ % 7] << "\"/>";
    document << "<PARAM id=\"depth\" value=\"inf\" value=\"nan\"/>"; // a repeated attribute
    document << "<CURVE><P x=\"0\" y=\"0.2\"/><P x=\"0.3\" y=\"nan\"/><P x=\"inf\" y=\"0.5\"/><P x=\"0.5\" y=\"0.1\" b=\"-inf\"/>"
                "<P x=\"NaN\" y=\"0.5\"/><P x=\"0.7\" y=\"0.4\" b=\"0.5\"/><P x=\"1\" y=\"1\" b=\"1e39\"/><P x=\"1\" y=\"1\"/>"
                "</CURVE></PARAMETERS>";
    const auto block = envelope (document);

    EngineFixture f;
    f.playHead.present = false;
    f.set (ParamIDs::depth, 40.0f);
    f.set (ParamIDs::trigger, 1.0f);
    f.processor.setStateInformation (block.getData(), (int) block.getSize());

    // The damaged points are dropped; the damaged values leave their parameters at the defaults.
    expectSameCurve (f.processor.getCurveSlots().getCurve(), DunmoCurve ({ { 0, 0.2f, 0 }, { 0.7f, 0.4f, 0.5f }, { 1, 1, 0 } }));
    VelmoDunmoProcessor fresh;
    for (auto* parameter : fresh.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        EXPECT_EQ (raw (f.processor, id), raw (fresh, id)) << id;
    }

    juce::Random random (1);
    for (int b = 0; b < 4; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        f.process (buffer);

        for (int i = 0; i < 4800; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i))) << i;
    }

    // What is saved now loads back to the same bytes.
    const auto saved = saveState (f.processor);
    VelmoDunmoProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (saveState (restored), saved);
}

// The parameter state reads a value from any child that carries the parameter's id, not only from
// "PARAM" children.
TEST_F (StateTest, NonFiniteValueInAChildOfAnotherTypeNeverReachesTheEngine)
{
    const auto block = envelope ("<PARAMETERS><PARAL id=\"depth\" value=\"nan\"/><X id=\"mix\" value=\"inf\"/></PARAMETERS>");
    EngineFixture f;
    f.processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw (f.processor, ParamIDs::depth), 100.0f);
    EXPECT_FLOAT_EQ (raw (f.processor, ParamIDs::mix), 100.0f);
    const auto out = f.run (512, 0.5f);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;
}

// An attribute written twice counts once, with its first value: that is what plays, and what is
// saved again, and the saved state loads back to the same bytes.
TEST_F (StateTest, RepeatedAttributesKeepTheirFirstValue)
{
    const auto block = envelope ("<PARAMETERS presetIndex=\"2\" presetIndex=\"5\"><PARAM id=\"nudge\" value=\"7\" id=\"trigger\" value=\"2\"/>"
                                 "<PARAM id=\"depth\" value=\"10\" value=\"20\"/><CURVE><P x=\"0\" y=\"0.5\"/><P x=\"1\"/></CURVE></PARAMETERS>");
    VelmoDunmoProcessor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (loaded.getCurveSlots().getPresetIndex(), 2);
    EXPECT_FLOAT_EQ (raw (loaded, ParamIDs::nudge), 7.0f);
    EXPECT_FLOAT_EQ (raw (loaded, ParamIDs::trigger), 0.0f);
    EXPECT_FLOAT_EQ (raw (loaded, ParamIDs::depth), 10.0f);

    const auto saved = saveState (loaded);
    VelmoDunmoProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (raw (reloaded, ParamIDs::depth), 10.0f);
    EXPECT_FLOAT_EQ (raw (reloaded, ParamIDs::nudge), 7.0f);
    EXPECT_EQ (saveState (reloaded), saved);
}

TEST_F (StateTest, SavedIndexReflectsEditJustBeforeSaving)
{
    original.getCurveSlots().setCurve (DunmoCurve::fromFactory (7), 7);
    auto edited = original.getCurveSlots().getCurve();
    edited.points[3].y = 0.5f;
    original.getCurveSlots().setCurve (edited, customPresetIndex);

    const auto saved = saveState (original);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("presetIndex", 99), -1);

    // Applying the factory curve again restores its points exactly.
    original.getCurveSlots().setCurve (DunmoCurve::fromFactory (7), 7);
    expectSameCurve (original.getCurveSlots().getCurve(), DunmoCurve::fromFactory (7));
}

// A 1 MiB state in each shape that costs the loader most is refused, or loads and then saves a
// state that loads back to the same bytes. The deep one used to exhaust the stack. (How long they
// take is measured by DunmoStateBenchmarks.)
TEST_F (StateTest, HostileShapesAreRefusedOrLoad)
{
    for (const auto& shape : HostileStates::shapes (1 << 20))
    {
        SCOPED_TRACE (shape.name);
        const auto block = HostileStates::envelope (shape.text);
        VelmoDunmoProcessor p;
        p.setStateInformation (block.getData(), (int) block.getSize());

        const auto saved = saveState (p);
        VelmoDunmoProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (saveState (reloaded), saved);
    }

    for (const auto* name : { "ManyAttributes", "ManyRootAttributes", "ManyChildrenThenCurves", "DeepNesting" })
    {
        for (const auto& shape : HostileStates::shapes (1 << 20))
            if (juce::String (shape.name) == name)
                expectUnchangedBy (HostileStates::envelope (shape.text));
    }
}

// A restore from a document without some parameters, or with values that are not finite, plays
// their defaults, and a host can set NaN: the next save records every value that plays, so a
// later default cannot change the session.
TEST_F (StateTest, EverySavedParameterCarriesTheValueItPlays)
{
    const auto block = envelope ("<PARAMETERS><PARAM id=\"depth\" value=\"40\"/><PARAM id=\"mix\" value=\"nan\"/>"
                                 "<X id=\"nudge\" value=\"inf\"/></PARAMETERS>");
    VelmoDunmoProcessor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    loaded.getParameterState().getParameter (ParamIDs::smooth)->setValue (std::numeric_limits<float>::quiet_NaN());

    const auto saved = saveState (loaded);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);

    VelmoDunmoProcessor fresh;
    for (auto* parameter : fresh.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        ASSERT_TRUE (child->hasAttribute ("value")) << id;
        const auto expected = id == ParamIDs::depth ? 40.0f : raw (fresh, id);
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), expected) << id;
    }

    VelmoDunmoProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (saveState (reloaded), saved);
}

// The value tree reads "base64:value" as binary data named "value": kept beside a plain "value",
// one would play and both would be saved. Such attributes are dropped, so what plays is what is
// saved.
TEST_F (StateTest, BinaryAttributesNeverPlayOneValueAndSaveAnother)
{
    const auto block = envelope ("<PARAMETERS base64:presetIndex=\"MC4=\"><PARAM id=\"depth\" base64:value=\"MC4=\" value=\"10\"/>"
                                 "<PARAM id=\"mix\" base64:value=\"MC4=\"/></PARAMETERS>");
    EngineFixture f;
    f.processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw (f.processor, ParamIDs::depth), 10.0f);
    EXPECT_FLOAT_EQ (raw (f.processor, ParamIDs::mix), 100.0f);

    const auto saved = saveState (f.processor);
    const std::string text (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    EXPECT_EQ (text.find ("base64:"), std::string::npos) << text;

    VelmoDunmoProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (raw (reloaded, ParamIDs::depth), 10.0f);
    EXPECT_EQ (saveState (reloaded), saved);
}

// An exponent of more than nine significant digits overflows the framework's number reading: such
// a state is refused before any number is read (found by the state fuzzer); leading zeros and the
// plug-in's own exponents are fine.
TEST_F (StateTest, OverlongExponentsAreRefusedBeforeAnyNumberIsRead)
{
    expectUnchangedBy (envelope ("<PARAMETERS><CURVE><P x=\"0\"/><P x=\"0.E599999964237213\"/><P x=\"1\"/></CURVE></PARAMETERS>"));
    expectUnchangedBy (envelope ("<PARAMETERS><PARAM id=\"depth\" value=\"1e-1234567890\"/></PARAMETERS>"));

    const auto block = envelope ("<PARAMETERS><PARAM id=\"depth\" value=\"4e0000000001\"/><PARAM id=\"mix\" value=\"1.5E+001\"/></PARAMETERS>");
    VelmoDunmoProcessor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (loaded, ParamIDs::depth), 40.0f);
    EXPECT_FLOAT_EQ (raw (loaded, ParamIDs::mix), 15.0f);
}

namespace
{
// A different curve for each slot: a plateau whose level and knee depend on the slot.
DunmoCurve slotCurve (int slot)
{
    return DunmoCurve ({ { 0.0f, 0.05f * (float) slot, 0.1f * (float) (slot % 3) },
                         { 0.2f + 0.07f * (float) slot, 1.0f, 0.0f },
                         { 1.0f, 1.0f, 0.0f } });
}
} // namespace

TEST (State, EightSlotsAndTheEditedOneRoundTripToTheSameBytes)
{
    VelmoDunmoProcessor first;
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        first.getCurveSlots().setCurve (slot, slotCurve (slot), slot == 4 ? 7 : customPresetIndex);
    first.getCurveSlots().setEditedSlot (5);
    const auto saved = saveState (first);

    VelmoDunmoProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
    {
        expectSameCurve (second.getCurveSlots().getCurve (slot), first.getCurveSlots().getCurve (slot));
        EXPECT_EQ (second.getCurveSlots().getPresetIndex (slot), slot == 4 ? 7 : customPresetIndex) << slot;
    }
    EXPECT_EQ (second.getCurveSlots().getEditedSlot(), 5);
    EXPECT_EQ (saveState (second), saved);
}

TEST (State, AStateWithoutSlotsOrWithDamagedOnesLoadsWhatItCan)
{
    VelmoDunmoProcessor source;
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        source.getCurveSlots().setCurve (slot, slotCurve (slot), customPresetIndex);
    const auto saved = saveState (source);
    auto document = DunmoState::read (saved.getData(), (int) saved.getSize());
    ASSERT_NE (document, nullptr);
    auto* slots = document->getChildByName ("SLOTS");
    ASSERT_NE (slots, nullptr);

    // Slot 3's element claims slot 9, slot 5's repeats slot 2 after it; the rest stay.
    slots->getChildElement (2)->setAttribute ("slot", 9);
    slots->getChildElement (4)->setAttribute ("slot", 2);
    slots->setAttribute ("edited", 42);

    const auto expectSlots = [] (const juce::XmlElement& xml, std::initializer_list<int> fromSource)
    {
        VelmoDunmoProcessor target;
        target.getCurveSlots().setEditedSlot (6);
        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
            target.getCurveSlots().setCurve (slot, DunmoCurve::fromFactory (9), 9);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        target.setStateInformation (block.getData(), (int) block.getSize());

        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        {
            SCOPED_TRACE (slot);
            const auto kept = std::find (fromSource.begin(), fromSource.end(), slot) != fromSource.end();
            const auto factory = slot == 0 ? DunmoCurve() : DunmoCurve::fromFactory (slotDefaultFactoryIndex (slot));
            expectSameCurve (target.getCurveSlots().getCurve (slot), kept ? slotCurve (slot) : factory);
        }
        return target.getCurveSlots().getEditedSlot();
    };

    EXPECT_EQ (expectSlots (*document, { 0, 1, 2, 4, 6, 7 }), VelmoDunmoProcessor::slotCount - 1);

    // A state from before the slots: its curve in the first slot, the others as in a new
    // instance, the first slot edited.
    document->removeChildElement (document->getChildByName ("SLOTS"), true);
    EXPECT_EQ (expectSlots (*document, { 0 }), 0);
}
