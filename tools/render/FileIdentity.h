#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// Which file a path leads to, however it is spelled: through a symbolic link to it or to a folder
// above it, by another hard link, or in another case on a case-insensitive volume, every path to
// one file has one identity.
class FileIdentity
{
public:
    // The existing file's (links followed). A path with nothing there yet has its existing
    // folder's identity and its name, so two such paths are equal when they would create the same
    // file; without even the folder, the path as written.
    explicit FileIdentity (const juce::File& file);

    bool operator<(const FileIdentity& other) const noexcept;

private:
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    juce::String name;
};
