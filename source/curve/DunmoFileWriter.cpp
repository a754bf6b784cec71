#include "DunmoFileWriter.h"

DunmoFileWriter::Result DunmoFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    // The temporary file lives beside the target, so the final move stays on one file system.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return { Outcome::cannotWrite, out.getStatus().getErrorMessage() };

        out.writeText (text, false, false, nullptr);
        out.flush();

        if (out.getStatus().failed())
            return { Outcome::cannotWrite, out.getStatus().getErrorMessage() };
    }

    // On any failure the temporary file is deleted with `temporary`.
    if (! temporary.overwriteTargetFileWithTemporary())
        return { Outcome::cannotReplace, {} };

    return {};
}
