// Tests of setup.exe's start-up sequence, run in-process with a scripted reporter, a
// scratch current directory and a scratch temporary directory (TMP) that receives the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <regex>

#include "ScratchRegistry.h"
#include "TestSupport.h"
#include "platform/LogFiles.h"
#include "app/SETUP.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

// Pattern for the stamp that starts each log line: two digits, a dot, two digits, a dot, four
// digits, then a time with a four-digit fraction, all in brackets and followed by a colon. The
// tests splice it between the messages they expect, so they match any run's time.
const std::string kLine = R"(\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4}\]:)";
// The smallest description that start-up accepts: the IDF-CPS-text header, a blank line, English
// in the Language section and a system name in Params. Tests that need a successful start write it
// as setup.idf.
constexpr char kGoodDescription[] =
    "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n[Params]\r\nSystem name=Demo System\r\n";

// Each case pairs a raw command line with the parameters left once the program name is dropped,
// and with their join. For example, in "setup a\"b c\"d\t e" the quotes keep the blank inside "ab
// cd", while the tab and the blank after it split off "e". An empty quoted parameter survives the
// split, but the join puts nothing in front of the next parameter.
TEST(CommandLine, SplitsLikeWindowsProgramsAndJoinsWithSingleBlanks) {
    struct {
        const char* line;
        std::vector<std::string> params;
        std::string joined;
    } cases[] = {
        {"setup.exe", {}, ""},
        {"\"C:\\Inst Dir\\setup.exe\"  UNINSTALL", {"UNINSTALL"}, "UNINSTALL"},
        {"setup C:\\Program Files\\state.inf", {"C:\\Program", "Files\\state.inf"}, "C:\\Program Files\\state.inf"},
        {"setup \"C:\\Program Files\\state.inf\"", {"C:\\Program Files\\state.inf"}, "C:\\Program Files\\state.inf"},
        {"setup \"\" x", {"", "x"}, "x"},  // nothing before x: no blank
        {"setup a\"b c\"d\t e", {"ab cd", "e"}, "ab cd e"},
    };
    for (const auto& c : cases) {
        // Streaming c.line labels a failure with the case that caused it.
        EXPECT_EQ(SplitCommandLine(c.line), c.params) << c.line;
        EXPECT_EQ(JoinedCommandLine(c.params), c.joined) << c.line;
    }
    // {" ", "a", "b"} joins to " a b", not to two blanks before a: a blank first parameter takes
    // the place of the separator.
    EXPECT_EQ(JoinedCommandLine({" ", "a", "b"}), " a b");  // a blank start is no separator
}

// Each test runs with TMP pointed at dir_/temp, where the log is written, and with dir_/work as
// the current directory, where setup.idf and state files are looked up. registry_ and dir_ are
// built before SetUp runs.
class StartupTest : public testing::Test {
protected:
    // Saves the current directory so that TearDown can return to it. A failed ASSERT here ends the
    // test before any Run.
    void SetUp() override {
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, cwd);
        savedDir_ = cwd;
        ASSERT_TRUE(CreateDirectoryA((dir_ / "temp").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((dir_ / "work").c_str(), nullptr));
        // Without this the log would go to the machine's real temporary directory, and LogText
        // would find nothing.
        SetEnvironmentVariableA("TMP", (dir_ / "temp").c_str());
        ASSERT_TRUE(SetCurrentDirectoryA((dir_ / "work").c_str()));
    }
    // Leaves the scratch directory before dir_ is destroyed, which happens after TearDown. Passing
    // nullptr to SetEnvironmentVariableA removes TMP again.
    void TearDown() override {
        SetCurrentDirectoryA(savedDir_.c_str());
        SetEnvironmentVariableA("TMP", nullptr);
    }

    // Replaces the real windows with recording lambdas, then runs the whole start-up with these
    // parameters. It returns the exit code and leaves the final settings in settings_. inRun holds
    // the settings that RunWindows was given, so RestartWindows can check whether the description
    // was still loaded at that moment.
    int Run(std::vector<std::string> params = {}) {
        TStartupStages stages;
        // Counted so that continuation tests can expect exactly one removal, and other tests none.
        stages.RemoveContinuationShortcut = [this] { ++shortcutRemovals_; };
        TRunSettings* inRun = nullptr;
        // Snapshots what the windows would see when they open: the language, the system name and
        // whether a description is loaded. It can also request a restart and reports a good run.
        stages.RunWindows = [this, &inRun](TRunSettings& settings) {
            inRun = &settings;
            ++windowRuns_;
            languageSeen_ = CurrentLanguage;
            systemNameSeen_ = settings.SystemName;
            descriptionLoaded_ = settings.SetupDescription != nullptr;
            if (askRestart_) settings.RestartRequested = true;
            settings.ExitCode = TExitCode::Done;  // the windows' run went well
        };
        // Records how many window runs had happened and whether the description was still loaded.
        // For example, {2, true} means the restart came after the second run's windows and before
        // the description was released.
        stages.RestartWindows = [this, &inRun] {
            restarts_.push_back({windowRuns_, inRun && inRun->SetupDescription != nullptr});
        };
        stages.Reporter = &messages_;
        return RunSetup(params, stages, &settings_);
    }
    // Start-up's reporter, with nothing recorded or queued yet.
    test::TScriptedMessages& FreshScript() {
        // Replaces the object in place, so the reference returned here and the Reporter pointer
        // that Run passes both still refer to messages_.
        messages_ = test::TScriptedMessages();
        return messages_;
    }
    // The log file is named korinst.log, inside the directory that TMP names.
    std::string LogText() { return test::ReadFile(dir_ / "temp/korinst.log"); }
    // Writes into the work directory, which is the current directory while a test runs.
    void WriteWork(const std::string& name, const std::string& bytes) {
        test::WriteFile(dir_ / ("work/" + name), bytes);
    }

    test::TScriptedMessages messages_;
    test::TScratchRegistry registry_;  // start-up deletes a key of HKEY_CURRENT_USER
    test::TScratchDir dir_;
    std::string savedDir_;
    int shortcutRemovals_ = 0, windowRuns_ = 0;
    // -1 cannot be a language index, so a test can tell that no window run has set it.
    int languageSeen_ = -1;
    std::string systemNameSeen_;
    bool descriptionLoaded_ = false;
    bool askRestart_ = false;
    TRunSettings settings_;  // as the last run left them
    // Snapshot taken at each call of RestartWindows. The defaulted == lets EXPECT_EQ compare whole
    // vectors of them.
    struct TRestartSeen {
        int WindowRuns;
        bool DescriptionLoaded;
        bool operator==(const TRestartSeen&) const = default;
    };
    std::vector<TRestartSeen> restarts_;
};

// With no setup.idf in the work directory, the run fails before any window opens. The log is
// matched whole: three lines that hold only the stamp, then the English message, then the exit
// code.
TEST_F(StartupTest, MissingDescriptionIsReportedInRussianAfterTheSeparatorLines) {
    test::TScriptedMessages& boxes = FreshScript();
    EXPECT_EQ(Run(), 1603);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, "setup.idf не найден");
    EXPECT_EQ(boxes.Shown[0].Caption, "");
    EXPECT_EQ(boxes.Shown[0].Flags, 0x2010u);
    EXPECT_EQ(windowRuns_, 0);
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(kLine + "\r\n" + kLine + "\r\n" + kLine +
                                                       " setup.idf does not exist\r\n" + kLine + " exit code 1603\r\n")));
}

// Three bodies that fail the format check: an empty file, a header with no blank line or sections,
// and binary data. The binary case is built with an explicit length of 11 so its zero bytes are
// kept; the plain char-pointer constructor would stop at the first one. The second body names
// English, but the message stays Russian, so the language comes only from a description that
// loads. The trailing $ anchors the lines at the end of the log.
TEST_F(StartupTest, MalformedDescriptionIsReportedInRussianEvenWhenItAsksForEnglish) {
    for (const std::string& bytes : {std::string(""), std::string("IDF-CPS-text\r\nLanguage=English\r\n"),
                                     std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)}) {
        test::TScriptedMessages& boxes = FreshScript();
        WriteWork("setup.idf", bytes);
        EXPECT_EQ(Run(), 1603);
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, "неверный формат файла setup.idf");
        EXPECT_EQ(boxes.Shown[0].Flags, 0x2010u);
        EXPECT_TRUE(std::regex_search(LogText(), std::regex(" Load IDF file setup.idf\r\n" + kLine +
                                                            " Invalid file format setup.idf\r\n" + kLine +
                                                            " exit code 1603\r\n$")));
    }
    // Counts over all three runs, none of which reached the windows.
    EXPECT_EQ(windowRuns_, 0);
}

// A directory with the description's name is reported as not found, not as a file in the wrong
// format.
TEST_F(StartupTest, ADirectoryNamedLikeTheDescriptionIsNotADescription) {
    ASSERT_TRUE(CreateDirectoryA((dir_ / "work/setup.idf").c_str(), nullptr));
    test::TScriptedMessages& boxes = FreshScript();
    EXPECT_EQ(Run(), 1603);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, "setup.idf не найден");
}

TEST_F(StartupTest, AGoodDescriptionSetsLanguageAndSystemNameBeforeTheWindows) {
    WriteWork("setup.idf", kGoodDescription);
    test::TScriptedMessages& boxes = FreshScript();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(windowRuns_, 1);
    // Index 1 is the language set by this description's English.
    EXPECT_EQ(languageSeen_, 1);
    EXPECT_EQ(systemNameSeen_, "Demo System");
    EXPECT_TRUE(descriptionLoaded_);
    // After the run, settings_ shows that the description was freed once the windows returned.
    EXPECT_EQ(settings_.SetupDescription, nullptr);  // released after the windows
    EXPECT_FALSE(settings_.ContinueMode);
    EXPECT_FALSE(settings_.UninstallRequested);
    EXPECT_TRUE(std::regex_search(LogText(), std::regex("\\]: Load IDF file setup.idf\r\n" + kLine + " exit code 0\r\n$")));
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_EQ(settings_.StartDir, cwd);
    // IncludeTrailingBackslash makes the comparison hold whether or not TempDir already ends in a
    // backslash.
    EXPECT_EQ(IncludeTrailingBackslash(settings_.TempDir), dir_ / "temp\\");
}

// The first run has no restart request and records no restart. The second asks for one and gets
// exactly one, after its windows. The third passes /norestart: it gets a different exit code, and
// the list of restarts does not grow.
TEST_F(StartupTest, WindowsRestartsAfterTheWindowsOnlyWhenTheRunAskedForIt) {
    WriteWork("setup.idf", kGoodDescription);
    Run();
    EXPECT_TRUE(restarts_.empty());
    askRestart_ = true;
    EXPECT_EQ(Run(), 1641);
    EXPECT_EQ(restarts_, (std::vector<TRestartSeen>{{2, true}}));  // after the loop, before the description goes
    EXPECT_EQ(settings_.SetupDescription, nullptr);
    // The administrator keeps the restart for later: the code says one is needed.
    EXPECT_EQ(Run({"/norestart"}), 3010);
    EXPECT_EQ(restarts_.size(), 1u);
    EXPECT_NE(LogText().find(" the restart is left to the administrator (/NORESTART)\r\n"), std::string::npos);
}

// "uninstall" is recognized in any letter case, but only as the only parameter. "UNINSTALL now" is
// joined back into one continuation file name, which does not exist, so that run fails with a
// message naming it. shortcutRemovals_ is expected to be 1 even for that failing case, so the
// shortcut is removed before the state file is looked for.
TEST_F(StartupTest, CommandLineChoosesUninstallOrContinuation) {
    WriteWork("setup.idf", kGoodDescription);
    WriteWork("state.inf", "IDF-CPS-text\r\n\r\n[Params]\r\nSysname=Saved\r\n");
    struct {
        std::vector<std::string> params;
        bool uninstall, continuation;
        std::string file;
        std::string message;
    } cases[] = {
        {{"uninstall"}, true, false, "setup.idf", ""},
        {{"UnInstall"}, true, false, "setup.idf", ""},
        {{"UNINSTALL", "now"}, false, true, "UNINSTALL now", "UNINSTALL now не найден"},
        {{"state.inf"}, false, true, "state.inf", ""},
    };
    for (const auto& c : cases) {
        shortcutRemovals_ = 0;
        test::TScriptedMessages& boxes = FreshScript();
        EXPECT_EQ(Run(c.params), c.message.empty() ? 0 : 1603);
        EXPECT_EQ(settings_.UninstallRequested, c.uninstall) << c.file;
        EXPECT_EQ(settings_.ContinueMode, c.continuation) << c.file;
        EXPECT_EQ(settings_.DescriptionFileName, c.file);
        EXPECT_EQ(shortcutRemovals_, c.continuation ? 1 : 0) << c.file;
        EXPECT_EQ(boxes.Shown.size(), c.message.empty() ? 0u : 1u) << c.file;
        // Guards against indexing an empty Shown after the size check above has already failed.
        if (!c.message.empty() && !boxes.Shown.empty()) {
            EXPECT_EQ(boxes.Shown[0].Text, c.message);
        }
        if (c.continuation) {
            EXPECT_NE(LogText().find("]: command line parameter : " + c.file + "\r\n"), std::string::npos);
        }
    }
    // Set by the last window run, which was the state.inf case; its Sysname value wins over the
    // description's System name.
    EXPECT_EQ(systemNameSeen_, "Saved");
}

// A continuation's state file keeps the name and language under its own keys in "Params"; the
// windows made before the installation thread reads the state (the backdrop, the progress
// window) must already show them, whatever the description beside it says.
TEST_F(StartupTest, AContinuationTakesTheSavedNameAndLanguageBeforeTheWindows) {
    // The description names its own system, which each state file below must override.
    WriteWork("setup.idf", "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=Described\r\n");
    // The second case's state has a Language section naming English, but Params says Language=0
    // and the run shows 0. So the key in Params decides.
    const struct {
        const char* state;
        int language;
        const char* name;
    } cases[] = {
        {"[Params]\r\nSysname=Saved System\r\nPath=C:\\Inst\r\nLanguage=1\r\n", 1, "Saved System"},
        {"[Language]\r\nLanguage=English\r\n[Params]\r\nSysname=Russian System\r\nLanguage=0\r\n", 0, "Russian System"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWork("state.inf", std::string("IDF-CPS-text\r\n\r\n") + c.state);
        test::TScriptedMessages& boxes = FreshScript();
        // On failure, prints the log to show how far start-up got.
        EXPECT_EQ(Run({"state.inf"}), 0) << LogText();
        // gtest evaluates the streamed message only when the check fails, so Shown[0] is read only
        // when Shown is not empty.
        EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown[0].Text;
        EXPECT_EQ(languageSeen_, c.language);
        EXPECT_EQ(systemNameSeen_, c.name);
    }
}

TEST_F(StartupTest, DeletesTheUninstallersHandOverKey) {
    // The value sits under a subkey, so the check below shows the whole key is deleted, subkeys
    // included.
    test::TScratchRegistry::SetString(HKEY_CURRENT_USER, "SOFTWARE\\VIZUVIROZIDO\\Inner", "Value", "x");
    ASSERT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO"));
    Run();
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO"));
}

// While another run holds the mark, a run says so in the description's language and touches
// nothing: not the uninstaller's hand-over key, not a continuation's shortcut, no window.
TEST_F(StartupTest, ARunWhileAnotherIsRunningSaysSoAndTouchesNothing) {
    // Holds the named mutex for the first part of the test, as another running setup would;
    // TKernelHandle owns the handle.
    TKernelHandle other(CreateMutexW(nullptr, FALSE, kSetupRunningMutex));
    ASSERT_TRUE(other);
    // A value under the hand-over key that the blocked runs must leave in place.
    test::TScratchRegistry::SetString(HKEY_CURRENT_USER, "SOFTWARE\\VIZUVIROZIDO", "SystemName", "Running");
    WriteWork("state.inf", "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=Saved\r\n");
    // The message box follows the language of the description beside setup.exe, while the log line
    // is always the English text.
    const struct {
        std::string description;
        std::string text;
    } cases[] = {
        {kGoodDescription, "Setup is already running."},
        {"IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=Russian\r\n", "Программа установки уже запущена."},
    };
    for (const auto& c : cases) {
        WriteWork("setup.idf", c.description);
        test::TScriptedMessages& boxes = FreshScript();
        EXPECT_EQ(Run({"state.inf"}), 1618);
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, c.text);
        EXPECT_EQ(boxes.Shown[0].Flags, 0x2030u);
        EXPECT_TRUE(LogText().ends_with("]: Setup is already running.\r\n"));
    }
    // Totals over both blocked runs: neither removed the shortcut or opened a window.
    EXPECT_EQ(shortcutRemovals_, 0);
    EXPECT_EQ(windowRuns_, 0);
    EXPECT_EQ(test::TScratchRegistry::GetString(HKEY_CURRENT_USER, "SOFTWARE\\VIZUVIROZIDO", "SystemName"), "Running");

    other.Reset();  // the other run has ended: this one goes ahead
    test::TScriptedMessages& none = FreshScript();
    Run({"state.inf"});
    EXPECT_TRUE(none.Shown.empty());
    // This is the first window run of the test. It uses the Russian description written by the
    // last case, together with state.inf.
    EXPECT_EQ(windowRuns_, 1);
}

// With TMP naming a directory that does not exist, the log cannot be opened. The run then shows a
// box whose text starts with the exception's class name followed by its message, uses different
// flags, and leaves AppLog null.
TEST_F(StartupTest, ALogThatCannotBeWrittenEndsInTheLastResortMessage) {
    SetEnvironmentVariableA("TMP", (dir_ / "no-such-dir").c_str());
    test::TScriptedMessages& boxes = FreshScript();
    EXPECT_EQ(Run(), 1603);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Text.starts_with("EFOpenErrorCannot open file")) << boxes.Shown[0].Text;
    EXPECT_EQ(boxes.Shown[0].Flags, 0x2000u);
    EXPECT_EQ(AppLog, nullptr);
}

// File names are bytes in the ANSI code page: shown converted, logged unchanged.
TEST_F(StartupTest, NonAsciiNamesShowCorrectlyAndLogAsAnsiBytes) {
    // Set KOR_EXPECT_ACP to check which ANSI code page the test runs under; without it the check
    // is skipped.
    const char* expectedAcp = std::getenv("KOR_EXPECT_ACP");
    if (expectedAcp) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expectedAcp)));
    }
    // Picks a name the code page can hold: Cyrillic under 1251, accented Latin otherwise. The
    // round trip below stops the test on a code page that holds neither.
    std::string utf8Name = GetACP() == 1251 ? "состояние.inf" : "état.inf";
    std::string ansiName = Utf8ToAnsi(utf8Name);
    ASSERT_EQ(AnsiToUtf8(ansiName), utf8Name) << "code page " << GetACP() << " lacks the test name";
    test::TScriptedMessages& boxes = FreshScript();
    // The file does not exist yet. The box shows the name converted back to UTF-8, while the log
    // keeps the ANSI bytes as given.
    Run({ansiName});
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, utf8Name + " не найден");
    EXPECT_NE(LogText().find("]: " + ansiName + " does not exist\r\n"), std::string::npos);

    WriteWork(ansiName, kGoodDescription);  // the same bytes name a real file
    test::TScriptedMessages& none = FreshScript();
    Run({ansiName});
    EXPECT_TRUE(none.Shown.empty()) << (none.Shown.empty() ? "" : none.Shown[0].Text);
    EXPECT_EQ(windowRuns_, 1);
}

// The Shell Folders key, read under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// With the scratch registry empty, the name is empty. The user's Startup value gives its last path
// component. A machine-wide Common Startup value, once present, is used instead. A value with no
// backslash is returned whole.
TEST(StartupFolder, PrefersTheMachineFolderAndKeepsOnlyItsLastName) {
    {
        test::TScratchRegistry registry;
        EXPECT_EQ(StartupFolderName(), "");
        test::TScratchRegistry::SetString(HKEY_CURRENT_USER, kShellFolders, "Startup",
                                          "C:\\users\\me\\Start Menu\\Programs\\Autostart");
        EXPECT_EQ(StartupFolderName(), "Autostart");
        test::TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup",
                                          "C:\\ProgramData\\Programs\\StartUp");
        EXPECT_EQ(StartupFolderName(), "StartUp");
        test::TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup", "NoBackslash");
        EXPECT_EQ(StartupFolderName(), "NoBackslash");
    }
    // Depends on the test machine having a Startup folder registered.
    EXPECT_FALSE(StartupFolderName().empty());  // the real registry is back
}

}  // namespace
}  // namespace kor
