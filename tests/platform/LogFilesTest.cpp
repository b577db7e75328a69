// Tests of the log: time stamp format, line and header layout, append-only writing, the
// retry while another writer holds the file, bursts that keep the file open, a name someone
// else prepared (a link, a directory) and a log that cannot be written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>

#include "TestSupport.h"
#include "platform/LogFiles.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace kor {
namespace {

const std::string kStamp = R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4})";

// The program's timings scaled down by five, the relations between them kept: a second of
// retries instead of five, a burst letting go every 800 ms instead of every 4 s.
constexpr TLogTimings kQuick{51, std::chrono::milliseconds(20), std::chrono::milliseconds(10),
                             std::chrono::milliseconds(800), std::chrono::milliseconds(30)};
static_assert(kQuick.ReleaseWindow > kQuick.OpenPause &&
              kQuick.HoldLimit + kQuick.ReleaseWindow < kQuick.OpenPause * (kQuick.OpenAttempts - 1) * 9 / 10);

TEST(LogTimeStamp, PadsEveryField) {
    struct {
        TLocalTime time;
        const char* text;
    } cases[] = {
        {{2001, 3, 5, 14, 7, 9, 123}, "05.03.2001 14:07:09.1230"},
        {{99, 1, 1, 0, 0, 0, 0}, "01.01.0099 00:00:00.0000"},
        {{2026, 12, 31, 23, 59, 59, 999}, "31.12.2026 23:59:59.9990"},
        {{12345, 10, 10, 10, 10, 10, 10}, "10.10.12345 10:10:10.0100"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTimeStamp(c.time), c.text);
    EXPECT_TRUE(std::regex_match(TLogFile().TimeStamp(), std::regex(kStamp)));
}

TEST(LogWrite, AppendsStampedLinesAndNeverTruncates) {
    test::TScratchDir dir;
    std::string path = dir / "korinst.log";
    test::WriteFile(path, "earlier run\r\n");
    TLogFile log;
    log.WriteHeader = false;
    log.SetFileName(path);
    log.Write("");
    log.Write(" IN procedure INSTALL");
    EXPECT_TRUE(std::regex_match(test::ReadFile(path), std::regex("earlier run\r\n\\[" + kStamp + "\\]:\r\n\\[" +
                                                                  kStamp + "\\]: IN procedure INSTALL\r\n")));
    log.FormatString = false;
    log.Write("plain");
    EXPECT_TRUE(test::ReadFile(path).ends_with("INSTALL\r\nplain\r\n"));
}

// A message of several lines (a question's text) is logged as one line, in the run's log and in
// the administrator's copy: a break inside it would start a line of the file without a stamp.
TEST(LogWrite, AMessageOfSeveralLinesKeepsEveryLineStamped) {
    test::TScratchDir dir;
    const std::string own = dir / "korinst.log", copy = dir / "admin.log";
    TLogFile log;
    log.WriteHeader = false;
    log.SetFileName(own);
    auto admin = std::make_unique<TLogFile>();
    admin->WriteHeader = false;
    admin->SetFileName(copy);
    log.SetCopy(std::move(admin));
    const struct {
        std::string text, logged;
    } cases[] = {
        {" Directory C:\\Demo exists.\r\n Continue?", " Directory C:\\Demo exists. Continue?"},
        {" Installation is not complete.\r\nThe system will be installed uncorrectly.\r\n\r\nAbort installation?",
         " Installation is not complete. The system will be installed uncorrectly. Abort installation?"},
        {" one\ntwo\rthree \n\r four\r\n", " one two three four"},
        {"\r\n", ""},
    };
    for (const auto& c : cases) log.Write(c.text);
    for (const std::string& file : {own, copy}) {
        SCOPED_TRACE(file);
        const std::string text = test::ReadFile(file);
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        ASSERT_EQ(lines.size(), std::size(cases)) << text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(std::regex_match(lines[i], std::regex("\\[" + kStamp + "\\]:[^\r\n]*"))) << lines[i];
            EXPECT_EQ(lines[i].substr(lines[i].find("]:") + 2), cases[i].logged);
        }
    }
}

TEST(LogWrite, WithoutFileNameDoesNothing) {
    TLogFile log;
    EXPECT_NO_THROW(log.Write("nowhere"));
    AppLog.reset();
    EXPECT_NO_THROW(Log("nowhere either"));
}

TEST(LogWrite, CreatesAMissingFileAndReportsAnUnwritableOne) {
    test::TScratchDir dir;
    TLogFile log;
    log.Timings = kQuick;
    log.WriteHeader = false;
    log.FormatString = false;
    log.SetFileName(dir / "new.log");
    log.Write("x");
    EXPECT_EQ(test::ReadFile(dir / "new.log"), "x\r\n");
    log.SetFileName(dir / "missing-dir/new.log");
    EXPECT_THROW(log.Write("x"), EFOpenError);
}

// An administrator's log file gets every line too, in a burst as well, and one it cannot take
// never costs the run's own log a line.
TEST(LogCopy, GetsEveryLineAndNeverStopsTheOwnLog) {
    test::TScratchDir dir;
    const std::string own = dir / "korinst.log", copy = dir / "admin.log";
    test::WriteFile(copy, "the administrator's earlier run\r\n");
    TLogFile log;
    log.FormatString = log.FormatHeader = false;
    log.SetFileName(own);
    auto admin = std::make_unique<TLogFile>();
    admin->FormatString = admin->FormatHeader = false;
    admin->SetFileName(copy);
    log.SetCopy(std::move(admin));
    log.Write("one");
    {
        TLogBurst burst(&log);
        log.Write("two");
        EXPECT_TRUE(log.Copy()->HoldsFile());
    }
    EXPECT_FALSE(log.Copy()->HoldsFile());
    EXPECT_EQ(test::ReadFile(own), "\r\none\r\ntwo\r\n");
    EXPECT_EQ(test::ReadFile(copy), "the administrator's earlier run\r\n\r\none\r\ntwo\r\n");

    log.Copy()->SetFileName(dir / "missing-dir/admin.log");
    EXPECT_NO_THROW(log.Write("three"));
    EXPECT_TRUE(test::ReadFile(own).ends_with("two\r\nthree\r\n"));
    EXPECT_EQ(log.Copy()->LostLines(), 1);
}

TEST(LogHeader, IsWrittenOnceAfterEachChange) {
    test::TScratchDir dir;
    std::string path = dir / "h.log";
    TLogFile log;
    log.FormatString = false;
    log.SetFileName(path);
    log.Write("a");         // pending since construction: empty header, stamped
    log.SetFileName(path);  // the same name: nothing due
    log.Write("b");
    log.SetHeader("H");
    log.Write("c");
    log.FormatHeader = false;
    log.SetHeader("H");  // the same text again still makes it due
    log.Write("d");
    log.SetFileName(dir / "other.log");
    log.SetFileName(path);  // a different name in between: due again
    log.WriteHeader = false;
    log.Write("e");
    EXPECT_TRUE(std::regex_match(test::ReadFile(path),
                                 std::regex("-----------\\[" + kStamp + "\\]\r\na\r\nb\r\nH-----------\\[" + kStamp +
                                            "\\]\r\nc\r\nH\r\nd\r\ne\r\n")));
    EXPECT_TRUE(log.HeaderPending() == false);
}

// The files in dir whose names start with prefix.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// Whatever someone prepared at the log's fixed name stays exactly as it was, and the lines go
// to a new file beside it that says first why.
TEST(LogPreparedName, IsNeverWrittenThroughAndTheLinesGoToANewFile) {
    struct TCase {
        const char* What;
        bool NativeOnly;  // Wine shows no link to a file: links are tested there on setup.exe
        std::function<void(const std::string& log, const std::string& outside)> Prepare;
        const char* Why;
    };
    namespace fs = std::filesystem;
    const TCase cases[] = {
        {"a directory", false, [](const std::string& log, const std::string&) { fs::create_directory(log); },
         "is not a regular file"},
        {"a link to a file", true,
         [](const std::string& log, const std::string& outside) {
             test::WriteFile(outside + "/owned.txt", "owned");
             fs::create_symlink(outside + "/owned.txt", log);
         },
         "is a link"},
        {"a link to nothing", true,
         [](const std::string& log, const std::string& outside) { fs::create_symlink(outside + "/made.txt", log); },
         "is a link"},
        {"a link to a directory", true,
         [](const std::string& log, const std::string& outside) { fs::create_directory_symlink(outside, log); },
         "is a link"},
        {"another name of a file (a hard link)", false,
         [](const std::string& log, const std::string& outside) {
             test::WriteFile(outside + "/owned.txt", "owned");
             fs::create_hard_link(outside + "/owned.txt", log);
         },
         "has other names (hard links)"},
    };
    for (const TCase& c : cases) {
#ifdef _WIN32
        if (c.NativeOnly) continue;
#endif
        SCOPED_TRACE(c.What);
        test::TScratchDir dir, outside;
        const std::string log = dir / "korinst.log";
        c.Prepare(log, outside.Path());
        const auto before = FilesStartingWith(outside.Path(), "");
        TLogFile file;
        file.WriteHeader = false;
        file.FormatString = false;
        file.SetFileName(log);
        EXPECT_NO_THROW(file.Write("first"));
        EXPECT_NO_THROW(file.Write("second"));
        EXPECT_EQ(FilesStartingWith(outside.Path(), ""), before);
        if (fs::exists(outside / "owned.txt")) {
            EXPECT_EQ(test::ReadFile(outside / "owned.txt"), "owned");
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(log))) << "the prepared name is gone";
        const auto diverted = FilesStartingWith(dir.Path(), "korinst-");
        ASSERT_EQ(diverted.size(), 1u);
        EXPECT_TRUE(std::regex_match(diverted[0], std::regex("korinst-[0-9a-f]{16}\\.log")));
        EXPECT_EQ(file.FileName(), dir / diverted[0]);
        EXPECT_EQ(
            test::ReadFile(dir / diverted[0]),
            " the log \"" + log + "\" " + c.Why + ": not written through it; the lines go here\r\nfirst\r\nsecond\r\n");
    }
}

// A line that cannot be written never stops the caller (Log is what the steps call, between a
// deletion and the save of the records); the next line that reaches the file says how many
// were lost, and a log that stays unwritable does not hold every line up by its retries.
TEST(LogFailure, NeverStopsTheCallerAndIsSaidByTheNextLine) {
    test::TScratchDir dir;
    std::unique_ptr<TLogFile> previous = std::move(AppLog);
    AppLog = std::make_unique<TLogFile>();
    AppLog->Timings = kQuick;
    AppLog->WriteHeader = false;
    AppLog->FormatString = false;
    AppLog->SetFileName(dir / "later/korinst.log");
    EXPECT_NO_THROW(Log("missing folder"));  // a full round of retries, then lost
    // While lines are lost, a line tries once and pauses never: with an hour between tries, a
    // line that retried would hold the test up until ctest ends it.
    AppLog->Timings.OpenPause = std::chrono::hours(1);
    EXPECT_NO_THROW(Log("still missing"));
    AppLog->SetFileName(dir / "korinst.log");
    {
        TScopedWriteLimit full(0);  // a full disk
        EXPECT_NO_THROW(Log("disk full"));
        TLogBurst burst(AppLog.get());
        EXPECT_NO_THROW(Log("disk full in a burst"));
    }
    EXPECT_EQ(AppLog->LostLines(), 4);
    Log("written");
    EXPECT_EQ(AppLog->LostLines(), 0);
    EXPECT_EQ(test::ReadFile(dir / "korinst.log"), " 4 line(s) of the log could not be written\r\nwritten\r\n");
    AppLog = std::move(previous);
}

// Holds the log open for writing, as another writer would, for the given time or until told
// to let go.
class THolder {
public:
    THolder(const std::string& path, std::chrono::milliseconds hold) {
        file_ = TFile::OpenOrThrow(path, TOpenMode::ReadWriteDenyWrite);
        thread_ = std::thread([this, hold] {
            std::unique_lock<std::mutex> lock(mutex_);
            letGo_.wait_for(lock, hold, [this] { return told_; });
            file_.Close();
        });
    }
    void LetGo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            told_ = true;
        }
        letGo_.notify_all();
    }
    ~THolder() {
        LetGo();
        thread_.join();
    }

private:
    TFile file_;
    std::mutex mutex_;
    std::condition_variable letGo_;
    bool told_ = false;
    std::thread thread_;
};

TEST(LogRetry, WaitsForAWriterThatLetsGoAndGivesUpOnOneThatDoesNot) {
    test::TScratchDir dir;
    std::string path = dir / "busy.log";
    test::WriteFile(path, "");
    TLogFile log;
    log.Timings = kQuick;
    log.WriteHeader = false;
    log.FormatString = false;
    log.SetFileName(path);
    using Clock = std::chrono::steady_clock;
    const auto retries = kQuick.OpenPause * (kQuick.OpenAttempts - 1);  // 1 s
    {
        THolder holder(path, retries / 5);
        auto start = Clock::now();
        EXPECT_NO_THROW(log.Write("after the other writer"));
        EXPECT_GE(Clock::now() - start, retries / 5 * 7 / 10);
    }
    EXPECT_EQ(test::ReadFile(path), "after the other writer\r\n");
    {
        // A holder that never lets go: the write gives up on its own, after its 50 pauses.
        THolder holder(path, std::chrono::hours(1));
        auto start = Clock::now();
        EXPECT_THROW(log.Write("lost"), EFOpenError);
        EXPECT_GE(Clock::now() - start, retries * 9 / 10);
    }
    EXPECT_EQ(test::ReadFile(path), "after the other writer\r\n");
}

// The UI thread and the installation thread log at the same time: every line arrives whole,
// none is lost, and neither thread fails.
TEST(LogWrite, TwoThreadsWriteWholeLines) {
    test::TScratchDir dir;
    TLogFile log;
    log.WriteHeader = false;
    log.SetFileName(dir / "korinst.log");
    constexpr int kLines = 300;
    auto writer = [&log](char tag) {
        for (int i = 0; i < kLines; ++i)
            log.Write(std::string(" ") + tag + " line " + std::to_string(i) + " " + std::string(40, tag));
    };
    std::thread ui(writer, 'u');
    std::thread engine(writer, 'e');
    ui.join();
    engine.join();

    const std::string text = test::ReadFile(dir / "korinst.log");
    const std::regex line("\\[" + kStamp + "\\]: ([ue]) line (\\d+) (u{40}|e{40})");
    int next[2] = {0, 0};
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::smatch m;
        const std::string one = text.substr(start, end - start);
        ASSERT_TRUE(std::regex_match(one, m, line)) << one;
        const int who = m[1] == "u" ? 0 : 1;
        EXPECT_EQ(m[3].str()[0], m[1].str()[0]) << one;
        EXPECT_EQ(std::stoi(m[2]), next[who]++) << one;  // each thread's lines in order, none lost
    }
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

// Checks that the text is whole lines "[stamp]: <tag> line <n> <tag x 40>", each writer's
// numbers counting up from 0 without a gap; returns the count per tag. (No regex: a burst
// writes tens of thousands of lines here.)
std::map<char, int> CheckWholeLines(const std::string& text) {
    constexpr std::size_t kStampLength = 24;  // dd.mm.yyyy hh:mm:ss.ffff
    std::map<char, int> next;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string_view one(text.data() + start, end - start);
        const std::size_t body = kStampLength + 4;  // after "[" stamp "]: "
        bool whole = one.size() > body + 7 && one[0] == '[' && one.substr(kStampLength + 1, 3) == "]: " &&
                     one.substr(body + 1, 6) == " line ";
        const char who = whole ? one[body] : '?';
        std::size_t blank = whole ? one.find(' ', body + 7) : std::string_view::npos;
        whole = whole && blank != std::string_view::npos && one.substr(blank + 1) == std::string(40, who);
        EXPECT_TRUE(whole) << one;
        if (!whole) continue;
        EXPECT_EQ(std::stoi(std::string(one.substr(body + 7, blank - body - 7))), next[who]++) << one;
    }
    EXPECT_EQ(start, text.size()) << "a line cut short at the end";
    return next;
}

std::string TaggedLine(char tag, int number) {
    return std::string(" ") + tag + " line " + std::to_string(number) + " " + std::string(40, tag);
}

// Inside a burst every line is in the file as soon as Write returns, exactly as it would be
// written line by line; the file stays readable meanwhile and is let go when the burst ends.
TEST(LogBurst, HandsEveryLineOverAtOnceAndLetsGoAtTheEnd) {
    test::TScratchDir dir;
    std::string kept = dir / "kept.log", plain = dir / "plain.log";
    test::WriteFile(kept, "earlier run\r\n");
    test::WriteFile(plain, "earlier run\r\n");
    TLogFile log, reference;
    for (TLogFile* each : {&log, &reference}) each->FormatString = each->FormatHeader = false;
    log.SetFileName(kept);
    reference.SetFileName(plain);
    {
        TLogBurst burst(&log);
        for (const char* text : {"first", "", "third"}) {
            log.Write(text);
            reference.Write(text);
            EXPECT_EQ(test::ReadFile(kept), test::ReadFile(plain));  // header and line, nothing held back
        }
        EXPECT_TRUE(log.HoldsFile());
        TLogBurst nested(&log);  // the extraction inside a wider burst
    }
    EXPECT_FALSE(log.HoldsFile());
    TFile denying;
    EXPECT_TRUE(denying.Open(kept, TOpenMode::ReadWriteDenyWrite)) << denying.ErrorText();
    TLogBurst none(nullptr);  // a run without a log
}

// Two processes in a burst at once: they take turns with the file, each line arrives whole,
// none is lost (two handles appending at once would lose lines under Wine).
TEST(LogBurst, TwoBurstsTakeTurnsAndLoseNoLine) {
    test::TScratchDir dir;
    const std::string path = dir / "korinst.log";
    TLogFile first, second;
    for (TLogFile* log : {&first, &second}) {
        log->WriteHeader = false;
        log->SetFileName(path);
    }
    constexpr int kLines = 300;
    auto writer = [](TLogFile& log, char tag) {
        TLogBurst burst(&log);
        for (int i = 0; i < kLines; ++i) log.Write(TaggedLine(tag, i));
    };
    std::thread a(writer, std::ref(first), 'a');
    std::thread b(writer, std::ref(second), 'b');
    a.join();
    b.join();
    std::map<char, int> counts = CheckWholeLines(test::ReadFile(path));
    EXPECT_EQ(counts['a'], kLines);
    EXPECT_EQ(counts['b'], kLines);
}

// A writer that denies writing to others, as every line outside a burst does, gets the file
// within its five seconds of retries: when the burst pauses (a message box is open) and when
// the burst writes without a pause for longer than that. A denying writer that is there first
// makes the burst's line wait, as any line does.
TEST(LogBurst, LetsADenyingWriterIn) {
    test::TScratchDir dir;
    const std::string path = dir / "korinst.log";
    test::WriteFile(path, "");
    TLogFile burstLog, other;
    for (TLogFile* log : {&burstLog, &other}) {
        log->Timings = kQuick;
        log->WriteHeader = false;
        log->SetFileName(path);
    }
    TLogBurst burst(&burstLog);
    {
        THolder holder(path, kQuick.OpenPause * (kQuick.OpenAttempts - 1) / 2);
        EXPECT_NO_THROW(burstLog.Write(TaggedLine('k', 0)));
    }
    EXPECT_NO_THROW(other.Write(TaggedLine('o', 0)));  // the burst is idle now

    std::atomic<bool> otherDone{false};
    std::promise<void> busyNow;
    std::thread busy([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 1; !otherDone && std::chrono::steady_clock::now() < giveUp; ++i) {
            burstLog.Write(TaggedLine('k', i));
            if (i == 20) busyNow.set_value();
        }
    });
    const bool busyStarted = busyNow.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(busyStarted);
    // While lines keep coming: tried every 2 ms here, so the test sees the file let go whatever
    // the load on the machine; that the moment is long and early enough for the log's own
    // retries is fixed where the timings are declared.
    bool gotIn = false;
    for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         busyStarted && !gotIn && std::chrono::steady_clock::now() < giveUp;) {
        TFile denying;
        gotIn = denying.Open(path, TOpenMode::ReadWriteDenyWrite);
        if (gotIn) {
            denying.Seek(0, TSeekOrigin::End);
            denying.WriteAll(other.FormatLine(TaggedLine('o', 1)) + "\r\n");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_TRUE(gotIn);
    otherDone = true;
    busy.join();
    std::map<char, int> counts = CheckWholeLines(test::ReadFile(path));
    EXPECT_EQ(counts['o'], 2);
    EXPECT_GT(counts['k'], 1);
}

}  // namespace
}  // namespace kor
