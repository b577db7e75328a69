// A small file layer with a Win32 and a POSIX side, so the portable core (log, description
// reader, ZIP reader) builds both into setup.exe and natively. Paths are byte strings in the
// system's ANSI code page, passed to the system unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/UniqueHandle.h"

namespace kor {

enum class TOpenMode {
    Read,                // read only; others may read and write
    ReadDenyWrite,       // read only; others may read but not write
    ReadWriteDenyWrite,  // existing file, read and write; others may read but not write
    Create,              // create or truncate, write; others may read but not write
    CreateNew,           // a new file only (fails where any file or link has the name), as Create
};

enum class TSeekOrigin { Begin, Current, End };

// What TFile::OpenPlainFile found at a name.
enum class TPlainOpen {
    Opened,    // a regular file on a disk, opened (or created) at that very name
    Link,      // a symbolic link, junction or other reparse point: not opened, not followed
    Shared,    // a regular file with other names (hard links): not opened, as writing would reach them
    NotAFile,  // a directory, device, pipe or anything else but a regular file: not opened
    Failed,    // the system refused (ErrorText says why): a file held by another writer, a missing folder
};

// The system's handle of an open file: a Win32 HANDLE or a POSIX descriptor.
struct TFileHandleTraits {
#ifdef _WIN32
    using Handle = void*;
    static Handle Invalid() { return reinterpret_cast<void*>(-1); }  // INVALID_HANDLE_VALUE
#else
    using Handle = int;
    static Handle Invalid() { return -1; }
#endif
    static void Close(Handle handle);
};
using TFileHandle = TUniqueHandle<TFileHandleTraits>;

// An open file. Owns its handle; closing happens in the destructor or in Close.
class TFile {
public:
    TFile() = default;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    TFile(TFile&& other) noexcept = default;
    TFile& operator=(TFile&& other) noexcept = default;

    // Opens the file; false (with the system's error text in ErrorText) when it cannot.
    bool Open(const std::string& path, TOpenMode mode);
    // Opens or throws EFOpenError / EFCreateError naming the file.
    static TFile OpenOrThrow(const std::string& path, TOpenMode mode);
    // Opens a file at a fixed name that someone else may have prepared, for reading and
    // writing, others may read but not write: an existing regular file as it is, a missing one
    // created (createNew: only created, an existing name of any kind fails). A link at the
    // name is never followed and nothing but a regular file of that one name is kept open.
    TPlainOpen OpenPlainFile(const std::string& path, bool createNew);

    bool IsOpen() const { return handle_.IsValid(); }
    void Close() { handle_.Reset(); }

    // Bytes actually read; 0 at the end of the file or on an error.
    std::size_t Read(void* buffer, std::size_t count);
    // Bytes actually written.
    std::size_t Write(const void* buffer, std::size_t count);
    // Puts what was written on the disk itself (the system may hold it in its cache otherwise);
    // false when the system cannot.
    bool Flush();
    // Writes everything or throws EWriteError.
    void WriteAll(std::string_view bytes);
    // New position, or -1 when the seek failed.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Size();
    // Last-write time of the open file in the system's own units; only compared for equality.
    std::int64_t TimeStamp();
    // Sets the last-write time from an MS-DOS date (high word) and time (low word) taken as
    // local time. Needs a file opened for writing; false when the system refuses.
    bool SetDosDateTime(std::uint32_t dosDateTime);

    const std::string& ErrorText() const { return errorText_; }

private:
    std::size_t WriteToSystem(const void* buffer, std::size_t count);

    TFileHandle handle_;
    std::string errorText_;
};

// A test's stand-in for a full disk: while the object lives, the file writes of the thread that
// made it store at most `bytes` more bytes in all; a write beyond that stores what still fits
// and fails.
class TScopedWriteLimit {
public:
    explicit TScopedWriteLimit(std::size_t bytes);
    ~TScopedWriteLimit();
    TScopedWriteLimit(const TScopedWriteLimit&) = delete;
    TScopedWriteLimit& operator=(const TScopedWriteLimit&) = delete;

private:
    std::size_t previous_;
    bool hadPrevious_;
};

// True for an existing file that is not a directory.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the directory with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& dir);
// Deletes a file, also one marked read-only; false when it cannot.
bool RemoveFile(const std::string& path);
// Gives a file the stored attributes (read-only, hidden, system, archive; other bits are not
// file attributes and are ignored). The POSIX side honours only read-only. False on failure.
bool SetFileAttributesTo(const std::string& path, std::uint32_t attributes);
// True when the drive of this letter is a removable drive (never on the POSIX side).
bool IsRemovableDrive(char letter);
// The volume label of the drive of this letter; empty when there is none or it is unknown.
std::string VolumeLabel(char letter);
// Gives target this content in one step: the bytes go to a file beside it first (target's
// name with its extension replaced by ".$$$"), which then takes target's place, so target holds
// its old content or its new one, never a part. Read-only, hidden and system attributes of
// target do not stop the replacement and stay on the new file. The 9x family has no replacing
// move: target is deleted and the new file renamed there. Throws EInOutError with the reason
// when it fails; the file beside is gone then and target as it was.
// access->Protect gives the file beside target the protected access list of a record an
// elevated process later trusts (Windows, NT family) while it is still empty and held open
// against other writers, so target never carries another list; the move keeps it. A list the
// system refuses does not stop the save: its reason is left in access->ProtectionError.
struct TSaveAccess {
    bool Protect = false;
    std::string ProtectionError;
};
void ReplaceFileContent(const std::string& target, std::string_view content, TSaveAccess* access = nullptr);
// Whole contents of a file; throws EFOpenError or EReadError when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);
// The process's current directory (ANSI bytes); empty when it cannot be read.
std::string CurrentDirectory();
// Directory with a trailing path delimiter.
std::string IncludeTrailingBackslash(const std::string& dir);
// The platform's path delimiter: '\\' on Windows, '/' natively.
char PathDelimiter();
// A "\"-separated path (as descriptions, uninstall files and archives write them) as this file
// layer takes it: unchanged on Windows, "/"-separated on the POSIX side.
std::string SystemPath(std::string path);

}  // namespace kor
