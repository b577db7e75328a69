// TZipReader: lists the members of a ZIP archive and extracts them into a destination
// directory, with progress, CRC and finished-member events. Reads only: single archives,
// archives behind a self-extractor prefix (through a scan of the local headers), and
// multi-part archives split into numbered files or spanned over removable disks, with the
// ZIP64 extensions (more than 65,535 members, members and archives beyond 4 GiB). Member
// names that would land outside the destination are refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/LogFiles.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Messages.h"

namespace kor {

KOR_DECLARE_ERROR(EBadZipFile, Exception);              // no local header found; damaged ZIP64 record
KOR_DECLARE_ERROR(EIncompleteZip, Exception);           // no end record
KOR_DECLARE_ERROR(EUserCanceled, Exception);            // cancelled, or no next part named
KOR_DECLARE_ERROR(EFatalUnzipError, Exception);         // member data ends early
KOR_DECLARE_ERROR(EBiggerThanUncompressed, Exception);  // output beyond the stored size
KOR_DECLARE_ERROR(EListError, Exception);               // duplicate member key, bad index

enum class TOverwriteMode { Prompt, Always, Never };
enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad };

// One member, from its central record or, during a recovery scan, its local header. Sizes,
// offset and disk are those of the ZIP64 extra field where the record's own field holds
// all ones.
struct TZipHeaderInfo {
    std::uint16_t VersionMadeBy = 20;
    std::uint16_t VersionNeeded = 20;
    std::uint16_t Flags = 0;  // bit 0 encrypted, bit 3 sizes in a data descriptor
    std::uint16_t Method = 8;
    std::uint32_t DosDateTime = 0;  // date in the high word, time in the low word
    std::uint32_t Crc32 = 0xFFFFFFFF;
    std::uint64_t CompressedSize = 0;
    std::uint64_t UncompressedSize = 0;
    std::uint16_t FileNameLength = 0;
    std::uint16_t ExtraLength = 0;
    std::uint16_t CommentLength = 0;
    std::uint32_t DiskNumberStart = 0;
    std::uint16_t InternalAttributes = 1;
    std::uint32_t ExternalAttributes = 32;
    std::uint64_t LocalHeaderOffset = 0;
    std::uint64_t CentralOffset = 0;
    std::string NamePart;  // after the last "\"
    std::string DirPart;   // up to and including the last "\"
    // A UTF-8 name that is no valid UTF-8 or has a character the system's code page lacks:
    // the member is refused, never written under a substitute name (NamePart and DirPart
    // then show it with "?" for what cannot be shown).
    bool NameUnconvertible = false;
    bool Selected = false;
};

// What an extraction does with a member: writes its file, only makes its directory (a member
// without a file name), refuses it (a name leading outside the destination or not writable in
// the system's code page), or fails it as encrypted (no password is ever set).
enum class TMemberFate { File, Directory, Refused, Encrypted };
// recreateDirs as the reader's RecreateDirs: whether the member's directory part is kept.
TMemberFate MemberFate(const TZipHeaderInfo& member, bool recreateDirs);

// The end-of-central-directory record; a field that holds all ones there is taken from the
// ZIP64 end record when the archive has one.
struct TEndCentral {
    std::uint32_t ThisDisk = 0;
    std::uint32_t CentralStartDisk = 0;
    std::uint64_t EntriesThisDisk = 0;
    std::uint64_t TotalEntries = 0;
    std::uint64_t CentralSize = 0;
    std::uint64_t CentralOffset = 0;
    std::uint16_t CommentLength = 0;
};

// The members ordered by (DiskNumberStart, LocalHeaderOffset), the order of their data.
class TSortedZip {
public:
    // Throws EListError "Duplicate Object index" when the key is taken.
    void Add(TZipHeaderInfo info);
    // The member with this key, or null.
    TZipHeaderInfo* Find(std::uint32_t disk, std::uint64_t offset);
    int Count() const { return static_cast<int>(members_.size()); }
    // Throws EListError "Index %d is out of range".
    TZipHeaderInfo& operator[](int index);
    void Clear();

private:
    using TKey = std::pair<std::uint32_t, std::uint64_t>;
    std::map<TKey, TZipHeaderInfo> members_;
    std::vector<TZipHeaderInfo*> byIndex_;  // not owned; rebuilt after a change
    bool indexStale_ = false;
};

class TZipReader {
public:
    TZipReader();
    virtual ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Settings.
    const std::string& ZipName() const { return zipName_; }
    // A name different (ignoring letter case) from the current one discards the member list.
    void SetZipName(const std::string& name);
    const std::string& DestDir() const { return destDir_; }
    void SetDestDir(const std::string& dir);  // a trailing delimiter is dropped
    bool RecreateDirs = false;
    TOverwriteMode OverwriteMode = TOverwriteMode::Prompt;
    std::vector<std::string> FilesList;  // wildcard masks ("*", "?"; "*.*" matches every name)
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
    bool RetainAttributes = true;

    // Events; empty by default.
    std::function<void(TZipReader& sender, int percent)> OnTotalPercentDone;
    std::function<void(TZipReader& sender, std::uint32_t calcCrc, std::uint32_t storedCrc, int fileIndex)> OnBadCRC;
    std::function<void(TZipReader& sender, int fileIndex, const std::string& fileName)> OnEndUnZip;
    std::function<void(TZipReader& sender, bool& overwriteIt, int fileIndex, std::string& fileName)>
        OnPromptForOverwrite;
    std::function<void(TZipReader& sender, TIncompleteZipMode& incompleteMode)> OnInCompleteZip;
    // Unassigned, the reader asks for a disk (spanned, through OnInsertDisk) or names the
    // numbered part (split).
    std::function<void(TZipReader& sender, int nextDisk, std::string& fileName)> OnGetNextDisk;
    // A spanned archive needs its next disk in the drive: true once it is there, false to cancel.
    // The reader shows nothing itself; unassigned, the operation is cancelled.
    std::function<bool(TZipReader& sender, int nextDisk)> OnInsertDisk;
    // A member stored with a method the reader cannot decode; the member fails.
    std::function<void(TZipReader& sender, int fileIndex)> OnUnknownMethod;
    // A member whose name leads outside DestDir or cannot be written in the system's code
    // page; it is not extracted and counts as failed.
    std::function<void(TZipReader& sender, int fileIndex, const std::string& memberName)> OnUnsafeName;

    void ReadDirectory();
    // Extracts what the settings select; returns the number of members it set out to extract
    // less those that failed (CRC, refused name, encrypted).
    int Extract();
    void Cancel() { canceled_ = true; }
    // Test seam: no read from the archive file and no block of compressed input handed to a
    // decoder holds more than this many bytes (0, the default: no limit beyond the usual
    // 16000-byte input blocks), so tests can feed the decoders in small pieces.
    void LimitReadSize(std::size_t bytes) { readLimit_ = bytes; }

    int MemberCount() const { return members_.Count(); }
    const TZipHeaderInfo& Member(int index);
    std::string MemberFileName(int index) { return Member(index).NamePart; }
    std::string MemberPathName(int index) { return Member(index).DirPart; }
    std::uint64_t MemberUncompressedSize(int index) { return Member(index).UncompressedSize; }
    std::uint32_t MemberAttributes(int index) { return Member(index).ExternalAttributes; }
    // Local time of the member; the current time when the stored date is no valid date.
    TLocalTime MemberDateTime(int index);
    const TEndCentral& EndCentral() const { return endCentral_; }

private:
    enum class TMultiMode { None, Spanned, Split };
    class TMemberInput;
    class TMemberOutput;

    void OpenArchive();
    void FitReadBuffer();
    void Clear();
    void LoadDirectory();
    void ReadDirectoryFromOpenFile();
    bool FindEndRecord();
    void ReadZip64EndRecord();
    void ScanLocalHeaders();
    bool ReadCentralRecord(TZipHeaderInfo& info);
    // walkOn: the count may be too low (a 16-bit count of 0xFFFF without a ZIP64 record), so
    // the records that follow it are read too, up to the first that is no central record.
    void ReadCentralDirectory(std::uint64_t count, bool walkOn = false);
    void FetchPart(int partNumber);
    void DefaultGetNextDisk(int nextDisk, std::string& fileName);
    void CheckCanceled(const char* text);
    // Reads count bytes, going on to the next part of a multi-part archive; returns how many.
    std::size_t ReadAcross(void* buffer, std::size_t count);
    void SkipAcross(std::uint64_t count);
    void ExtractMember(int index, TZipHeaderInfo& member, int& result);
    void EnsureDirectory(const std::string& directory);
    void DecodeMember(TZipHeaderInfo& member, TMemberOutput& output);
    bool Matches(const TZipHeaderInfo& member) const;

    std::string zipName_;
    std::string destDir_;
    TSortedZip members_;
    TEndCentral endCentral_;
    TFile file_;
    std::vector<std::uint8_t> readBuffer_;   // buffered reading of file_
    std::vector<std::uint8_t> writeBuffer_;  // gathers small output blocks
    std::size_t bufferPos_ = 0, bufferEnd_ = 0;
    std::int64_t bufferFilePos_ = 0;      // file position of readBuffer_[0]
    std::int64_t endRecordPosition_ = 0;  // where FindEndRecord found the end record
    std::size_t readLimit_ = 0;           // see LimitReadSize
    std::int64_t timeStamp_ = 0;
    bool haveList_ = false;
    int currentDisk_ = 0;
    TMultiMode multiMode_ = TMultiMode::None;
    bool canceled_ = false;
    bool scanned_ = false;
    std::uint64_t bytesWritten_ = 0, totalToWrite_ = 0;
    std::unordered_set<std::string> ensuredDirs_;  // folders made or found during this Extract

    // Buffered reading.
    std::int64_t Position() const { return bufferFilePos_ + static_cast<std::int64_t>(bufferPos_); }
    void SeekTo(std::int64_t position);
    std::size_t ReadBuffered(void* buffer, std::size_t count);
    int ReadByte();
    std::size_t Limited(std::size_t count) const { return readLimit_ ? std::min(count, readLimit_) : count; }
};

// Binds the reader's questions to the reporter: the disk prompt ("Please insert disk N of the
// multi-disk set.", OK goes on) and the "Unknown Compression Method" error, both logged.
void ReportThrough(TZipReader& reader, TReporter& reporter);

}  // namespace kor
