#pragma once

#include <juce_core/juce_core.h>

// An output written beside its target and moved into place only when complete, so that a failed
// run never leaves a partial or truncated file where the user expects a result.
class PendingFile
{
public:
    // The temporary file is removed with this object, or by Interruption if the process is ended.
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    // The temporary file to write, beside the target. Throws a RenderError saying why the
    // target's folder cannot take the file.
    juce::File prepare() const;

    // Writes all of `data` to the temporary file and syncs it to disk. Throws a RenderError when
    // any of it did not reach the file (a full disk, a file-size limit, an I/O error).
    void write (const juce::MemoryBlock& data);

    // Replaces the target with the finished file; a writer of its own must have closed it by then.
    void commit();

    const juce::File& getTarget() const noexcept
    {
        return target;
    }

private:
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File target;
    juce::TemporaryFile temporary;
};
