#include "PendingFile.h"

#include "RenderError.h"

#include <atomic>
#include <unistd.h>

namespace
{
// Hidden, and named without the framework's shared random generator, which the batch's worker
// threads must not draw from at once.
juce::File temporaryBeside (const juce::File& target)
{
    static std::atomic<int> counter { 0 };
    return target.getSiblingFile ("." + target.getFileName() + ".part-" + juce::String ((int) getpid()) + "-" + juce::String (counter++));
}
} // namespace

PendingFile::PendingFile (const juce::File& file)
    : target (file)
    , temporary (file, temporaryBeside (file))
{
}

juce::File PendingFile::prepare() const
{
    const auto cannotWrite = [this] (const juce::String& reason)
    {
        return RenderError (("cannot write " + target.getFullPathName() + ": " + reason).toStdString());
    };

    if (target.isDirectory())
        throw cannotWrite ("it is a folder");
    if (! target.getParentDirectory().isDirectory())
        throw cannotWrite ("the folder " + target.getParentDirectory().getFullPathName() + " does not exist");
    if (! target.getParentDirectory().hasWriteAccess())
        throw cannotWrite ("permission denied");

    return temporary.getFile();
}

std::unique_ptr<juce::FileOutputStream> PendingFile::openStream()
{
    auto stream = std::make_unique<juce::FileOutputStream> (prepare());
    if (! stream->openedOk())
        throw RenderError (("cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage()).toStdString());

    return stream;
}

void PendingFile::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError (("cannot move the finished file into place at " + target.getFullPathName()).toStdString());
}
