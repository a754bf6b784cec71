/*
 * Writes an output under a hidden name beside its target, then moves it over the target only on
 * commit. Construction picks the hidden name and registers it with Interruption, so a signal can
 * remove it. prepare checks the target's folder and returns the hidden file, for write or for a
 * writer of the caller's own. commit replaces the target. The destructor deletes whatever
 * temporary file is left, through Interruption, so cleanup and a signal handler do not race over
 * the file.
 */
#include "PendingFile.h"

#include "Interruption.h"
#include "RenderError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Hidden, and named without the framework's shared random generator, which the batch's worker
// threads must not draw from at once.
juce::File temporaryBeside (const juce::File& target)
{
    // The counter is atomic because worker threads build these names at once. The process ID keeps
    // separate runs apart, so "out.wav" gets names such as ".out.wav.part-<pid>-0", then -1, and
    // so on.
    static std::atomic<int> counter { 0 };
    return target.getSiblingFile ("." + target.getFileName() + ".part-" + juce::String ((int) getpid()) + "-" + juce::String (counter++));
}
} // namespace

PendingFile::PendingFile (const juce::File& file)
    : target (file),
      temporary (file, temporaryBeside (file))
{
    Interruption::track (temporary.getFile());
}

PendingFile::~PendingFile()
{
    Interruption::settle (temporary.getFile(), [this]
                          { return temporary.deleteTemporaryFile(); });
}

void PendingFile::fail (const juce::String& reason) const
{
    throw RenderError (("cannot write " + target.getFullPathName() + ": " + reason).toStdString());
}

juce::File PendingFile::prepare() const
{
    // Each check gives its own reason before any file is opened, so a failure names the actual
    // cause.
    if (target.isDirectory())
        fail ("it is a folder");
    if (! target.getParentDirectory().isDirectory())
        fail ("the folder " + target.getParentDirectory().getFullPathName() + " does not exist");
    if (! target.getParentDirectory().hasWriteAccess())
        fail ("permission denied");

    return temporary.getFile();
}

void PendingFile::write (const juce::MemoryBlock& data)
{
    // Plain system calls: a stream that buffers loses the count of a short write at its last
    // flush, and the file would be committed without its end.
    const auto descriptor = ::open (prepare().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail (std::strerror (errno));

    const auto* bytes = static_cast<const char*> (data.getData());
    auto left = data.getSize();
    auto error = 0;
    // A partial write advances the pointer and the loop writes the rest. EINTR retries the same
    // bytes. A zero-byte write is turned into EIO, so the loop cannot spin forever.
    while (left > 0 && error == 0)
    {
        const auto written = ::write (descriptor, bytes, left);
        if (written > 0)
        {
            bytes += written;
            left -= (size_t) written;
        }
        else if (written == 0 || errno != EINTR)
        {
            error = written == 0 ? EIO : errno;
        }
    }

    // fsync and close run even after a write error, so the descriptor is always released. The
    // first error found is the one reported.
    if (error == 0 && ::fsync (descriptor) != 0)
        error = errno;
    if (::close (descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0)
        fail (std::strerror (error));
}

void PendingFile::commit()
{
    // settle returns whether the replacement succeeded; on failure the target is left as it was
    // and the run fails.
    if (! Interruption::settle (temporary.getFile(), [this]
                                { return temporary.overwriteTargetFileWithTemporary(); }))
        throw RenderError (("cannot move the finished file into place at " + target.getFullPathName()).toStdString());
}
