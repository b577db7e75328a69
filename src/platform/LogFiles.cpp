// The append-only log: one open-append-close per line, with a retry while another writer
// holds the file; during a burst, the same open kept between lines, let go now and then.
#include "platform/LogFiles.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/RandomName.h"
#include "platform/TextConv.h"
#include "platform/ScopeGuard.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#include <ctime>
#endif

namespace kor {

std::unique_ptr<TLogFile> AppLog;

void Log(std::string_view text) noexcept {
    if (!AppLog) return;
    try {
        AppLog->Write(text);
    } catch (...) {
        // Counted by Write and said by the next line that reaches the file.
    }
}

namespace {

// Appends the number left-padded with "0" to the width; a longer number stays whole.
void AppendZeroFilled(std::string& out, long value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < static_cast<int>(sizeof digits));
    for (int pad = count; pad < width; ++pad) out += '0';
    while (count > 0) out += digits[--count];
}

// A message of several lines as one line of the log, so that every line of the file starts
// with its stamp: each run of line breaks (CR LF, LF, CR), with the blanks around it, becomes
// one space, and none is left at the end.
std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineBreak = text.find_first_of("\r\n", at);
        line.append(text.substr(at, lineBreak - at));
        if (lineBreak == std::string_view::npos) break;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        at = text.find_first_not_of("\r\n ", lineBreak);
        if (at == std::string_view::npos) break;
        line += ' ';
    }
    return line;
}

}  // namespace

TLocalTime CurrentLocalTime() {
#ifdef _WIN32
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
#else
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
#endif
}

std::string FormatTimeStamp(const TLocalTime& time) {
    // The time of day in units of 1/10000 s, split into fields as the log format defines.
    // Written digit by digit: every log line carries one, thousands of them in a row.
    long t = ((time.Hour * 60L + time.Minute) * 60L + time.Second) * 10000L + time.Millisecond * 10L;
    std::string text;
    text.reserve(24);
    AppendZeroFilled(text, time.Day, 2);
    text += '.';
    AppendZeroFilled(text, time.Month, 2);
    text += '.';
    AppendZeroFilled(text, time.Year, 4);
    text += ' ';
    AppendZeroFilled(text, t / 36000000, 2);
    text += ':';
    AppendZeroFilled(text, (t % 36000000) / 600000, 2);
    text += ':';
    AppendZeroFilled(text, (t % 600000) / 10000, 2);
    text += '.';
    AppendZeroFilled(text, t % 10000, 4);
    return text;
}

TLogFile::TLogFile(void* /*owner*/) {}

TLogFile::~TLogFile() {
    {
        std::lock_guard<std::mutex> lock(writeLock_);
        burstDepth_ = 0;
        ++burstGeneration_;
    }
    burstChanged_.notify_all();
    if (idleCloser_.joinable()) idleCloser_.join();
}

void TLogFile::SetFileName(const std::string& name) {
    std::lock_guard<std::mutex> lock(writeLock_);
    if (name != fileName_) {
        headerPending_ = true;
        kept_.Close();
    }
    fileName_ = name;
}

void TLogFile::SetHeader(const std::string& header) {
    header_ = header;
    headerPending_ = true;
}

std::string TLogFile::TimeStamp() const { return FormatTimeStamp(CurrentLocalTime()); }

std::string TLogFile::HeaderLine() const {
    if (FormatHeader) return header_ + "-----------[" + TimeStamp() + "]";
    return header_;
}

std::string TLogFile::FormatLine(std::string_view text) const {
    // Most lines hold no break: they are taken as they are, without a copy.
    std::string joined;
    if (text.find_first_of("\r\n") != std::string_view::npos) text = joined = OneLine(text);
    if (!FormatString) return std::string(text);
    std::string stamp = TimeStamp();
    std::string line;
    line.reserve(stamp.size() + text.size() + 5);  // room for the caller's CR LF too
    line += '[';
    line += stamp;
    line += "]:";
    line += text;
    return line;
}

TFile TLogFile::OpenStream() {
    std::string lastError;
    const int attempts = lostLines_ > 0 ? 1 : Timings.OpenAttempts;
    for (int failures = 0;;) {
        TFile file;
        const TPlainOpen found = file.OpenPlainFile(fileName_, false);
        if (found == TPlainOpen::Link || found == TPlainOpen::Shared || found == TPlainOpen::NotAFile)
            return OpenInsteadOf(found);
        if (found == TPlainOpen::Opened && file.Seek(0, TSeekOrigin::End) >= 0) return file;
        lastError = file.ErrorText();
        if (++failures >= attempts) break;
        std::this_thread::sleep_for(Timings.OpenPause);
    }
    throw EFOpenError("Cannot open file \"" + AnsiToUtf8(fileName_) + "\". " + lastError);
}

TFile TLogFile::OpenInsteadOf(TPlainOpen found) {
    const std::string refused = fileName_;
    const std::size_t slash = refused.find_last_of(std::string("\\") + PathDelimiter());
    const std::size_t dot = refused.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? refused.substr(0, dot) : refused;
    const std::string extension = hasExtension ? refused.substr(dot) : std::string();
    const std::string why = found == TPlainOpen::Link     ? "is a link"
                            : found == TPlainOpen::Shared ? "has other names (hard links)"
                                                          : "is not a regular file";
    // A name that exists already (prepared by someone else, or taken by chance) is passed over.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = stem + "-" + RandomHex(8) + extension;
        TFile file;
        if (file.OpenPlainFile(name, true) != TPlainOpen::Opened) continue;
        fileName_ = name;
        file.WriteAll(
            FormatLine(" the log \"" + refused + "\" " + why + ": not written through it; the lines go here") + "\r\n");
        return file;
    }
    throw EFOpenError("Cannot open file \"" + AnsiToUtf8(refused) + "\". The name " + why +
                      " and no new file beside it could be made");
}

int TLogFile::LostLines() {
    std::lock_guard<std::mutex> lock(writeLock_);
    return lostLines_;
}

void TLogFile::SetCopy(std::unique_ptr<TLogFile> copy) { copy_ = std::move(copy); }

void TLogFile::Write(std::string_view text) {
    if (copy_) {
        try {
            copy_->Write(text);
        } catch (...) {
            // Counted by the copy; this log's line still goes.
        }
    }
    WriteOwnFile(text);
}

void TLogFile::WriteOwnFile(std::string_view text) {
    // Lines of the UI thread and the installation thread never interleave, and neither waits
    // out the other's retries; other processes are still met by the retry in OpenStream.
    std::unique_lock<std::mutex> lock(writeLock_);
    if (fileName_.empty()) return;
    // The file first, then the text: a line that waited for the file carries the time it was
    // written.
    auto compose = [&] {
        std::string bytes;
        if (headerPending_ && WriteHeader) bytes = HeaderLine() + "\r\n";
        if (lostLines_ > 0)
            bytes += FormatLine(" " + std::to_string(lostLines_) + " line(s) of the log could not be written") + "\r\n";
        bytes += FormatLine(text);
        bytes += "\r\n";
        return bytes;
    };
    TScopeGuard lost([this] { ++lostLines_; });
    if (burstDepth_ == 0) {
        OpenStream().WriteAll(compose());
    } else {
        TFile& kept = KeptFile(lock);
        TScopeGuard reopen([&kept] { kept.Close(); });  // the next line starts afresh, with the retry
        kept.WriteAll(compose());
        reopen.Dismiss();
        lastLine_ = TClock::now();
    }
    lost.Dismiss();
    lostLines_ = 0;
    headerPending_ = false;
}

TFile& TLogFile::KeptFile(std::unique_lock<std::mutex>& lock) {
    TClock::time_point now = TClock::now();
    if (kept_.IsOpen() && now - keptSince_ >= Timings.HoldLimit) {
        kept_.Close();
        releasedUntil_ = now + Timings.ReleaseWindow;
    }
    if (now < releasedUntil_) {
        // The file is free for a while: a writer that denies writing to others, retrying every
        // OpenPause, gets it now. The lock is free meanwhile, the lines wait.
        burstChanged_.wait_until(lock, releasedUntil_, [this] { return TClock::now() >= releasedUntil_; });
        now = TClock::now();
    }
    if (!kept_.IsOpen()) {
        kept_ = OpenStream();
        keptSince_ = lastLine_ = now;
        burstChanged_.notify_all();  // the idle closer starts watching
    }
    return kept_;
}

bool TLogFile::HoldsFile() {
    std::lock_guard<std::mutex> lock(writeLock_);
    return kept_.IsOpen();
}

bool TLogFile::BeginBurst() {
    std::lock_guard<std::mutex> lock(writeLock_);
    if (burstDepth_++ > 0) return true;
    releasedUntil_ = {};
    try {
        idleCloser_ = std::thread([this, generation = burstGeneration_] { CloseIdleHandles(generation); });
    } catch (const std::system_error&) {
        // No burst then: a kept handle nobody lets go would shut other writers out, and the
        // step that wanted the burst must not stop for the log's sake.
        --burstDepth_;
        return false;
    }
    return true;
}

void TLogFile::EndBurst() {
    std::thread closer;
    {
        std::lock_guard<std::mutex> lock(writeLock_);
        if (burstDepth_ == 0 || --burstDepth_ > 0) return;
        ++burstGeneration_;
        kept_.Close();
        closer = std::move(idleCloser_);
    }
    burstChanged_.notify_all();
    if (closer.joinable()) closer.join();
}

// Lets go of the file when no line came for a while: the burst's writer may be waiting for
// a person (a message box, the Cancel question) and must not keep other writers out then.
void TLogFile::CloseIdleHandles(unsigned generation) {
    std::unique_lock<std::mutex> lock(writeLock_);
    while (generation == burstGeneration_) {
        if (!kept_.IsOpen()) {
            burstChanged_.wait(lock);
            continue;
        }
        const TClock::time_point due = lastLine_ + Timings.IdleClose;
        if (TClock::now() >= due) {
            kept_.Close();
            continue;
        }
        burstChanged_.wait_until(lock, due);
    }
}

TLogBurst::TLogBurst(TLogFile* log)
    : log_(log && log->BeginBurst() ? log : nullptr),
      copy_(log && log->copy_ && log->copy_->BeginBurst() ? log->copy_.get() : nullptr) {}

TLogBurst::~TLogBurst() {
    if (copy_) copy_->EndBurst();
    if (log_) log_->EndBurst();
}

}  // namespace kor
