// Directory trees: listing, and the one deleter every removal uses. A link (a junction or
// symbolic link, a reparse point under Windows) is never descended into: it is removed as it
// stands and what it points to is left alone, since it is not the tree's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kor {

struct TDirEntry {
    std::string Name;
    bool Directory = false;
    bool Link = false;    // a junction or symbolic link: never descended into
    bool System = false;  // the system attribute (Windows only)
    std::uint64_t Bytes = 0;  // a file's size; 0 for a directory or a link
};

// The entries of the directory whose names match the mask ("*" any run, "?" one character,
// ASCII case ignored natively; "*.*" every entry), without "." and "..", in the system's order.
std::vector<TDirEntry> ListDirectory(const std::string& dir, const std::string& mask = "*.*");
// True when the path itself is a link, whatever it points to.
bool IsLink(const std::string& path);
// Deletes one file whatever its read-only, hidden or system attributes; a file link is deleted
// as a link, its target's attributes untouched.
bool DeleteAnyFile(const std::string& path);
// The path made absolute and its "." and ".." resolved as the system resolves them (under
// Windows also the trailing dots and blanks it drops); the path itself when it cannot be.
std::string FullPathName(const std::string& path);
// Removes one empty directory, or a directory link itself (never its target).
bool RemoveDirectoryOrLink(const std::string& path);
// Gives a file (or a link, itself) a new name in the same volume; false when anything stands at
// the new name already, which is never replaced.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// What a tree deletion reports and how it treats a file it cannot delete.
struct TTreeDeletion {
    // After the first file of a directory that cannot be deleted, the directory's other files are
    // not tried (the directory stays in any case).
    bool StopAtUndeletableFile = false;
    std::function<void(const std::string& dir)> Entering;
    std::function<void(const std::string& file)> FileNotDeleted;
    // A directory or a directory link, once its removal was tried.
    std::function<void(const std::string& dir, bool removed)> DirectoryDone;
};

// The bytes of every file below the directory, links not followed (0 when it cannot be listed).
std::uint64_t TreeFileBytes(const std::string& dir);

// Deletes the directory with everything in it: each directory's files first, then its
// subdirectories (the last listed first), then the directory. Directories with the system
// attribute are left. Returns the paths that remain, each directory after what stays in it.
std::vector<std::string> DeleteTree(const std::string& dir, const TTreeDeletion& how = {});

}  // namespace kor
