#include "DunmoCurveFile.h"

#include "DunmoFileWriter.h"
#include "DunmoXmlReader.h"

namespace
{
DunmoCurveText::Result refused (DunmoCurveText::Problem problem, const juce::String& detail = {})
{
    return { std::nullopt, problem, 0, detail };
}
} // namespace

juce::File DunmoCurveFile::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Korrand")
        .getChildFile ("Dunmo Curves");
}

DunmoCurveText::Result DunmoCurveFile::load (const juce::File& file)
{
    using Problem = DunmoCurveText::Problem;

    if (! file.existsAsFile())
        return refused (Problem::fileMissing);

    if (file.getSize() > DunmoCurveText::maxTextBytes)
        return refused (Problem::fileTooLarge);

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return refused (Problem::fileUnreadable, in.getStatus().getErrorMessage());

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, DunmoCurveText::maxTextBytes + 1);

    if (in.getStatus().failed())
        return refused (Problem::fileUnreadable, in.getStatus().getErrorMessage());

    // The file may have grown since its size was read.
    if (data.getSize() > (size_t) DunmoCurveText::maxTextBytes)
        return refused (Problem::fileTooLarge);

    // The framework's reading of UTF-8 steps over a malformed sequence by the length its lead byte
    // announces, past the end of the data when the file ends inside one. A file with a UTF-16 byte
    // order mark is read as UTF-16 and needs no such check.
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto utf16 = data.getSize() >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));

    if (! utf16 && ! DunmoXmlReader::isWellFormedUtf8 (static_cast<const char*> (data.getData()), data.getSize()))
        return refused (Problem::notXml);

    return DunmoCurveText::fromText (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
}

DunmoCurveText::Result DunmoCurveFile::save (const DunmoCurve& curve, const juce::File& target)
{
    using Problem = DunmoCurveText::Problem;

    if (target.isDirectory())
        return refused (Problem::cannotReplace, "a folder has that name");

    const auto written = DunmoFileWriter::replaceWithText (target, DunmoCurveText::toText (curve));

    if (written.outcome == DunmoFileWriter::Outcome::cannotWrite)
        return refused (Problem::cannotWrite, written.reason);

    if (written.outcome == DunmoFileWriter::Outcome::cannotReplace)
        return refused (Problem::cannotReplace);

    return {};
}
