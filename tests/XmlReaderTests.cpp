// The checked reader in front of the framework's XML parser. A text that got past it and hung the
// parser would hang its test: the program's tests run with a timeout (tests/CMakeLists.txt).
#include "CurveTestSupport.h"
#include "HostileStates.h"
#include "XmlShapeCount.h"
#include "core/VelmoDunmoProcessor.h"
#include "curve/DunmoCurveFile.h"
#include "curve/DunmoState.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Refusal = DunmoXmlReader::Refusal;
using Source = DunmoXmlReader::Source;
using Problem = DunmoCurveText::Problem;

juce::MemoryBlock saveState (VelmoDunmoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::string nested (int levels, const std::string& inner = {})
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

std::string siblings (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<b x=\"1\"/>";
    return text;
}

std::string withAttributes (int count)
{
    std::string text = "<PARAM";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

// A processing instruction followed by text: the parser's whitespace skipper steps over the
// instruction, its text reader rolls back before it, for ever.
const std::string hangingState = "<PARAMETERS><?x?>a</PARAMETERS>";
const std::string hangingCurve = "<CURVE><P x=\"0\"/><?x?>a<P x=\"1\"/></CURVE>";

juce::String curvePoints()
{
    return "<P x=\"0.0\" y=\"0.25\" b=\"0.5\"/><P x=\"1.0\" y=\"1.0\" b=\"0.0\"/>";
}
} // namespace

// Every accepted text is parsed, and the parser must build what the scan counted.
TEST (XmlReader, AcceptsWhatTheFrameworkWritesAndRefusesTheRest)
{
    VelmoDunmoProcessor fresh;
    const auto saved = saveState (fresh);
    const std::string own (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    const auto curve = DunmoCurveText::toText (awkwardCurve()).toStdString();
    const std::string commented = "<!-- mine --><CURVE>\n  <!-- first -->" + curvePoints().toStdString() + " between <!-- x --> </CURVE>\n<!-- end -->\n";
    const auto none = Refusal::none;

    const struct
    {
        std::string text;
        Refusal state, curve; // as a state, as curve text
    } cases[] = {
        { own, none, none },
        { curve, none, none },
        { nested (DunmoXmlReader::maxElementDepth), none, none },
        { nested (DunmoXmlReader::maxElementDepth + 1), Refusal::tooDeep, Refusal::tooDeep },
        { nested (DunmoXmlReader::maxElementDepth - 1, siblings (50)), none, none },              // siblings do not nest
        { nested (DunmoXmlReader::maxElementDepth, "<b/>"), Refusal::tooDeep, Refusal::tooDeep }, // an empty element is a level too
        { "<r>" + nested (3, std::string (400, 'x')) + nested (3, std::string (80, 'y')) + "</r>", none, none },
        { nested (1, siblings (DunmoXmlReader::maxElements - 1)), none, none },
        { nested (1, siblings (DunmoXmlReader::maxElements)), Refusal::tooManyElements, Refusal::tooManyElements },
        { withAttributes (DunmoXmlReader::maxAttributesPerElement), none, none },
        { withAttributes (DunmoXmlReader::maxAttributesPerElement + 1), Refusal::tooManyAttributes, Refusal::tooManyAttributes },
        { "<a x=\"=\" y='=='/>", none, none },                                            // '=' inside values is not an attribute
        { "<?xml version=\"1.0\"?><a v=\"1/\" w='\"'/>", none, none },                    // "/" and the other quote inside values
        { " \n<?xml version=\"1.0\"?>\n<a x = \"1\"y='2'\t/>\r\n", none, none },          // the parser's optional spaces
        { "<a v=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F3B5;\">&lt;&#60;</a>", none, none }, // what the framework escapes with

        // Processing instructions other than a leading declaration, wherever they stand.
        { hangingState, Refusal::processingInstruction, Refusal::processingInstruction },
        { hangingCurve, Refusal::processingInstruction, Refusal::processingInstruction },
        { "<a>\n<?x?>\n</a>", Refusal::processingInstruction, Refusal::processingInstruction },
        { "<?x?><a/>", Refusal::processingInstruction, Refusal::processingInstruction },
        { "<a/><?x?>", Refusal::processingInstruction, Refusal::processingInstruction },
        { "<?xml-stylesheet href=\"s\"?><a/>", Refusal::processingInstruction, Refusal::processingInstruction },
        { "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", Refusal::processingInstruction, Refusal::processingInstruction },
        { "<?xml version=\"1.0\"<a/>?><a/>", Refusal::malformed, Refusal::malformed },

        // Comments: only curve text may hold them.
        { commented, Refusal::comment, none },
        { "<a><!--></a>-->b</a>", Refusal::comment, none }, // the parser's end is the first "-->" after "<!--"
        { "<a><!-- never ends </a>", Refusal::comment, Refusal::malformed },
        { "<a><!- x --></a>", Refusal::malformed, Refusal::malformed },

        // Markup that would read differently to the scan and to the parser, or that the parser
        // takes in a way the plug-in never writes.
        { "<a><![CDATA[x]]></a>", Refusal::characterData, Refusal::characterData },
        { "<!DOCTYPE a><a/>", Refusal::documentType, Refusal::documentType },
        { "<a><!ENTITY x \"y\"></a>", Refusal::documentType, Refusal::documentType },
        { "<a x=\"/>\">" + nested (DunmoXmlReader::maxElementDepth), Refusal::malformed, Refusal::malformed }, // a '>' in a value would hide a level
        { "<a \">" + nested (DunmoXmlReader::maxElementDepth), Refusal::malformed, Refusal::malformed },       // a stray quote would hide what follows
        { "<a x='<b>'/>", Refusal::malformed, Refusal::malformed },
        { "<a <b>", Refusal::malformed, Refusal::malformed },
        { "<a/ >", Refusal::malformed, Refusal::malformed },
        { "< a/>", Refusal::malformed, Refusal::malformed },
        { "<a x=1/>", Refusal::malformed, Refusal::malformed },
        { "<a x/>", Refusal::malformed, Refusal::malformed },
        { "<a>\xc2\xa0<b/></a>", none, none },                      // text, whatever the locale's spaces
        { "<a\xc3\xa9/>", Refusal::malformed, Refusal::malformed }, // a name the locale decides
        { "<a></b>", Refusal::malformed, Refusal::malformed },
        { "<a><b></a></b>", Refusal::malformed, Refusal::malformed },
        { "<a>", Refusal::malformed, Refusal::malformed },
        { "", Refusal::malformed, Refusal::malformed },
        { "Classic Pump", Refusal::malformed, Refusal::malformed },
        { "<a/>x", Refusal::malformed, Refusal::malformed },
        { "<a/><b/>", Refusal::malformed, Refusal::malformed },
        { "<a v=\"&#12\"345678;\">", Refusal::entity, Refusal::entity }, // a reference the parser reads past a quote
        { "<a>&x;</a>", Refusal::entity, Refusal::entity },
        { "<a>&#;</a>", Refusal::entity, Refusal::entity },
        { "<a>&#0;</a>", Refusal::entity, Refusal::entity },
        { "<a>&#xD800;</a>", Refusal::entity, Refusal::entity },
        { "<a>&#x110000;</a>", Refusal::entity, Refusal::entity },
        { "<a>&#123456789;</a>", Refusal::entity, Refusal::entity },
        { "<a v=\"\xc3\"/>", Refusal::notUtf8, Refusal::notUtf8 },
        { "<a v=\"1e1234567890\"/>", Refusal::overlongExponent, none }, // curve text names the point instead
    };

    for (const auto& c : cases)
    {
        for (const auto& [source, expected] : { std::pair { Source::state, c.state }, std::pair { Source::curve, c.curve } })
        {
            SCOPED_TRACE (c.text.substr (0, 120) + (source == Source::state ? " (state)" : " (curve)"));
            const auto shape = DunmoXmlReader::scan (c.text.data(), c.text.size(), source);
            EXPECT_EQ (shape.refusal, expected);

            const auto read = DunmoXmlReader::read (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), source);
            EXPECT_EQ (read.refusal, expected);
            if (! shape.accepted())
                continue;

            ASSERT_NE (read.element, nullptr);
            const auto built = countShape (*read.element);
            EXPECT_EQ (built.elements, shape.elements);
            EXPECT_EQ (built.attributes, shape.attributes);
            EXPECT_EQ (built.depth, shape.depth);
        }
    }
}

// The state that froze a host loading it, and the same instruction wherever a state holds text:
// each is refused and leaves the plug-in as it was.
TEST (XmlReader, StatesWithProcessingInstructionsAreRefused)
{
    const std::string states[] = {
        hangingState,
        "<PARAMETERS><PARAM id=\"depth\" value=\"40\"/><?x?>\n a</PARAMETERS>",
        "<PARAMETERS><CURVE><P x=\"0\"/><?x ?>a<P x=\"1\"/></CURVE></PARAMETERS>",
        "<PARAMETERS><SLOTS edited=\"1\"><CURVE slot=\"1\"><?x?>a</CURVE></SLOTS></PARAMETERS>",
    };

    VelmoDunmoProcessor processor;
    processor.getCurveSlots().setCurve (awkwardCurve(), customPresetIndex);
    const auto before = saveState (processor);

    for (const auto& text : states)
    {
        SCOPED_TRACE (text);
        const auto block = HostileStates::envelope (text);
        EXPECT_EQ (DunmoXmlReader::readEnvelope (block.getData(), (int) block.getSize()).refusal, Refusal::processingInstruction);
        EXPECT_EQ (DunmoState::read (block.getData(), (int) block.getSize()), nullptr);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (saveState (processor), before);
    }

    EXPECT_EQ (HostileStates::envelope (hangingState).getSize(), 40u);
}

TEST (XmlReader, CurveTextAndFilesWithProcessingInstructionsAreRefused)
{
    const auto folder = juce::File::createTempFile ("xml-reader");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& text : { hangingCurve, std::string ("<?xml version=\"1.0\"?><CURVE><P x=\"0\"/><P x=\"1\"/></CURVE><?x?>") })
    {
        SCOPED_TRACE (text);
        const auto pasted = DunmoCurveText::fromText (juce::String::fromUTF8 (text.data(), (int) text.size()));
        EXPECT_FALSE (pasted.curve.has_value());
        EXPECT_EQ (pasted.problem, Problem::unsupportedMarkup);

        const auto file = folder.getChildFile ("curve.xml");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        const auto loaded = DunmoCurveFile::load (file);
        EXPECT_FALSE (loaded.curve.has_value());
        EXPECT_EQ (loaded.problem, Problem::unsupportedMarkup);
    }

    folder.deleteRecursively();
}

// A user who writes notes into a curve file, in UTF-8 or UTF-16, still gets the curve.
TEST (XmlReader, CurveFilesMayHoldComments)
{
    const auto folder = juce::File::createTempFile ("xml-reader");
    ASSERT_TRUE (folder.createDirectory());
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- my pump <P x=\"0.5\"/> -->\n<CURVE>\n  <!-- start -->\n  " + curvePoints() + "\n  <!-- end --></CURVE>\n<!-- done -->\n";
    const DunmoCurve expected ({ { 0.0f, 0.25f, 0.5f }, { 1.0f, 1.0f, 0.0f } });

    const auto utf8 = folder.getChildFile ("utf8.xml");
    ASSERT_TRUE (utf8.replaceWithText (text, false, false, nullptr));
    const auto utf16 = folder.getChildFile ("utf16.xml");
    ASSERT_TRUE (utf16.replaceWithText (text, true, true, nullptr));

    for (const auto& file : { utf8, utf16 })
    {
        const auto loaded = DunmoCurveFile::load (file);
        ASSERT_TRUE (loaded.curve.has_value()) << file.getFileName();
        expectSameCurve (*loaded.curve, expected, file.getFileName());
    }

    folder.deleteRecursively();
}

// Every state an earlier release saved goes through the reader to the same document the
// framework's own unwrapping gives.
TEST (XmlReader, SavedStatesReadAsTheFrameworkReadsThem)
{
    const auto states = juce::File (DUNMO_SAVED_STATES_DIR).findChildFiles (juce::File::findFiles, false, "*.state");
    ASSERT_FALSE (states.isEmpty());

    for (const auto& file : states)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto checked = DunmoXmlReader::readEnvelope (data.getData(), (int) data.getSize());
        const auto framework = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
        ASSERT_NE (checked.element, nullptr) << file.getFileName() << ": " << (int) checked.refusal;
        ASSERT_NE (framework, nullptr);
        EXPECT_TRUE (checked.element->isEquivalentTo (framework.get(), false)) << file.getFileName();
    }
}

TEST (XmlReader, AStoredLengthThatCountsTheTerminatorReadsAsTheFrameworkReadsIt)
{
    // Some writers (and hosts' scripts that edit a saved state) count the NUL after the text in
    // the stored length; the framework's unwrapping stops at it, and so does the check.
    VelmoDunmoProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    auto counted = saved;
    const auto stored = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (counted.getData(), 4));
    static_cast<juce::uint32*> (counted.getData())[1] = juce::ByteOrder::swapIfBigEndian (stored + 1u);
    counted.append ("\0\0\0\0", 4);

    const auto checked = DunmoXmlReader::readEnvelope (counted.getData(), (int) counted.getSize());
    const auto framework = juce::AudioProcessor::getXmlFromBinary (counted.getData(), (int) counted.getSize());
    ASSERT_NE (framework, nullptr);
    ASSERT_NE (checked.element, nullptr) << (int) checked.refusal;
    EXPECT_TRUE (checked.element->isEquivalentTo (framework.get(), false));
}
