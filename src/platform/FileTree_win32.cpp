// The Win32 side of the tree deleter (ANSI calls: paths are bytes in the ANSI code page).
#include <windows.h>

#include "platform/FileTree.h"
#include "platform/Handles.h"

namespace kor {

std::vector<TDirEntry> ListDirectory(const std::string& dir, const std::string& mask) {
    std::vector<TDirEntry> entries;
    WIN32_FIND_DATAA data;
    // The mask follows a backslash; a missing directory or no match gives an empty list.
    TFindHandle find(FindFirstFileA((dir + "\\" + mask).c_str(), &data));
    if (!find) return entries;
    do {
        const std::string name = data.cFileName;
        // In a do-while, continue still reaches FindNextFileA, so skipping "." and ".." never ends
        // the listing.
        if (name == "." || name == "..") continue;
        const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A directory link carries both bits, so it is Directory and Link at once; DeleteInto
        // checks Link first.
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const std::uint64_t bytes =
            directory || link ? 0 : (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        entries.push_back({name, directory, link, (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0, bytes});
    } while (FindNextFileA(find.Get(), &data));
    return entries;
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Clears read-only, hidden and system before deleting a plain file; a reparse point keeps its
// attributes. The result comes from DeleteFileA alone.
bool DeleteAnyFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & kBlocking))
        SetFileAttributesA(path.c_str(), attributes & ~kBlocking);
    return DeleteFileA(path.c_str()) != 0;
}

std::string FullPathName(const std::string& path) {
    char buffer[MAX_PATH * 2] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // A result that does not fit is the size needed, so an overlong path, like a failure, returns
    // the input unchanged.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

bool RemoveDirectoryOrLink(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

// With flags of zero, an existing name at to makes the move fail, and no copy across volumes is
// allowed.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

}  // namespace kor
