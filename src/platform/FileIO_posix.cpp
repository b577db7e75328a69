// The POSIX side of the file layer. "Deny write" is emulated with an exclusive advisory
// lock, which is what the log's retry logic needs to see on a native build.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileIOInternal.h"

namespace kor {

void TFileHandleTraits::Close(Handle handle) { ::close(handle); }

bool TFile::Open(const std::string& path, TOpenMode mode) {
    // Drops any handle and error text left from an earlier use of this object.
    Close();
    errorText_.clear();
    int flags = O_RDONLY;
    bool lock = false;
    // Both read modes open read-only without a lock; only the writing modes take the exclusive
    // lock.
    switch (mode) {
    case TOpenMode::Read: break;
    case TOpenMode::ReadDenyWrite: break;
    case TOpenMode::ReadWriteDenyWrite:
        flags = O_RDWR;
        lock = true;
        break;
    case TOpenMode::Create:
        flags = O_RDWR | O_CREAT | O_TRUNC;
        lock = true;
        break;
    case TOpenMode::CreateNew:
        flags = O_RDWR | O_CREAT | O_EXCL;
        lock = true;
        break;
    }
    // The mode 0644 matters only where O_CREAT creates the file; O_CLOEXEC keeps the descriptor
    // out of programs started by exec.
    handle_.Reset(::open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!handle_) {
        errorText_ = LastSystemErrorText();
        return false;
    }
    struct stat st {};
    // A read-only open succeeds on a directory, so its type is checked afterwards; errno is set to
    // EISDIR so the text reads as the system's own.
    if (mode != TOpenMode::Create && fstat(handle_.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        errorText_ = LastSystemErrorText();
        Close();
        return false;
    }
    // LOCK_NB makes a file already locked by another holder fail at once instead of waiting; flock
    // locks only stop other flock users.
    if (lock && flock(handle_.Get(), LOCK_EX | LOCK_NB) != 0) {
        errorText_ = LastSystemErrorText();
        Close();
        return false;
    }
    return true;
}

TPlainOpen TFile::OpenPlainFile(const std::string& path, bool createNew) {
    Close();
    errorText_.clear();
    // O_NOFOLLOW makes a link at the name fail instead of being followed, O_NONBLOCK keeps opening
    // a pipe from waiting for its other end, and O_EXCL with createNew fails on any existing name.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (createNew ? O_EXCL : 0);
    handle_.Reset(::open(path.c_str(), flags, 0644));
    // Saved because lstat below may overwrite errno.
    const int openError = errno;
    struct stat st {};
    if (!handle_) {
        errno = openError;
        errorText_ = LastSystemErrorText();
        // lstat tells a link or non-file apart from other refusals; with createNew an existing
        // name of any kind is simply Failed.
        if (lstat(path.c_str(), &st) == 0 && !createNew) {
            if (S_ISLNK(st.st_mode)) return TPlainOpen::Link;
            if (!S_ISREG(st.st_mode)) return TPlainOpen::NotAFile;
        }
        // ELOOP is what O_NOFOLLOW reports for a link when lstat could not classify the name.
        return openError == ELOOP ? TPlainOpen::Link : TPlainOpen::Failed;
    }
    if (fstat(handle_.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        errorText_ = "The name is not a file";
        return TPlainOpen::NotAFile;
    }
    // More than one link count means other names share this data, and writing would change them
    // too.
    if (st.st_nlink > 1) {
        Close();
        errorText_ = "The file has other names";
        return TPlainOpen::Shared;
    }
    if (flock(handle_.Get(), LOCK_EX | LOCK_NB) != 0) {
        errorText_ = LastSystemErrorText();
        Close();
        return TPlainOpen::Failed;
    }
    return TPlainOpen::Opened;
}

std::size_t TFile::Read(void* buffer, std::size_t count) {
    for (;;) {
        // EINTR retries the read; an error sets ErrorText and returns 0 like the end of the file,
        // so callers tell them apart by ErrorText.
        ssize_t n = ::read(handle_.Get(), buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        errorText_ = LastSystemErrorText();
        return 0;
    }
}

std::size_t TFile::WriteToSystem(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop continues from done until all are
    // written or an error stops it, returning what was stored.
    while (done < count) {
        ssize_t n = ::write(handle_.Get(), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            errorText_ = LastSystemErrorText();
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool TFile::Flush() {
    if (::fsync(handle_.Get()) == 0) return true;
    errorText_ = LastSystemErrorText();
    return false;
}

bool detail::DeleteNameOnly(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// The target's mode is taken before rename replaces the name; on failure the source is unlinked so
// no file beside the target remains.
void detail::MoveOver(const std::string& from, const std::string& to) {
    struct stat st {};
    bool existed = ::stat(to.c_str(), &st) == 0;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        std::string reason = LastSystemErrorText();
        ::unlink(from.c_str());
        throw EInOutError("Cannot replace \"" + to + "\". " + reason);
    }
    // The new file keeps the old one's permissions (its read-only bit among them).
    if (existed) ::chmod(to.c_str(), st.st_mode & 07777);
}

std::int64_t TFile::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::Begin ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(handle_.Get(), static_cast<off_t>(offset), whence);
    if (result < 0) errorText_ = LastSystemErrorText();
    return result;
}

std::int64_t TFile::Size() {
    struct stat st {};
    if (fstat(handle_.Get(), &st) != 0) {
        errorText_ = LastSystemErrorText();
        return -1;
    }
    return st.st_size;
}

std::int64_t TFile::TimeStamp() {
    struct stat st {};
    if (fstat(handle_.Get(), &st) != 0) {
        errorText_ = LastSystemErrorText();
        return -1;
    }
    // Nanoseconds since the epoch, used only for equality.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool TFile::SetDosDateTime(std::uint32_t dosDateTime) {
    std::tm local{};
    // DOS fields: years since 1980 in bits 25-31, month 1-12, day, hours, minutes, seconds halved
    // in bits 0-4; tm_year counts from 1900, hence +80, and tm_mon from 0, hence -1. A seconds
    // field of 29 gives 58.
    local.tm_year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((dosDateTime >> 21) & 0x0F) - 1;
    local.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
    local.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
    local.tm_min = static_cast<int>((dosDateTime >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(dosDateTime & 0x1F) * 2;
    // -1 lets mktime decide daylight saving for the local time.
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    // UTIME_OMIT leaves the access time unchanged; only the modification time is set.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    if (futimens(handle_.Get(), times) != 0) {
        errorText_ = LastSystemErrorText();
        return false;
    }
    return true;
}

// The parent is created first by recursion, its result ignored; mkdir then reports. slash > 0
// stops before the root of "/x".
bool ForceDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    std::string::size_type slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) ForceDirectories(dir.substr(0, slash));
    // EEXIST covers a directory made elsewhere between the check and mkdir; the final check still
    // confirms it is a directory.
    if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return DirectoryExists(dir);
    return false;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool SetFileAttributesTo(const std::string& path, std::uint32_t attributes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Only bit 1, read-only, is honoured: setting it clears every write bit, clearing it restores
    // only the owner's.
    mode = (attributes & 1) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0;
}

bool IsRemovableDrive(char) { return false; }

std::string VolumeLabel(char) { return {}; }

std::string CurrentDirectory() {
    char buffer[4096];
    // Empty when getcwd fails, including a path longer than the 4096-byte buffer.
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, and anything existing that is not a directory counts as a file.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kor
