// The POSIX side of the tree deleter, for the native build of the portable core and its tests.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/TextUtil.h"

namespace kor {

namespace fs = std::filesystem;

std::vector<TDirEntry> ListDirectory(const std::string& dir, const std::string& mask) {
    std::vector<TDirEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!MatchesMask(LowerAscii(name), LowerAscii(mask))) continue;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        const bool link = fs::is_symlink(status);
        const bool directory = link ? fs::is_directory(it->status(statusError)) : fs::is_directory(status);
        std::uint64_t bytes = 0;
        if (!link && !directory) {
            const std::uintmax_t size = it->file_size(statusError);
            if (!statusError) bytes = size;
        }
        entries.push_back({name, directory, link, false, bytes});
    }
    return entries;
}

bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

bool DeleteAnyFile(const std::string& path) { return IsLink(path) ? ::unlink(path.c_str()) == 0 : RemoveFile(path); }

std::string FullPathName(const std::string& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

bool RemoveDirectoryOrLink(const std::string& path) {
    return IsLink(path) ? ::unlink(path.c_str()) == 0 : ::rmdir(path.c_str()) == 0;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    // A hard link at the new name fails when anything is there; the old name then goes.
    return ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
}

}  // namespace kor
