#include "PendingFile.h"

#include "RenderError.h"

PendingFile::PendingFile (const juce::File& file)
    : target (file), temporary (file)
{
}

std::unique_ptr<juce::FileOutputStream> PendingFile::openStream()
{
    const auto cannotWrite = [this] (const juce::String& reason)
    {
        return RenderError (("cannot write " + target.getFullPathName() + ": " + reason).toStdString());
    };

    if (target.isDirectory())
        throw cannotWrite ("it is a folder");
    if (! target.getParentDirectory().isDirectory())
        throw cannotWrite ("the folder " + target.getParentDirectory().getFullPathName() + " does not exist");

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        throw cannotWrite (stream->getStatus().getErrorMessage());

    return stream;
}

void PendingFile::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError (("cannot move the finished file into place at " + target.getFullPathName()).toStdString());
}
