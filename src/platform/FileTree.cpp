// The tree walk of the deleter; the system calls are in FileTree_win32.cpp / FileTree_posix.cpp.
#include "platform/FileTree.h"

#include "platform/FileIO.h"

namespace kor {
namespace {

// Removes dir's contents and then dir itself, appending each path left to remaining after what
// stays below it. Entering fires even for a link, which is then only removed.
void DeleteInto(const std::string& dir, const TTreeDeletion& how, std::vector<std::string>& remaining) {
    if (how.Entering) how.Entering(dir);
    // A link given as the directory itself is removed as it stands, like one met inside.
    if (!IsLink(dir)) {
        const std::vector<TDirEntry> entries = ListDirectory(dir);
        bool stopped = false;
        for (const TDirEntry& entry : entries) {
            if (entry.Directory) continue;
            const std::string path = dir + PathDelimiter() + entry.Name;
            // Once stopped, later files are neither tried nor reported, but are still listed as
            // remaining.
            if (!stopped && DeleteAnyFile(path)) continue;
            remaining.push_back(path);
            if (!stopped && how.FileNotDeleted) how.FileNotDeleted(path);
            stopped = stopped || how.StopAtUndeletableFile;
        }
        // Subdirectories go in reverse listed order. One with the system attribute is kept without
        // being entered or reported, and a link is removed as itself.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->Directory) continue;
            const std::string path = dir + PathDelimiter() + it->Name;
            if (it->Link) {
                const bool removed = RemoveDirectoryOrLink(path);
                if (!removed) remaining.push_back(path);
                if (how.DirectoryDone) how.DirectoryDone(path, removed);
            } else if (it->System) {
                remaining.push_back(path);
            } else {
                DeleteInto(path, how, remaining);
            }
        }
    }
    // This fails whenever anything above stayed inside dir.
    const bool removed = RemoveDirectoryOrLink(dir);
    if (!removed) remaining.push_back(dir);
    if (how.DirectoryDone) how.DirectoryDone(dir, removed);
}

}  // namespace

// Links are skipped, and a directory that cannot be listed adds 0.
std::uint64_t TreeFileBytes(const std::string& dir) {
    std::uint64_t bytes = 0;
    for (const TDirEntry& entry : ListDirectory(dir)) {
        if (entry.Link) continue;
        bytes += entry.Directory ? TreeFileBytes(dir + PathDelimiter() + entry.Name) : entry.Bytes;
    }
    return bytes;
}

std::vector<std::string> DeleteTree(const std::string& dir, const TTreeDeletion& how) {
    std::vector<std::string> remaining;
    // An empty path does nothing and fires no callback.
    if (!dir.empty()) DeleteInto(dir, how, remaining);
    return remaining;
}

}  // namespace kor
