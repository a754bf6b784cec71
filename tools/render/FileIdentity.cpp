#include "FileIdentity.h"

#include <sys/stat.h>
#include <tuple>

namespace
{
bool identify (const juce::File& file, dev_t& device, ino_t& inode)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    device = info.st_dev;
    inode = info.st_ino;
    return true;
}
} // namespace

FileIdentity::FileIdentity (const juce::File& file)
{
    exists = identify (file, device, inode);
    if (exists)
        return;

    // The folder decides where a new file lands: its identity holds however the folder is reached.
    if (identify (file.getParentDirectory(), device, inode))
        name = file.getFileName();
    else
        name = file.getFullPathName();
}

bool FileIdentity::operator<(const FileIdentity& other) const noexcept
{
    return std::tie (exists, device, inode, name) < std::tie (other.exists, other.device, other.inode, other.name);
}
