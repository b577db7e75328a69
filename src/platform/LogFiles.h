// The program's append-only log. Every line is opened, appended and closed on its own, so
// everything written so far is on disk whatever happens to the process; a file another
// writer holds is retried for about five seconds. Lines are bytes in the ANSI code page.
// Both the UI thread and the installation thread write it: one line is written at a time.
// During a burst (TLogBurst) lines go through one handle kept open between them instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/FileIO.h"

namespace kor {

// How long a line waits for the file and how a burst shares it with other writers (see
// TLogBurst). A line's open is tried OpenAttempts times, OpenPause apart. A kept handle is let
// go after IdleClose without a line, and after HoldLimit of lines in a row for ReleaseWindow,
// in which lines wait: longer than the pause between a denying writer's tries, and both
// together shorter than its five seconds of them. The program keeps these defaults; tests
// shrink them all alike, so the relations hold and nothing waits for seconds.
struct TLogTimings {
    int OpenAttempts = 51;  // 50 pauses between them
    std::chrono::milliseconds OpenPause{100};
    std::chrono::milliseconds IdleClose{50};
    std::chrono::milliseconds HoldLimit{4000};
    std::chrono::milliseconds ReleaseWindow{150};
};
static_assert(TLogTimings{}.ReleaseWindow > TLogTimings{}.OpenPause &&
              TLogTimings{}.HoldLimit + TLogTimings{}.ReleaseWindow <
                  TLogTimings{}.OpenPause * (TLogTimings{}.OpenAttempts - 1) * 9 / 10);

class TLogFile {
public:
    // The owner is kept for symmetry with components dropped on a form; it is not used.
    explicit TLogFile(void* owner = nullptr);
    virtual ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name);  // a different name makes a header due
    const std::string& Header() const { return header_; }
    void SetHeader(const std::string& header);  // any assignment makes a header due

    bool FormatHeader = true;  // decorate the header line with a time stamp
    bool FormatString = true;  // prefix every line with a time stamp
    bool WriteHeader = true;   // write the header before the first line after a change
    bool HeaderPending() const { return headerPending_; }

    // "dd.mm.yyyy hh:mm:ss.ffff", local time.
    virtual std::string TimeStamp() const;
    virtual std::string HeaderLine() const;
    // The line as written, without its CR LF: a text of several lines joined into one (its
    // line breaks become spaces), after the stamp when FormatString.
    virtual std::string FormatLine(std::string_view text) const;
    // Opens the file at its end (creating it), writers denied; retries 50 times 100 ms apart
    // (Timings), and only once while lines are being lost (a log that cannot be written would
    // otherwise hold up every line by five seconds). The name is fixed and in a folder others may write
    // to: a link there is never written through, nor anything but a regular file; the lines
    // then go to a new file of an unpredictable name beside it (FileName becomes that name),
    // which says first why. Nothing at the refused name is changed or deleted.
    virtual TFile OpenStream();
    // Appends one line; does nothing while FileName is empty. Errors reach the caller, and the
    // line is counted as lost; the next line written says how many were.
    virtual void Write(std::string_view text);
    // Lines lost since the last one written.
    int LostLines();
    // Sends every line to a second log as well (the file an administrator names for a run):
    // created when missing, appended to. A line the copy cannot take is counted there, as its
    // own lost line, and never stops the line of this log. Set before the first line of a
    // burst; null takes the copy away.
    void SetCopy(std::unique_ptr<TLogFile> copy);
    TLogFile* Copy() const { return copy_.get(); }

    // Set before the first line (see TLogTimings).
    TLogTimings Timings;
    // True while a burst holds the file open; for tests.
    bool HoldsFile();

private:
    friend class TLogBurst;
    using TClock = std::chrono::steady_clock;

    // False when no burst could be begun (the lines then go one by one).
    bool BeginBurst();
    void EndBurst();
    // The burst's open handle: opened (with the retry) when none is, after a pause while the
    // file is let go. Called with writeLock_ held through lock.
    TFile& KeptFile(std::unique_lock<std::mutex>& lock);
    void CloseIdleHandles(unsigned generation);
    // A new file of an unpredictable name beside the refused one, opened with a line saying
    // why; throws EFOpenError when none can be made.
    TFile OpenInsteadOf(TPlainOpen found);
    void WriteOwnFile(std::string_view text);

    std::string fileName_;
    std::string header_;
    bool headerPending_ = true;
    int lostLines_ = 0;
    std::mutex writeLock_;  // also guards the burst state below
    std::condition_variable burstChanged_;
    int burstDepth_ = 0;
    unsigned burstGeneration_ = 0;  // a burst's idle closer ends when it changes
    TFile kept_;                    // open only during a burst
    TClock::time_point keptSince_, lastLine_, releasedUntil_;
    std::thread idleCloser_;
    std::unique_ptr<TLogFile> copy_;
};

// While it lives, the log's lines are appended through one handle kept open between them
// instead of an open-append-close each: thousands of lines in a row (one per extracted file)
// then cost a write each. The file is opened as for every line (other writers denied, readers
// welcome) and every line is still handed to the system at once, whole, in one write, so a
// reader sees it and a crash loses nothing written. Another writer (another process's line or
// burst) gets the file when the burst lets it go: after a short pause without lines (a message
// box, the Cancel question) or, in a long run of lines, for a moment every few seconds, within
// that writer's five seconds of retries. Those moments cost a long burst a few per cent of its
// time; a line is never held back in memory. Two writers never append at once: the systems'
// "append" handles do not keep lines whole everywhere (Wine loses some). Bursts nest; a null
// log (no log in this run) makes no burst, nor does a system that cannot start its closer thread.
class TLogBurst {
public:
    explicit TLogBurst(TLogFile* log);
    ~TLogBurst();
    TLogBurst(const TLogBurst&) = delete;
    TLogBurst& operator=(const TLogBurst&) = delete;

private:
    TLogFile* log_;   // not owned; outlives the burst
    TLogFile* copy_;  // the log's copy, in a burst of its own
};

// Formats a local date and time as the log does; hundredths of a microsecond are ignored.
struct TLocalTime {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
std::string FormatTimeStamp(const TLocalTime& time);
TLocalTime CurrentLocalTime();

// The program's single log (created by start-up). Null outside a run, e.g. in unit tests.
extern std::unique_ptr<TLogFile> AppLog;

// Writes one line to AppLog when there is one. Never throws: a log that cannot be written
// must not stop a step midway (between a deletion and the save of the records); the line is
// counted as lost (see TLogFile::Write) and the run goes on.
void Log(std::string_view text) noexcept;

}  // namespace kor
