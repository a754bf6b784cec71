#include "DunmoPresetFile.h"

#include "DunmoFileWriter.h"
#include "DunmoXmlReader.h"

namespace
{
DunmoPreset::Result refused (DunmoPreset::Problem problem, const juce::String& detail = {})
{
    return { std::nullopt, problem, detail };
}
} // namespace

DunmoPreset::Result DunmoPresetFile::load (const juce::File& file)
{
    using Problem = DunmoPreset::Problem;

    if (! file.existsAsFile())
        return refused (Problem::fileMissing);

    if (file.getSize() > maxFileBytes)
        return refused (Problem::fileTooLarge);

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return refused (Problem::fileUnreadable, in.getStatus().getErrorMessage());

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (size_t) maxFileBytes + 1);

    if (in.getStatus().failed())
        return refused (Problem::fileUnreadable, in.getStatus().getErrorMessage());

    // The file may have grown since its size was read.
    if ((int64_t) data.getSize() > maxFileBytes)
        return refused (Problem::fileTooLarge);

    // The framework steps over a malformed UTF-8 sequence by the length its lead byte announces,
    // past the end of the data when the file ends inside one. Presets are written as UTF-8 only.
    if (! DunmoXmlReader::isWellFormedUtf8 (static_cast<const char*> (data.getData()), data.getSize()))
        return refused (Problem::notXml);

    auto result = DunmoPreset::fromText (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));

    if (result.preset.has_value() && result.preset->name.isEmpty())
        result.preset->name = file.getFileNameWithoutExtension().substring (0, DunmoPreset::maxLabelLength);

    return result;
}

DunmoPreset::Result DunmoPresetFile::save (const DunmoPreset& preset, const juce::File& target)
{
    using Problem = DunmoPreset::Problem;

    if (target.isDirectory())
        return refused (Problem::cannotReplace, "a folder has that name");

    if (! target.getParentDirectory().createDirectory())
        return refused (Problem::cannotWrite, "the folder cannot be made");

    const auto written = DunmoFileWriter::replaceWithText (target, preset.toText());

    if (written.outcome == DunmoFileWriter::Outcome::cannotWrite)
        return refused (Problem::cannotWrite, written.reason);

    if (written.outcome == DunmoFileWriter::Outcome::cannotReplace)
        return refused (Problem::cannotReplace);

    return {};
}
