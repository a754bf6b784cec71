#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// An output written beside its target and moved into place only when complete, so that a failed
// run never leaves a partial or truncated file where the user expects a result.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    // The temporary file to write, beside the target. Throws a RenderError saying why the
    // target's folder cannot take the file.
    juce::File prepare() const;

    std::unique_ptr<juce::FileOutputStream> openStream();

    // Replaces the target with the finished file; the stream must be closed by then.
    void commit();

    const juce::File& getTarget() const noexcept
    {
        return target;
    }

private:
    juce::File target;
    juce::TemporaryFile temporary;
};
