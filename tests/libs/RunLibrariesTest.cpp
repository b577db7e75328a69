// The libraries' part of PROCDLLS on a real engine thread, with the test's thread as the UI
// thread: the questions run on the UI thread and Perform on the engine thread, the callbacks
// reach the run's context, the log carries the loader's lines with their prefix, and the
// progress window's Cancel can suspend and resume the libraries while one performs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "LibsFixture.h"
#include "engine/Steps.h"
#include "platform/AppWindow.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"

namespace kor::test {

namespace {

class RunLibs : public TLibsTest {
protected:
    void SetUp() override {
        TLibsTest::SetUp();
        window_ = std::make_unique<TApplicationWindow>();
        AppLog = std::make_unique<TLogFile>();
        AppLog->FormatString = false;
        AppLog->WriteHeader = false;
        AppLog->SetFileName(*dir_ / "korinst.log");
        CurrentLanguage = 1;
        SetEnvironmentVariableA("KOR_TESTLIB_UI_THREAD", std::to_string(GetCurrentThreadId()).c_str());
        context_.HideProgress = [] { AppendRecord("engine HideProgress"); };
        context_.ShowProgress = [] { AppendRecord("engine ShowProgress"); };
        choices_.InstallDir = "C:\\Inst";
        context_.ProgramFolder = dir_->Path();  // the libraries' copies stand beside "setup.exe"
        choices_.InstallLevel = 2;
    }
    void TearDown() override {
        AppLog.reset();
        window_.reset();
        TLibsTest::TearDown();
    }

    // Runs RunLibraries on an engine thread while this thread serves the synchronised calls;
    // whileRunning runs here meanwhile.
    TLibraryRunResult Run(TLibraryMode mode, const std::function<void()>& whileRunning = {}) {
        TKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        TLibraryRunResult result;
        std::exception_ptr error;
        std::thread engine([&] {
            try {
                result = RunLibraries(context_, mode);
            } catch (...) {
                error = std::current_exception();
            }
            SetEvent(done.Get());
        });
        if (whileRunning) whileRunning();
        if (!WaitServingMessages(done.Get(), 60000)) {
            std::fprintf(stderr, "the engine thread did not finish within 60 s\n");
            std::_Exit(3);
        }
        engine.join();
        if (error) std::rethrow_exception(error);
        return result;
    }

    std::vector<std::string> LogLines() const {
        const std::string log = *dir_ / "korinst.log";
        if (GetFileAttributesA(log.c_str()) == INVALID_FILE_ATTRIBUTES) return {};  // nothing logged
        return SplitLines(ReadFile(log));
    }
    bool Logged(const std::string& line) const {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::unique_ptr<TApplicationWindow> window_;
    TInstallChoices choices_;
    TRunSettings settings_;
    TStepContext context_{choices_, settings_, Messages};
};

TEST_F(RunLibs, InstallationRunsQuestionsOnTheUiThreadAndAppliesResults) {
    CopyLibrary("a.dll");
    TSysNode& a = Add(choices_.InstallTree, 1, "A", "a.dll", "set=AChild");
    Add(a, 2, "AChild");
    TSysNode& n = Add(choices_.InstallTree, 3, "N");
    Add(n, 4, "NChild");
    context_.Success = true;

    const TLibraryRunResult result = Run(TLibraryMode::Install);
    EXPECT_TRUE(result.Result);
    EXPECT_FALSE(result.Exited);
    EXPECT_TRUE(context_.Success);
    EXPECT_EQ(context_.Loader.load(), nullptr);
    for (TSysNode* node : choices_.InstallTree.AllNodes()) EXPECT_TRUE(node->Info.Marked) << node->Info.ShortName;
    ASSERT_NE(context_.SavedInstallTree, nullptr);  // taken before the libraries ran
    ASSERT_EQ(context_.SavedInstallTree->ChildCount(), 2);
    EXPECT_FALSE(context_.SavedInstallTree->GetChild(0)->Info.Marked);

    const std::vector<std::string> record = Record();
    const std::vector<std::string> expectedTail = {"a.dll SetHideProgressCallBack(set)",
                                                   "a.dll SetShowProgressCallBack(set)",
                                                   "engine HideProgress",  // before ASKALL
                                                   "engine HideProgress",  // ASKALL, before the library
                                                   "a.dll AskQuestions() ui",
                                                   "engine HideProgress",  // the library's own calls
                                                   "engine ShowProgress",
                                                   "engine ShowProgress",  // after ASKALL
                                                   "a.dll Perform() other"};
    ASSERT_GE(record.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(record.end() - static_cast<std::ptrdiff_t>(expectedTail.size()), record.end()),
              expectedTail);
    EXPECT_EQ(std::count(record.begin(), record.end(), "a.dll SetPath(C:\\Inst)"), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "a.dll SetQuestionsLevel(2)"), 1);

    const std::vector<std::string> log = LogLines();
    const std::vector<std::string> expectedLog = {" set loader params",
                                                  " setup: IN function LoadDlls",
                                                  " setup: library a.dll found at " + (*dir_ / "a.dll"),
                                                  " setup: library a.dll loaded successful",
                                                  " setup: OUT function LoadDlls",
                                                  " setup: IN function SETALL"};
    ASSERT_GE(log.size(), expectedLog.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6), expectedLog);
    for (const char* line : {" set params successful", " ask params successful", "testlib: performing",
                             " setup: OUT procedure PERFORMALL"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(log.back(), " setup: OUT function UNLOADDLLS");
    EXPECT_EQ(GetModuleHandleA("a.dll"), nullptr);
}

// The shared package is loaded before the libraries and unloaded, on the UI thread, after them.
TEST_F(RunLibs, ContainerPackageFramesTheLibraries) {
    CopyLibrary("a.dll");
    CopyLibrary("vcontain.bpl");
    Add(choices_.InstallTree, 1, "A", "a.dll");
    EXPECT_TRUE(Run(TLibraryMode::Install).Result);
    const std::vector<std::string> record = Record();
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record.front(), "vcontain.bpl package loaded other");
    EXPECT_EQ(record[1], "a.dll SetLogCallBack(set)");
    EXPECT_EQ(record.back(), "vcontain.bpl package unloaded ui");
    EXPECT_EQ(GetModuleHandleA("vcontain.bpl"), nullptr);
}

TEST_F(RunLibs, RemovalWorksOnTheRemoveTree) {
    CopyLibrary("a.dll");
    Add(choices_.RemoveTree, 1, "A", "a.dll");
    Add(choices_.InstallTree, 2, "I", "missing.dll");  // not touched in removal
    const TLibraryRunResult result = Run(TLibraryMode::Removal);
    EXPECT_TRUE(result.Result);
    EXPECT_EQ(context_.SavedInstallTree, nullptr);
    const std::vector<std::string> record = Record();
    EXPECT_EQ(std::count(record.begin(), record.end(), "a.dll SetIUGRegim(2)"), 1);
    EXPECT_TRUE(choices_.RemoveTree.GetChild(0)->Info.Marked);
}

// The run's settings reach every library before its questions, in both modes: whether anybody
// is at the screen, and a questions level the kit knows (a removal passes no type page, which
// leaves the wizard's level at 0). A library older than SetUnattended is still asked, and the
// log says it could not be told.
TEST_F(RunLibs, LibrariesLearnWhetherAnybodyIsAtTheScreen) {
    struct TCase {
        TLibraryMode Mode;
        bool Unattended;
        int WizardLevel;
        const char* Level;  // as handed over
    };
    const TCase cases[] = {
        {TLibraryMode::Install, false, 2, "2"},  // detailed questions chosen on the type page
        {TLibraryMode::Install, true, 1, "1"},
        {TLibraryMode::Removal, false, 0, "1"},  // an uninstallation: no type page
        {TLibraryMode::Removal, true, 0, "1"},
        {TLibraryMode::Removal, false, 2, "2"},  // a removal beside an addition: the wizard's 2
    };
    CopyLibrary("a.dll");
    CopyBuilt(KOR_TESTLIB_OLDER, "o.dll");
    const std::string log = *dir_ / "korinst.log";
    for (const TCase& c : cases) {
        const bool removal = c.Mode == TLibraryMode::Removal;
        SCOPED_TRACE(std::string(removal ? "removal" : "installation") + (c.Unattended ? ", unattended" : ""));
        TSysTree& tree = removal ? choices_.RemoveTree : choices_.InstallTree;
        tree.DeleteChildren();
        Add(tree, 1, "A", "a.dll");
        Add(tree, 2, "O", "o.dll");
        choices_.InstallLevel = c.WizardLevel;
        settings_.Unattended = c.Unattended;
        ClearRecord();
        DeleteFileA(log.c_str());

        EXPECT_TRUE(Run(c.Mode).Result);
        const std::vector<std::string> record = Record();
        const std::string level = std::string("a.dll SetQuestionsLevel(") + c.Level + ")";
        const auto told = std::find(record.begin(), record.end(), level);
        ASSERT_NE(told, record.end());
        ASSERT_NE(told + 1, record.end());
        EXPECT_EQ(*(told + 1), std::string("a.dll SetUnattended(") + (c.Unattended ? "1" : "0") + ")");
        const auto asked = std::find(record.begin(), record.end(), "a.dll AskQuestions() ui");
        ASSERT_NE(asked, record.end());
        EXPECT_GT(asked, told);
        EXPECT_EQ(std::count(record.begin(), record.end(), std::string("o.dll SetQuestionsLevel(") + c.Level + ")"), 1);
        EXPECT_EQ(std::count(record.begin(), record.end(), "o.dll AskQuestions() ui"), 1);
        EXPECT_EQ(
            std::count_if(record.begin(), record.end(),
                          [](const std::string& line) { return line.find("SetUnattended") != std::string::npos; }),
            1);
        EXPECT_EQ(Logged(" setup: library o.dll does not export SetUnattended"), c.Unattended);
    }
}

// The Cancel button while a library performs: it suspends and resumes the libraries on the UI
// thread, the user confirms, the library's next report answers false, and the run leaves
// through the clean-ups after telling the libraries to abort.
TEST_F(RunLibs, CancelWhilePerformingSuspendsResumesAndAborts) {
    CopyLibrary("a.dll");
    Add(choices_.InstallTree, 1, "A", "a.dll", "wait=resume;progress=50");
    context_.Success = true;
    const std::string eventName = "KorTestLibInPerform" + std::to_string(GetCurrentProcessId());
    TKernelHandle inPerform(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(inPerform);
    SetEnvironmentVariableA("KOR_TESTLIB_EVENT", eventName.c_str());

    const TLibraryRunResult result = Run(TLibraryMode::Install, [&] {
        ASSERT_TRUE(WaitServingMessages(inPerform.Get(), 60000)) << "Perform never started";
        TLibraryRunControl* control = context_.Loader.load();
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->AskingQuestions());
        control->SuspendAll();
        context_.Progress.Terminate();
        control->ResumeAll();
    });
    EXPECT_FALSE(result.Result);
    EXPECT_TRUE(result.Exited);
    EXPECT_FALSE(context_.Success);
    EXPECT_EQ(context_.Loader.load(), nullptr);

    const std::vector<std::string> record = Record();
    auto perform = std::find(record.begin(), record.end(), "a.dll Perform() other");
    ASSERT_NE(perform, record.end());
    EXPECT_EQ(std::vector<std::string>(perform, record.end()),
              (std::vector<std::string>{"a.dll Perform() other", "a.dll UserSuspendThread() ui",
                                        "a.dll UserResumeThread() ui", "a.dll Perform resumed yes",
                                        "a.dll ProgressCallback(50) = 0", "a.dll UserAbort()"}));
    EXPECT_TRUE(Logged(" setup: IN procedure SUSPENDALL"));
    EXPECT_TRUE(Logged(" setup: before calling UserResumeThread :A"));
    EXPECT_FALSE(Logged(" setup: OUT procedure PERFORMALL"));
    EXPECT_TRUE(Logged(" setup: IN procedure ABORT"));
    EXPECT_EQ(LogLines().back(), " setup: OUT function UNLOADDLLS");
}

// A question that faults on the UI thread ends ASKALL as an error; nothing is performed and the
// run ends through its clean-ups with the result false.
TEST_F(RunLibs, FaultInAQuestionOnTheUiThreadEndsTheRunAsFailed) {
    CopyLibrary("a.dll");
    Add(choices_.InstallTree, 1, "A", "a.dll", "fault=AskQuestions");
    context_.Success = true;
    const TLibraryRunResult result = Run(TLibraryMode::Install);
    EXPECT_FALSE(result.Result);
    EXPECT_FALSE(result.Exited);
    const std::vector<std::string> record = Record();
    EXPECT_EQ(std::count(record.begin(), record.end(), "a.dll AskQuestions() ui"), 1);
    EXPECT_EQ(std::count(record.begin(), record.end(), "a.dll Perform() other"), 0);
    const auto log = LogLines();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.find(" setup: ELibraryFault : access violation") == 0 &&
                                      line.find("in library a.dll, call AskQuestions") != std::string::npos;
                           }),
              log.end());
    EXPECT_EQ(log.back(), " setup: OUT function UNLOADDLLS");
}

TEST_F(RunLibs, FailedLoadingUnloadsWhatWasLoaded) {
    CopyLibrary("a.dll");
    Add(choices_.InstallTree, 1, "A", "a.dll");
    Add(choices_.InstallTree, 2, "M", "missing.dll");
    context_.Success = true;
    Messages = TScriptedMessages();
    const TLibraryRunResult result = Run(TLibraryMode::Install);
    EXPECT_FALSE(result.Result);
    EXPECT_FALSE(result.Exited);  // the follow-up still runs
    EXPECT_TRUE(context_.Success);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "not load lybrary  missing.dll.Installation will be aborted");
    EXPECT_TRUE(Record().empty());  // no protocol step ran
    EXPECT_EQ(GetModuleHandleA("a.dll"), nullptr);
    EXPECT_TRUE(Logged(" setup: OUT function UNLOADDLLS"));
}

TEST_F(RunLibs, CancelledBeforeLoadingLoadsNothing) {
    CopyLibrary("a.dll");
    Add(choices_.InstallTree, 1, "A", "a.dll");
    context_.Success = true;
    context_.Progress.Terminate();
    const TLibraryRunResult result = Run(TLibraryMode::Install);
    EXPECT_FALSE(result.Result);
    EXPECT_TRUE(result.Exited);
    EXPECT_TRUE(context_.Success);  // a run cancelled before loading leaves it as it was
    EXPECT_NE(context_.SavedInstallTree, nullptr);
    EXPECT_FALSE(Logged(" set loader params"));
    EXPECT_TRUE(Record().empty());
}

}  // namespace
}  // namespace kor::test
