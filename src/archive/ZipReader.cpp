// The ZIP reader: directory, recovery scan, multi-part archives and extraction. The container
// layout follows the ZIP application note; every length read from the archive is checked
// against what the file holds before it is used.
#include "archive/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/FileIO.h"
#include "platform/Messages.h"
#include "archive/ZipDecoders.h"
#include "archive/ZipNames.h"
#include "platform/TextUtil.h"
#include "platform/TextConv.h"
#include "platform/ScopeGuard.h"

namespace kor {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50, kCentralSignature = 0x02014B50, kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50, kZip64LocatorSignature = 0x07064B50;
constexpr std::size_t kEndRecordSize = 22, kCentralRecordSize = 46, kLocalHeaderSize = 30;
constexpr std::size_t kZip64LocatorSize = 20, kZip64EndSize = 56;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr std::uint16_t kAllOnes16 = 0xFFFF;
constexpr std::size_t kEndSearchWindow = 65528, kInputBlock = 16000;
// Physical reads and writes are larger than the logical blocks: a megabyte at a time. A read of
// at least kDirectRead bytes into an empty read buffer goes straight to its destination.
constexpr std::size_t kReadBuffer = 1 << 20, kWriteBuffer = 1 << 20, kDirectRead = 256 << 10;
constexpr std::int64_t kScanCancelInterval = 10240, kExeScanStart = 14000;
constexpr int kLastPart = 65536;     // disk numbers are 16 bits
constexpr int kMaxDiskPrompts = 25;  // a spanned set gives up after this many wrong disks
constexpr std::uint32_t kDirectoryAttribute = 0x10;
const char kOperationCanceled[] = "Операция прервана пользователем.";

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16); }
std::uint64_t Get64(const std::uint8_t* p) { return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32); }

// Out-of-range fields are pulled into range; an in-range value is kept bit for bit.
std::uint32_t ClampDosDateTime(std::uint32_t value) {
    unsigned second = (value & 0x1F) * 2, minute = (value >> 5) & 0x3F, hour = (value >> 11) & 0x1F;
    unsigned day = (value >> 16) & 0x1F, month = (value >> 21) & 0x0F, year = (value >> 25) + 1980;
    bool changed = false;
    auto clamp = [&changed](unsigned& field, bool out, unsigned to) {
        if (out) {
            field = to;
            changed = true;
        }
    };
    clamp(hour, hour > 23, 23);
    clamp(minute, minute > 59, 59);
    clamp(second, second > 59, 58);
    clamp(month, month == 0, 1);
    clamp(month, month > 12, 12);
    clamp(day, day == 0, 1);
    clamp(year, year > 2099, 2099);
    if (!changed) return value;
    std::uint32_t time = (hour << 11) | (minute << 5) | (second / 2);
    std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
    return (date << 16) | time;
}

// The fields a local header and a central record share, in the same order, from "version
// needed" on (offset 4 of a local header, 6 of a central record).
void ReadSharedFields(TZipHeaderInfo& info, const std::uint8_t* p) {
    info.VersionNeeded = Get16(p);
    info.Flags = Get16(p + 2);
    info.Method = Get16(p + 4);
    info.DosDateTime = ClampDosDateTime(Get32(p + 6));
    info.Crc32 = Get32(p + 10);
    info.CompressedSize = Get32(p + 14);
    info.UncompressedSize = Get32(p + 18);
    info.FileNameLength = Get16(p + 22);
    info.ExtraLength = Get16(p + 24);
}

// Takes from the ZIP64 extra field the values whose own fields hold all ones, in the order
// the application note gives (uncompressed size, compressed size, local header offset, disk;
// a local header has the two sizes only). Without such a field the values stay as they are,
// as an old archiver that never wrote one meant them. Returns whether the extra field had
// one, or throws when it is too short for the values it must carry.
bool ApplyZip64Extra(TZipHeaderInfo& info, std::string_view extra, bool central, std::int64_t recordPosition) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        std::uint16_t id = Get16(p + at), length = Get16(p + at + 2);
        if (at + 4 + length > extra.size()) break;  // a damaged extra field: nothing more in it
        if (id != kZip64ExtraId) {
            at += 4 + length;
            continue;
        }
        const std::uint8_t* field = p + at + 4;
        std::size_t left = length;
        auto take = [&](std::size_t width) -> std::uint64_t {
            if (left < width)
                throw EBadZipFile("Damaged ZIP64 extra field in the " +
                                  std::string(central ? "central record" : "local header") + " at offset " +
                                  std::to_string(recordPosition));
            std::uint64_t value = width == 8 ? Get64(field) : Get32(field);
            field += width;
            left -= width;
            return value;
        };
        if (info.UncompressedSize == kAllOnes32) info.UncompressedSize = take(8);
        if (info.CompressedSize == kAllOnes32) info.CompressedSize = take(8);
        if (central && info.LocalHeaderOffset == kAllOnes32) info.LocalHeaderOffset = take(8);
        if (central && info.DiskNumberStart == kAllOnes16) info.DiskNumberStart = static_cast<std::uint32_t>(take(4));
        return true;
    }
    return false;
}

// Names flagged as UTF-8 (general purpose bit 11), or carried as UTF-8 in the Unicode path
// extra field, are converted from UTF-8; all others are OEM text as DOS-era archivers wrote.
void SetMemberName(TZipHeaderInfo& info, const std::string& storedName, std::string_view extra) {
    constexpr std::uint16_t kUtf8Flag = 0x800;
    std::optional<std::string> utf8;
    if (info.Flags & kUtf8Flag)
        utf8 = storedName;
    else
        utf8 = UnicodePathFromExtra(extra, storedName);
    std::string name;
    if (utf8) {
        std::optional<std::string> ansi = Utf8ToAnsiExact(*utf8);
        info.NameUnconvertible = !ansi;
        name = ansi ? *ansi : Utf8ToAnsi(*utf8);
    } else {
        name = ConvertOemToAnsi(storedName);
    }
    std::replace(name.begin(), name.end(), '/', '\\');
    // "./DATA/x" and "DATA//x" are the file DATA\x: recorded in one spelling, the uninstall
    // file's shared-file rule sees one file.
    name = CanonicalName(name);
    std::string::size_type slash = name.rfind('\\');
    info.DirPart = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    info.NamePart = slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// --- TSortedZip -------------------------------------------------------------------------

void TSortedZip::Add(TZipHeaderInfo info) {
    auto [it, inserted] = members_.try_emplace(TKey(info.DiskNumberStart, info.LocalHeaderOffset), std::move(info));
    if (!inserted) throw EListError("Duplicate Object index");
    indexStale_ = true;
}

TZipHeaderInfo* TSortedZip::Find(std::uint32_t disk, std::uint64_t offset) {
    auto it = members_.find(TKey(disk, offset));
    return it == members_.end() ? nullptr : &it->second;
}

TZipHeaderInfo& TSortedZip::operator[](int index) {
    if (index < 0 || index >= Count()) throw EListError("Index " + std::to_string(index) + " is out of range");
    if (indexStale_) {
        byIndex_.clear();
        for (auto& [key, info] : members_) byIndex_.push_back(&info);
        indexStale_ = false;
    }
    return *byIndex_[static_cast<std::size_t>(index)];
}

void TSortedZip::Clear() {
    members_.clear();
    byIndex_.clear();
    indexStale_ = false;
}

// --- Member data in and out -------------------------------------------------------------

// The member's compressed data: blocks of at most 16000 bytes, never more than
// CompressedSize in all, with the cancellation check before each block.
class TZipReader::TMemberInput : public TCompressedInput {
public:
    TMemberInput(TZipReader& reader, std::uint64_t size) : reader_(reader), left_(size) {}
    std::size_t ReadBlock(std::uint8_t* buffer, std::size_t capacity) override {
        return Read(buffer, std::min(capacity, kInputBlock), false);
    }
    // A stored member's next span, read straight to where it is written from: what the read
    // buffer still holds first, then reads of the file itself. The cancellation is checked
    // before it as before a block; the caller checks it between the span's blocks.
    std::size_t ReadSpan(std::uint8_t* buffer, std::size_t capacity) { return Read(buffer, capacity, true); }

private:
    // Up to capacity bytes of what is left, after the cancellation check; only what the read
    // buffer holds when that is asked for and it holds any.
    std::size_t Read(std::uint8_t* buffer, std::size_t capacity, bool bufferedFirst) {
        if (left_ == 0) return 0;
        reader_.CheckCanceled(kOperationCanceled);
        std::size_t wanted = reader_.Limited(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left_)));
        if (bufferedFirst && reader_.bufferPos_ < reader_.bufferEnd_)
            wanted = std::min(wanted, reader_.bufferEnd_ - reader_.bufferPos_);
        std::size_t got = reader_.ReadAcross(buffer, wanted);
        if (got < wanted) throw EFatalUnzipError("Premature end of file reached");
        left_ -= got;
        return got;
    }

    TZipReader& reader_;
    std::uint64_t left_;
};

// The target file: output is cut at UncompressedSize, and each block updates the CRC and the
// progress of the whole extraction. Small blocks are gathered into the reader's write buffer;
// Flush must run before the file is closed, also when the member fails.
class TZipReader::TMemberOutput : public TDecodedOutput {
public:
    TMemberOutput(TZipReader& reader, TFile& file, std::uint64_t size)
        : reader_(reader), file_(file), buffer_(reader.writeBuffer_), left_(size) {}
    void Write(const std::uint8_t* data, std::size_t count) override {
        bool tooBig = count > left_;
        if (tooBig) count = left_;
        if (count > 0) {
            if (pending_ + count > kWriteBuffer) Flush();
            if (count >= kWriteBuffer / 2) {
                Flush();  // what is gathered comes first
                file_.WriteAll(std::string_view(reinterpret_cast<const char*>(data), count));
            } else {
                if (buffer_.size() < kWriteBuffer) buffer_.resize(kWriteBuffer);
                std::memcpy(buffer_.data() + pending_, data, count);
                pending_ += count;
            }
            Account(data, count);
        }
        if (tooBig) throw EBiggerThanUncompressed("File is larger than uncompressed size!");
    }
    // Where a stored member's next span is read to: the free part of the write buffer, emptied
    // first when too little of it is free for a read that passes the read buffer by.
    std::uint8_t* Room(std::size_t& size) {
        if (kWriteBuffer - pending_ < kDirectRead) Flush();
        if (buffer_.size() < kWriteBuffer) buffer_.resize(kWriteBuffer);
        size = kWriteBuffer - pending_;
        return buffer_.data() + pending_;
    }
    // Takes count bytes that were read to Room() as Write takes a block, without a copy.
    void Commit(std::size_t count) {
        bool tooBig = count > left_;
        if (tooBig) count = left_;
        if (count > 0) {
            const std::uint8_t* data = buffer_.data() + pending_;
            pending_ += count;
            Account(data, count);
        }
        if (tooBig) throw EBiggerThanUncompressed("File is larger than uncompressed size!");
    }
    void Flush() {
        std::size_t pending = pending_;
        pending_ = 0;
        if (pending > 0) file_.WriteAll(std::string_view(reinterpret_cast<const char*>(buffer_.data()), pending));
    }
    std::uint32_t Crc() const { return static_cast<std::uint32_t>(crc_); }

private:
    // The CRC and the progress of a block taken.
    void Account(const std::uint8_t* data, std::size_t count) {
        crc_ = crc32(crc_, data, static_cast<uInt>(count));
        left_ -= count;
        reader_.bytesWritten_ += count;
        if (reader_.OnTotalPercentDone) {
            int percent = 0;
            if (reader_.totalToWrite_ > 0)
                percent = static_cast<int>(std::min<double>(
                    100, std::round(static_cast<double>(reader_.bytesWritten_) * 100 / reader_.totalToWrite_)));
            reader_.OnTotalPercentDone(reader_, percent);
        }
    }

    TZipReader& reader_;
    TFile& file_;
    std::vector<std::uint8_t>& buffer_;
    std::size_t pending_ = 0;
    std::uint64_t left_;
    uLong crc_ = crc32(0, nullptr, 0);
};

// --- Settings and state -----------------------------------------------------------------

TZipReader::TZipReader() = default;

TZipReader::~TZipReader() = default;

void TZipReader::SetZipName(const std::string& name) {
    if (SameNameAsciiCase(name, zipName_)) return;
    file_.Close();
    members_.Clear();
    endCentral_ = {};
    haveList_ = false;
    timeStamp_ = 0;
    multiMode_ = TMultiMode::None;
    currentDisk_ = 0;
    zipName_ = name;
}

void TZipReader::SetDestDir(const std::string& dir) {
    destDir_ = dir;
    if (destDir_.size() > 1 && (destDir_.back() == '\\' || destDir_.back() == PathDelimiter())) destDir_.pop_back();
}

void TZipReader::Clear() {
    file_.Close();
    members_.Clear();
    endCentral_ = {};
    haveList_ = false;
    zipName_.clear();
}

const TZipHeaderInfo& TZipReader::Member(int index) { return members_[index]; }

TLocalTime TZipReader::MemberDateTime(int index) {
    std::uint32_t value = Member(index).DosDateTime;
    TLocalTime time{static_cast<int>(value >> 25) + 1980,
                    static_cast<int>((value >> 21) & 0x0F),
                    static_cast<int>((value >> 16) & 0x1F),
                    static_cast<int>((value >> 11) & 0x1F),
                    static_cast<int>((value >> 5) & 0x3F),
                    static_cast<int>(value & 0x1F) * 2,
                    0};
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = time.Year % 4 == 0 && (time.Year % 100 != 0 || time.Year % 400 == 0);
    bool valid = time.Month >= 1 && time.Month <= 12 && time.Day >= 1 &&
                 time.Day <= kDays[time.Month - 1] + (time.Month == 2 && leap ? 1 : 0) && time.Hour <= 23 &&
                 time.Minute <= 59 && time.Second <= 59;
    return valid ? time : CurrentLocalTime();
}

void TZipReader::CheckCanceled(const char* text) {
    if (canceled_) {
        canceled_ = false;
        throw EUserCanceled(text);
    }
}

// --- Buffered reading -------------------------------------------------------------------

void TZipReader::SeekTo(std::int64_t position) {
    if (position >= bufferFilePos_ && position <= bufferFilePos_ + static_cast<std::int64_t>(bufferEnd_)) {
        bufferPos_ = static_cast<std::size_t>(position - bufferFilePos_);
        return;
    }
    bufferFilePos_ = position;
    bufferPos_ = bufferEnd_ = 0;
}

std::size_t TZipReader::ReadBuffered(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (bufferPos_ == bufferEnd_) {
            bufferFilePos_ += static_cast<std::int64_t>(bufferEnd_);
            bufferPos_ = bufferEnd_ = 0;
            if (bufferFilePos_ < 0 || file_.Seek(bufferFilePos_, TSeekOrigin::Begin) != bufferFilePos_) break;
            if (count - done >= std::min(kDirectRead, readBuffer_.size())) {  // large reads bypass the buffer
                std::size_t n = file_.Read(out + done, Limited(count - done));
                bufferFilePos_ += static_cast<std::int64_t>(n);
                done += n;
                if (n == 0) break;
                continue;
            }
            bufferEnd_ = file_.Read(readBuffer_.data(), Limited(readBuffer_.size()));
            if (bufferEnd_ == 0) break;
        }
        std::size_t n = std::min(count - done, bufferEnd_ - bufferPos_);
        std::memcpy(out + done, readBuffer_.data() + bufferPos_, n);
        bufferPos_ += n;
        done += n;
    }
    return done;
}

int TZipReader::ReadByte() {
    if (bufferPos_ < bufferEnd_) return readBuffer_[bufferPos_++];
    std::uint8_t byte;
    return ReadBuffered(&byte, 1) == 1 ? byte : -1;
}

std::size_t TZipReader::ReadAcross(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = ReadBuffered(out, count);
    while (done < count && multiMode_ != TMultiMode::None && currentDisk_ + 2 <= kLastPart) {
        FetchPart(currentDisk_ + 2);
        done += ReadBuffered(out + done, count - done);
    }
    return done;
}

void TZipReader::SkipAcross(std::uint64_t count) {
    if (multiMode_ == TMultiMode::None) {
        SeekTo(Position() + static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT32_MAX)));
        return;
    }
    std::uint8_t scratch[4096];
    while (count > 0) {
        std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
        if (ReadAcross(scratch, step) != step) return;
        count -= step;
    }
}

// --- Opening and parts ------------------------------------------------------------------

void TZipReader::OpenArchive() {
    if (file_.IsOpen()) return;
    file_ = TFile::OpenOrThrow(zipName_, TOpenMode::ReadDenyWrite);
    bufferFilePos_ = 0;
    bufferPos_ = bufferEnd_ = 0;
    FitReadBuffer();
}

// The read buffer grows to the largest file read, up to a megabyte: small archives (and the
// fuzzer's thousands of readers) never pay for a megabyte each.
void TZipReader::FitReadBuffer() {
    constexpr std::size_t kSmallest = 4096;
    std::int64_t size = file_.Size();
    std::size_t wanted = size <= static_cast<std::int64_t>(kSmallest)
                             ? kSmallest
                             : static_cast<std::size_t>(std::min<std::int64_t>(size, kReadBuffer));
    if (readBuffer_.size() < wanted) readBuffer_.resize(wanted);
}

void TZipReader::DefaultGetNextDisk(int nextDisk, std::string& fileName) {
    if (multiMode_ == TMultiMode::Spanned) {
        if (!OnInsertDisk || !OnInsertDisk(*this, nextDisk)) fileName.clear();
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, ".%3.3d", nextDisk);
    std::string::size_type dot = fileName.rfind('.');
    std::string::size_type slash = fileName.find_last_of("\\/:");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) fileName.erase(dot);
    fileName += number;
}

// Part numbers count from 1; part N holds disk N - 1. A missing part ends the operation: a
// split archive's part either exists or never will, and a spanned set stops asking after a
// number of wrong disks, so no handler can keep the reader asking forever.
void TZipReader::FetchPart(int partNumber) {
    file_.Close();
    bufferFilePos_ = 0;
    bufferPos_ = bufferEnd_ = 0;
    std::string name = zipName_;
    for (int attempt = 1;; ++attempt) {
        if (OnGetNextDisk)
            OnGetNextDisk(*this, partNumber, name);
        else
            DefaultGetNextDisk(partNumber, name);
        if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
        bool rightDisk = true;
        if (multiMode_ == TMultiMode::Spanned) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%3.3d", partNumber);
            std::string label = VolumeLabel(name[0]).substr(0, 11);
            rightDisk = label.size() >= std::strlen(suffix) && label.ends_with(suffix);
        }
        if (rightDisk && FileExists(name)) break;
        if (multiMode_ != TMultiMode::Spanned || attempt >= kMaxDiskPrompts) {
            if (!FileExists(name)) TFile::OpenOrThrow(name, TOpenMode::ReadDenyWrite);  // names the part
            throw EUserCanceled("User canceled loading new disk.");
        }
    }
    file_ = TFile::OpenOrThrow(name, TOpenMode::ReadDenyWrite);
    FitReadBuffer();
    currentDisk_ = partNumber - 1;
    timeStamp_ = file_.TimeStamp();
    zipName_ = name;
}

// --- Reading the directory --------------------------------------------------------------

void TZipReader::ReadDirectory() {
    canceled_ = false;
    const TScopeGuard close([this] { file_.Close(); });
    LoadDirectory();
}

void TZipReader::LoadDirectory() {
    OpenArchive();
    try {
        ReadDirectoryFromOpenFile();
    } catch (...) {
        // A list read halfway must not pass for the archive's list on the next call.
        members_.Clear();
        haveList_ = false;
        throw;
    }
}

bool TZipReader::FindEndRecord() {
    std::int64_t size = file_.Size();
    if (size < static_cast<std::int64_t>(kEndRecordSize)) return false;
    std::size_t window = static_cast<std::size_t>(std::min<std::int64_t>(size, kEndSearchWindow));
    std::vector<std::uint8_t> tail(window);
    SeekTo(size - static_cast<std::int64_t>(window));
    if (ReadBuffered(tail.data(), window) != window) return false;
    for (std::size_t i = window - kEndRecordSize + 1; i-- > 0;) {
        const std::uint8_t* p = tail.data() + i;
        if (p[0] != 'P' || Get32(p) != kEndSignature) continue;
        endCentral_.ThisDisk = Get16(p + 4);
        endCentral_.CentralStartDisk = Get16(p + 6);
        endCentral_.EntriesThisDisk = Get16(p + 8);
        endCentral_.TotalEntries = Get16(p + 10);
        endCentral_.CentralSize = Get32(p + 12);
        endCentral_.CentralOffset = Get32(p + 16);
        endCentral_.CommentLength = Get16(p + 20);
        endRecordPosition_ = size - static_cast<std::int64_t>(window) + static_cast<std::int64_t>(i);
        return true;
    }
    return false;
}

// A field of the end record that holds all ones is taken from the ZIP64 end record, which the
// locator right before the end record points at. Without a locator the fields stand as read;
// a locator that leads nowhere, or a ZIP64 record that cannot be right, is a damaged archive.
// The ZIP64 record is looked for in the file that holds the end record.
void TZipReader::ReadZip64EndRecord() {
    TEndCentral& end = endCentral_;
    bool needed = end.ThisDisk == kAllOnes16 || end.CentralStartDisk == kAllOnes16 ||
                  end.EntriesThisDisk == kAllOnes16 || end.TotalEntries == kAllOnes16 ||
                  end.CentralSize == kAllOnes32 || end.CentralOffset == kAllOnes32;
    if (!needed || endRecordPosition_ < static_cast<std::int64_t>(kZip64LocatorSize)) return;
    std::uint8_t locator[kZip64LocatorSize];
    SeekTo(endRecordPosition_ - static_cast<std::int64_t>(kZip64LocatorSize));
    if (ReadBuffered(locator, sizeof locator) != sizeof locator || Get32(locator) != kZip64LocatorSignature) return;
    std::uint64_t offset = Get64(locator + 8);
    std::uint8_t r[kZip64EndSize];
    std::int64_t last = endRecordPosition_ - static_cast<std::int64_t>(kZip64LocatorSize + kZip64EndSize);
    bool inside = last >= 0 && offset <= static_cast<std::uint64_t>(last);
    if (inside) SeekTo(static_cast<std::int64_t>(offset));
    if (!inside || ReadBuffered(r, sizeof r) != sizeof r || Get32(r) != kZip64EndSignature ||
        Get64(r + 4) < kZip64EndSize - 12)
        throw EBadZipFile("ZIP64 end record not found at offset " + std::to_string(offset) +
                          ", where its locator points");
    if (end.ThisDisk == kAllOnes16) end.ThisDisk = Get32(r + 16);
    if (end.CentralStartDisk == kAllOnes16) end.CentralStartDisk = Get32(r + 20);
    if (end.EntriesThisDisk == kAllOnes16) end.EntriesThisDisk = Get64(r + 24);
    if (end.TotalEntries == kAllOnes16) end.TotalEntries = Get64(r + 32);
    if (end.CentralSize == kAllOnes32) end.CentralSize = Get64(r + 40);
    if (end.CentralOffset == kAllOnes32) end.CentralOffset = Get64(r + 48);
    if (end.ThisDisk >= kLastPart || end.CentralStartDisk >= kLastPart)
        throw EBadZipFile("ZIP64 end record names part " +
                          std::to_string(std::max(end.ThisDisk, end.CentralStartDisk) + 1ull) +
                          " of a set that cannot have so many");
    // Every central record takes 46 bytes at least: a count beyond what the file can hold
    // is damage, not a directory to read (a multi-part directory is bounded by its parts).
    if (end.ThisDisk == 0 && end.TotalEntries > static_cast<std::uint64_t>(file_.Size()) / kCentralRecordSize)
        throw EBadZipFile("ZIP64 end record counts " + std::to_string(end.TotalEntries) +
                          " members, more than the archive can hold");
}

void TZipReader::ReadDirectoryFromOpenFile() {
    std::int64_t stamp = file_.TimeStamp();
    if (haveList_ && stamp == timeStamp_) return;
    timeStamp_ = stamp;
    members_.Clear();
    haveList_ = false;
    scanned_ = false;
    endCentral_ = {};
    currentDisk_ = 0;
    multiMode_ = TMultiMode::None;

    if (FindEndRecord()) {
        ReadZip64EndRecord();
        currentDisk_ = static_cast<int>(endCentral_.ThisDisk);
        if (endCentral_.ThisDisk != 0) {
            bool driveLetter =
                zipName_.size() >= 2 && zipName_[1] == ':' &&
                ((zipName_[0] >= 'A' && zipName_[0] <= 'Z') || (zipName_[0] >= 'a' && zipName_[0] <= 'z'));
            multiMode_ = driveLetter && IsRemovableDrive(zipName_[0]) ? TMultiMode::Spanned : TMultiMode::Split;
        }
        if (endCentral_.TotalEntries != 0) {
            if (multiMode_ != TMultiMode::None && endCentral_.CentralStartDisk != endCentral_.ThisDisk)
                FetchPart(static_cast<int>(endCentral_.CentralStartDisk) + 1);
            SeekTo(static_cast<std::int64_t>(std::min<std::uint64_t>(endCentral_.CentralOffset, INT64_MAX)));
            std::uint8_t signature[4];
            if (ReadBuffered(signature, 4) == 4 && Get32(signature) == kCentralSignature) {
                SeekTo(static_cast<std::int64_t>(endCentral_.CentralOffset));
                // A 16-bit count of 0xFFFF not replaced by a ZIP64 record may stand for more.
                ReadCentralDirectory(endCentral_.TotalEntries, endCentral_.TotalEntries == kAllOnes16);
            } else {
                ScanLocalHeaders();
            }
        }
    } else {
        if (OnInCompleteZip) OnInCompleteZip(*this, IncompleteZipMode);
        if (IncompleteZipMode == TIncompleteZipMode::izAssumeMulti) {
            Clear();
            throw EIncompleteZip("Incomplete Zip File");
        }
        ScanLocalHeaders();
    }
    haveList_ = true;
}

// Builds the list from the local headers, then completes it from whatever central records
// follow them.
void TZipReader::ScanLocalHeaders() {
    std::string::size_type dot = zipName_.rfind('.');
    bool exe = dot != std::string::npos && zipName_.compare(dot, std::string::npos, ".EXE") == 0;
    SeekTo(exe ? kExeScanStart : 0);
    std::uint32_t last4 = 0;
    std::int64_t skipped = 0;
    bool found = false;
    for (int byte; (byte = ReadByte()) >= 0;) {
        last4 = (last4 >> 8) | (static_cast<std::uint32_t>(byte) << 24);
        if (++skipped >= 4 && last4 == kLocalSignature) {
            found = true;
            break;
        }
        if (skipped % kScanCancelInterval == 0) CheckCanceled("User Aborted Operation");
    }
    if (!found) {
        Clear();
        throw EBadZipFile("Not a valid zip file!");
    }

    const std::uint64_t fileSize = static_cast<std::uint64_t>(file_.Size());
    std::uint64_t position = static_cast<std::uint64_t>(Position() - 4);
    std::size_t count = 0;
    while (position < fileSize) {
        std::uint8_t h[kLocalHeaderSize];
        SeekTo(static_cast<std::int64_t>(position));
        if (ReadBuffered(h, sizeof h) != sizeof h || Get32(h) != kLocalSignature) break;
        TZipHeaderInfo info;
        info.VersionMadeBy = 0;
        ReadSharedFields(info, h + 4);
        info.InternalAttributes = 0;
        info.ExternalAttributes = 0;
        info.LocalHeaderOffset = position;
        std::string name(info.FileNameLength, '\0'), extra(info.ExtraLength, '\0');
        if (ReadBuffered(name.data(), name.size()) != name.size()) break;
        if (ReadBuffered(extra.data(), extra.size()) != extra.size()) extra.clear();
        SetMemberName(info, name, extra);
        // A ZIP64 member's data descriptor carries 8-byte sizes.
        bool zip64 = ApplyZip64Extra(info, extra, false, static_cast<std::int64_t>(position));
        std::uint64_t descriptor = (info.Flags & 8) ? (zip64 ? 24 : 16) : 0;
        std::uint64_t headerAndName = kLocalHeaderSize + info.FileNameLength + info.ExtraLength;
        members_.Add(std::move(info));
        ++count;
        const TZipHeaderInfo& added = *members_.Find(0, position);
        // Past the end of the file (also after a wild size) there is no further header.
        if (added.CompressedSize > fileSize) {
            position = fileSize;
            break;
        }
        position += headerAndName + added.CompressedSize + descriptor;
    }
    position = std::min(position, fileSize);
    endCentral_ = {};
    endCentral_.CentralOffset = position;
    endCentral_.TotalEntries = count;
    currentDisk_ = 0;
    scanned_ = true;
    SeekTo(static_cast<std::int64_t>(position));
    ReadCentralDirectory(count);
}

bool TZipReader::ReadCentralRecord(TZipHeaderInfo& info) {
    std::int64_t start = Position();
    std::uint8_t r[kCentralRecordSize];
    // The signature first: what follows the last record (the end record) may end the file.
    if (ReadAcross(r, 4) != 4 || Get32(r) != kCentralSignature) return false;
    if (ReadAcross(r + 4, sizeof r - 4) != sizeof r - 4) return false;
    info.VersionMadeBy = Get16(r + 4);
    ReadSharedFields(info, r + 6);
    info.CommentLength = Get16(r + 32);
    info.DiskNumberStart = Get16(r + 34);
    info.InternalAttributes = Get16(r + 36);
    info.ExternalAttributes = Get32(r + 38);
    info.LocalHeaderOffset = Get32(r + 42);
    info.CentralOffset = static_cast<std::uint64_t>(start);
    std::string name(info.FileNameLength, '\0'), extra(info.ExtraLength, '\0');
    if (ReadAcross(name.data(), name.size()) != name.size()) return false;
    extra.resize(ReadAcross(extra.data(), extra.size()));  // what the file holds of it
    ApplyZip64Extra(info, extra, true, start);
    if (info.DiskNumberStart >= kLastPart)
        throw EBadZipFile("Damaged ZIP64 extra field in the central record at offset " + std::to_string(start));
    SetMemberName(info, name, extra);
    // Old DOS archivers mark a directory by its attribute alone, without a trailing slash;
    // taken as a file, it would stand in the way of the members inside it.
    if ((info.ExternalAttributes & kDirectoryAttribute) && info.UncompressedSize == 0 && !info.NamePart.empty()) {
        info.DirPart += info.NamePart + "\\";
        info.NamePart.clear();
    }
    SkipAcross(info.CommentLength);
    return true;
}

void TZipReader::ReadCentralDirectory(std::uint64_t count, bool walkOn) {
    for (std::uint64_t n = 0; n < count || walkOn; ++n) {
        std::int64_t start = Position();
        int disk = currentDisk_;
        TZipHeaderInfo info;
        if (!ReadCentralRecord(info)) {
            if (scanned_ || n >= count) return;
            if (currentDisk_ == disk) SeekTo(start);
            info = TZipHeaderInfo{};  // key (0, 0): normally a duplicate of the first member
        }
        if (scanned_) {
            // Completes the member found by the scan; the local header's position stays.
            if (TZipHeaderInfo* member = members_.Find(info.DiskNumberStart, info.LocalHeaderOffset)) *member = info;
            continue;
        }
        members_.Add(std::move(info));
    }
}

// --- Extracting -------------------------------------------------------------------------

bool TZipReader::Matches(const TZipHeaderInfo& member) const {
    std::string name = LowerAscii(member.DirPart + member.NamePart);
    for (const std::string& mask : FilesList)
        if (MatchesMask(name, LowerAscii(mask))) return true;
    return false;
}

// Creates the directory with its parents unless it exists; an empty name is the current one.
void TZipReader::EnsureDirectory(const std::string& directory) {
    if (directory.empty() || DirectoryExists(SystemPath(directory))) return;
    if (!ForceDirectories(SystemPath(directory)))
        throw EFCreateError("Cannot create directory \"" + AnsiToUtf8(directory) + "\". " + LastSystemErrorText());
}

TMemberFate MemberFate(const TZipHeaderInfo& member, bool recreateDirs) {
    const std::string relativeDir = recreateDirs ? StripRoot(member.DirPart) : std::string();
    if (member.NameUnconvertible || !IsSafeRelativeName(relativeDir + member.NamePart)) return TMemberFate::Refused;
    if (member.NamePart.empty()) return TMemberFate::Directory;
    return member.Flags & 1 ? TMemberFate::Encrypted : TMemberFate::File;
}

int TZipReader::Extract() {
    canceled_ = false;
    int result = 0;
    try {
        LoadDirectory();
        EnsureDirectory(destDir_);
        totalToWrite_ = 0;
        for (int i = 0; i < members_.Count(); ++i) {
            TZipHeaderInfo& member = members_[i];
            member.Selected = DoAll;
            if ((!member.NamePart.empty() || RecreateDirs) && Matches(member)) member.Selected = true;
            if (member.Selected) {
                totalToWrite_ += member.UncompressedSize;
                ++result;
            }
        }
        bytesWritten_ = 0;
        ensuredDirs_.clear();
        for (int i = 0; i < members_.Count(); ++i) {
            TZipHeaderInfo& member = members_[i];
            if (member.Selected) ExtractMember(i, member, result);  // DoAll selected every one
        }
    } catch (...) {
        file_.Close();
        throw;
    }
    file_.Close();
    return result;
}

void TZipReader::ExtractMember(int index, TZipHeaderInfo& member, int& result) {
    std::string relativeDir = RecreateDirs ? StripRoot(member.DirPart) : std::string();
    const TMemberFate fate = MemberFate(member, RecreateDirs);
    if (fate == TMemberFate::Refused) {
        std::string name = member.DirPart + member.NamePart;
        if (member.NameUnconvertible)
            Log(" refused member " + std::to_string(index) + " " + name +
                ": its name cannot be written in this system's code page");
        else
            Log(" refused member " + name + ": its name leads outside " + destDir_);
        if (OnUnsafeName) OnUnsafeName(*this, index, name);
        --result;
        return;
    }

    if (!member.NamePart.empty()) {
        if (multiMode_ != TMultiMode::None && currentDisk_ != static_cast<int>(member.DiskNumberStart))
            FetchPart(static_cast<int>(member.DiskNumberStart) + 1);
        SeekTo(static_cast<std::int64_t>(std::min<std::uint64_t>(member.LocalHeaderOffset, INT64_MAX)));
        std::uint8_t h[kLocalHeaderSize];
        // The signature is not checked, on purpose: the central record vouches for the member.
        if (ReadAcross(h, sizeof h) != sizeof h) throw EFatalUnzipError("Premature end of file reached");
        SkipAcross(static_cast<std::uint64_t>(Get16(h + 26)) + Get16(h + 28));
    }

    std::string directory = destDir_.empty() ? relativeDir : destDir_ + "\\" + relativeDir;
    // Members of one folder are often far apart in an archive: each folder is checked once per
    // extraction, not once per member (a check costs a path lookup, dear under Wine).
    if (ensuredDirs_.insert(directory).second) EnsureDirectory(directory);
    if (member.NamePart.empty()) return;

    std::string target = SystemPath(directory + member.NamePart);
    if (fate == TMemberFate::Encrypted) {
        --result;
        return;
    }
    if (OverwriteMode != TOverwriteMode::Always && FileExists(target)) {
        bool overwrite = false;
        if (OverwriteMode == TOverwriteMode::Prompt && OnPromptForOverwrite)
            OnPromptForOverwrite(*this, overwrite, index, target);
        if (!overwrite) return;
    }

    TFile file;
    if (!file.Open(target, TOpenMode::Create)) {
        EnsureDirectory(directory);  // removed since it was checked: made again, as before
        file = TFile::OpenOrThrow(target, TOpenMode::Create);
    }
    TMemberOutput output(*this, file, member.UncompressedSize);
    bool completed = true;
    try {
        TMemberInput input(*this, member.CompressedSize);
        switch (member.Method) {
        case 0:
            // Straight from the archive into the write buffer, without a copy between. The span
            // is taken in blocks of the input's size: a cancellation lands as it does elsewhere.
            for (;;) {
                std::size_t room = 0;
                std::uint8_t* at = output.Room(room);
                const std::size_t n = input.ReadSpan(at, room);
                if (n == 0) break;
                for (std::size_t done = 0; done < n;) {
                    if (done > 0) CheckCanceled(kOperationCanceled);
                    const std::size_t block = std::min(kInputBlock, n - done);
                    output.Commit(block);
                    done += block;
                }
            }
            break;
        case 1: Unshrink(input, output); break;
        case 2:
        case 3:
        case 4:
        case 5: Unreduce(input, output, member.Method - 1, member.UncompressedSize); break;
        case 6: Explode(input, output, member.Flags, member.UncompressedSize); break;
        case 8: Inflate(input, output, member.UncompressedSize); break;
        default:
            if (OnUnknownMethod) OnUnknownMethod(*this, index);
            completed = false;
            break;
        }
        output.Flush();
    } catch (const EBiggerThanUncompressed&) {
        output.Flush();  // the output stays cut at the stored size; the CRC check decides
    } catch (...) {
        // The member ends the extraction; what was decoded stays in the partial file.
        try {
            output.Flush();
        } catch (...) {
        }
        throw;
    }
    if (completed) file.SetDosDateTime(member.DosDateTime);
    file.Close();
    if (completed && RetainAttributes) SetFileAttributesTo(target, member.ExternalAttributes);

    if (output.Crc() != member.Crc32) {
        if (OnBadCRC) OnBadCRC(*this, output.Crc(), member.Crc32, index);
        RemoveFile(target);
        --result;
    } else if (OnEndUnZip) {
        OnEndUnZip(*this, index, target);
    }
}

void ReportThrough(TZipReader& reader, TReporter& reporter) {
    reader.OnInsertDisk = [&reporter](TZipReader&, int nextDisk) {
        const std::string text = "Please insert disk " + std::to_string(nextDisk) + " of the multi-disk set.";
        return reporter.Plain(text, "", kMbOkCancel | kMbIconQuestion, question::kInsertDisk) == kIdOk;
    };
    reader.OnUnknownMethod = [&reporter](TZipReader&, int) {
        reporter.Plain("Unknown Compression Method", "Zip Error", kMbIconError);
    };
}

}  // namespace kor
