// The Win32 side of the file layer (ANSI APIs: paths are bytes in the ANSI code page).
#include <windows.h>

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileIOInternal.h"
#include "platform/TextConv.h"

namespace kor {

// Closes a handle owned by the handle wrapper; CloseHandle's result is not looked at.
void TFileHandleTraits::Close(Handle handle) { CloseHandle(handle); }

// Maps the mode to access, sharing and disposition and opens with the ANSI call. On failure the
// object is left closed and errorText_ holds the system's message for this attempt.
bool TFile::Open(const std::string& path, TOpenMode mode) {
    Close();
    errorText_.clear();
    // The defaults serve ReadDenyWrite: read access, others may only read, and the file must
    // exist. Read also lets others write, ReadWriteDenyWrite adds write access, Create makes or
    // truncates the file, and CreateNew fails when the name exists.
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
    switch (mode) {
    case TOpenMode::Read: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case TOpenMode::ReadDenyWrite: break;
    case TOpenMode::ReadWriteDenyWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    case TOpenMode::Create:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case TOpenMode::CreateNew:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_NEW;
        break;
    }
    handle_.Reset(CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    // GetLastError is read before any other call can change it, and only Create gets a second
    // attempt.
    if (!handle_ && mode == TOpenMode::Create && GetLastError() == ERROR_ACCESS_DENIED) {
        // Windows refuses to replace a hidden or system file with a normal one; a file that
        // is being replaced anyway loses those attributes first (read-only still refuses).
        DWORD attributes = GetFileAttributesA(path.c_str());
        constexpr DWORD kBlocking = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        // The second attempt happens only for an existing non-directory with hidden or system set,
        // and only when clearing them succeeded; otherwise the handle stays invalid and the open
        // fails below.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (attributes & kBlocking) && SetFileAttributesA(path.c_str(), attributes & ~kBlocking))
            handle_.Reset(
                CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!handle_) {
        errorText_ = LastSystemErrorText();
        return false;
    }
    return true;
}

// Opens the name read-write (createNew demands a new one, otherwise it is made when absent) and
// classifies what stands there. Any result but Opened closes the handle and sets errorText_.
TPlainOpen TFile::OpenPlainFile(const std::string& path, bool createNew) {
    Close();
    errorText_.clear();
    // A link is opened as itself, never what it points to; a directory refuses to open
    // without backup semantics, so what is there is read from its attributes instead.
    handle_.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              createNew ? CREATE_NEW : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Kept before the attribute queries, which may overwrite the thread's last error; it is put
    // back before the message is built.
    const DWORD openError = handle_ ? ERROR_SUCCESS : GetLastError();
    // The name's own attributes too: some systems (Wine) open a link's target whatever the
    // flag says, and show the link only in the attributes of its name.
    const DWORD named = GetFileAttributesA(path.c_str());
    BY_HANDLE_FILE_INFORMATION info{};
    // This is 0 when there is no handle or no information, so the name's attributes alone decide
    // then.
    const DWORD opened = handle_ && GetFileInformationByHandle(handle_.Get(), &info) ? info.dwFileAttributes : 0;
    const DWORD attributes = (named == INVALID_FILE_ATTRIBUTES ? 0 : named) | opened;
    // The checks run in precedence order: a link beats a directory or device, which beats a plain
    // failure, and a file with more than one hard link is refused last. A directory path, for
    // example, fails to open, but its name carries the directory bit, so the result is NotAFile
    // rather than Failed.
    TPlainOpen result = TPlainOpen::Opened;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        result = TPlainOpen::Link;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || (handle_ && GetFileType(handle_.Get()) != FILE_TYPE_DISK))
        result = TPlainOpen::NotAFile;
    else if (!handle_)
        result = TPlainOpen::Failed;
    else if (info.nNumberOfLinks > 1)
        result = TPlainOpen::Shared;
    if (result != TPlainOpen::Opened) {
        Close();
        // Restores the open's own error (ERROR_SUCCESS when the handle had opened), so Failed's
        // text describes CreateFileA and not the later queries.
        SetLastError(openError);
        errorText_ = result == TPlainOpen::Failed   ? LastSystemErrorText()
                     : result == TPlainOpen::Link   ? std::string("The name is a link")
                     : result == TPlainOpen::Shared ? std::string("The file has other names")
                                                    : std::string("The name is not a file");
    }
    return result;
}

// Returns the bytes read, which is 0 both at end of file and on failure; only errorText_ tells the
// two apart.
std::size_t TFile::Read(void* buffer, std::size_t count) {
    DWORD done = 0;
    if (!ReadFile(handle_.Get(), buffer, static_cast<DWORD>(count), &done, nullptr)) {
        errorText_ = LastSystemErrorText();
        return 0;
    }
    return done;
}

// Returns what WriteFile reports as written even on failure, so a short count sends the caller to
// errorText_.
std::size_t TFile::WriteToSystem(const void* buffer, std::size_t count) {
    DWORD done = 0;
    if (!WriteFile(handle_.Get(), buffer, static_cast<DWORD>(count), &done, nullptr)) {
        errorText_ = LastSystemErrorText();
        return done;
    }
    return done;
}

bool TFile::Flush() {
    if (FlushFileBuffers(handle_.Get())) return true;
    errorText_ = LastSystemErrorText();
    return false;
}

bool detail::DeleteNameOnly(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// Moves from onto to, replacing it. On failure the target's attributes are restored, from is
// deleted, and EInOutError is thrown naming the target converted from ANSI to UTF-8.
void detail::MoveOver(const std::string& from, const std::string& to) {
    // A read-only target refuses to be replaced; the attributes are taken off for the move and
    // given to the new file afterwards.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD attributes = GetFileAttributesA(to.c_str());
    bool cleared = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   (attributes & kKept) && SetFileAttributesA(to.c_str(), attributes & ~kKept);
    BOOL moved = MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // Without a replacing move, the target is deleted first and a plain move is tried; the
    // delete's result is not checked, only the move's.
    if (!moved && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
        // The 9x family has no replacing move.
        DeleteFileA(to.c_str());
        moved = MoveFileA(from.c_str(), to.c_str());
    }
    if (!moved) {
        // The message is taken first, before the attribute restore and the delete can change the
        // last error.
        std::string reason = LastSystemErrorText();
        if (cleared) SetFileAttributesA(to.c_str(), attributes);
        DeleteFileA(from.c_str());
        throw EInOutError("Cannot replace \"" + AnsiToUtf8(to) + "\". " + reason);
    }
    // The old target's attributes, read-only, hidden and system included, go to the moved file;
    // nothing is set when no target existed.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(to.c_str(), attributes);
}

// Returns the new position from the file's start, or -1 with errorText_ set; offset may be
// negative with Current or End.
std::int64_t TFile::Seek(std::int64_t offset, TSeekOrigin origin) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    DWORD method = origin == TSeekOrigin::Begin ? FILE_BEGIN : origin == TSeekOrigin::Current ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(handle_.Get(), distance, &result, method)) {
        errorText_ = LastSystemErrorText();
        return -1;
    }
    return result.QuadPart;
}

std::int64_t TFile::Size() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_.Get(), &size)) {
        errorText_ = LastSystemErrorText();
        return -1;
    }
    return size.QuadPart;
}

// The last-write FILETIME packed into 64 bits, in 100-nanosecond units since 1601 UTC, or -1 on
// failure.
std::int64_t TFile::TimeStamp() {
    FILETIME written;
    if (!GetFileTime(handle_.Get(), nullptr, nullptr, &written)) {
        errorText_ = LastSystemErrorText();
        return -1;
    }
    return (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
}

// The high 16 bits are the DOS date and the low 16 the time, read as local time; 0x5A2B6000, for
// example, gives date 0x5A2B and time 0x6000. The value is converted to UTC and set as the
// last-write time only.
bool TFile::SetDosDateTime(std::uint32_t dosDateTime) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime), &local) ||
        !LocalFileTimeToFileTime(&local, &utc) || !SetFileTime(handle_.Get(), nullptr, nullptr, &utc)) {
        errorText_ = LastSystemErrorText();
        return false;
    }
    return true;
}

// Makes dir and every missing parent, returning true only when dir exists as a directory at the
// end.
bool ForceDirectories(const std::string& dir) {
    std::string path = dir;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    // Trailing separators were trimmed only while longer than three characters, so "C:\" keeps its
    // own; "C:\a\b\" becomes "C:\a\b".
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    std::string::size_type slash = path.find_last_of("\\/");
    // Parents come first. Recursion stops at a leading separator or one right after a drive's
    // colon, so "C:\a" never asks for "C:". The parent's result is ignored, since CreateDirectoryA
    // below fails when the parent is missing.
    if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':') ForceDirectories(path.substr(0, slash));
    // ERROR_ALREADY_EXISTS also arises for a file of that name, so DirectoryExists has the last
    // word.
    if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return DirectoryExists(path);
    return false;
}

// Only a read-only file gets a second attempt, with just that attribute cleared.
bool RemoveFile(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    // A member stored read-only has already been given its attributes when its check fails.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileA(path.c_str()) != 0;
}

// Only read-only, hidden, system and archive are passed on, and FILE_ATTRIBUTE_NORMAL is used when
// none is set. For example, 0x21 sets read-only and archive, while 0x10 alone sets normal.
bool SetFileAttributesTo(const std::string& path, std::uint32_t attributes) {
    DWORD settable =
        attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    return SetFileAttributesA(path.c_str(), settable ? settable : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool IsRemovableDrive(char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_REMOVABLE;
}

// The label of the volume at "X:\", empty when the drive cannot be queried.
std::string VolumeLabel(char letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) return {};
    return label;
}

std::string CurrentDirectory() {
    char buffer[MAX_PATH + 1] = {};
    // A result as large as the buffer is the size needed, so a longer directory gives an empty
    // string, as does failure.
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// True for anything with attributes that is not a directory; false when the path cannot be
// queried.
bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace kor
