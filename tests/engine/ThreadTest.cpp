// Tests of the installation thread with the real progress window under Wine: a first
// installation through its extraction steps, Cancel answered No and Yes (pressed with BM_CLICK
// while the thread reports), and an error escaping a step. The steps other parts provide are
// scripted (StepDoubles).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "StepDoubles.h"
#include "platform/Sha256.h"
#include "ZipTestTools.h"
#include "engine/InstThrd.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/TextConv.h"
#include "wizard/InstProc.h"
#include "wizard/InstProcIds.h"

namespace kor {
namespace {

constexpr DWORD kTimeoutMs = 30000;

TKernelHandle NewEvent() { return TKernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// Serves messages until the condition holds or the time is up.
template <typename F>
bool ServeUntil(F&& condition) {
    TKernelHandle never = NewEvent();
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > kTimeoutMs) return false;
        WaitServingMessages(never.Get(), 20);
    }
    return true;
}

std::string WindowText(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return WideToUtf8(text);
}

// The thread's reporter: a test's own answer where it sets one, the fixture's script otherwise.
class TAnsweringReporter : public TReporter {
public:
    explicit TAnsweringReporter(TReporter& script) : script_(script) {}
    int Report(const TMessageRequest& request) override { return Answer ? Answer(request) : script_.Report(request); }
    std::function<int(const TMessageRequest&)> Answer;

private:
    TReporter& script_;
};

class InstallThread : public ::testing::Test, public test::TEngineFixture {
protected:
    InstallThread() {
        test::ResetSteps();
        Settings.SystemName = "Demo";
    }
    ~InstallThread() override { test::ResetSteps(); }

    // Starts the thread as the wizard does; the window it creates is remembered.
    void Start() {
        TStartProgressThread start = ProgressThreadStarter(Settings, Reporter, [this](TStepContext& context) {
            auto window = std::make_unique<TfmInstProc>(context);
            Window = window->Handle();
            RunContext = &context;
            return window;
        });
        start(Choices, [this] {
            FinishedOnUiThread = IsUiThread();
            SetEvent(Finished.Get());
        });
    }
    bool WaitFinished() { return WaitServingMessages(Finished.Get(), kTimeoutMs); }
    void ClickCancel() { SendMessageW(GetDlgItem(Window, IDC_BTNCANCEL), BM_CLICK, 0, 0); }

    TApplicationWindow Application;
    TAnsweringReporter Reporter{Messages};
    TKernelHandle Finished = NewEvent();
    bool FinishedOnUiThread = false;
    HWND Window = nullptr;
    TStepContext* RunContext = nullptr;
};

TEST_F(InstallThread, AFirstInstallationExtractsAndReportsSuccess) {
    test::WriteFile(*this / "base.zip", test::BuildZip({test::Stored("SYSTEM/a.dll", "library")}));
    AddSubsystem(1, "Base", "base.zip");
    bool windowShown = false;
    test::Steps().Actions["WRITEREG"] = [&](TStepContext&) {
        windowShown = IsWindowVisible(Window) != 0;  // a read from another thread, fine for a check
        return true;
    };

    Start();
    ASSERT_TRUE(WaitFinished());

    EXPECT_TRUE(Choices.Succeeded);
    EXPECT_TRUE(FinishedOnUiThread);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_EQ(test::ReadFile(InstallDir + "\\SYSTEM\\a.dll"), "library");
    EXPECT_EQ(test::ReadFile(InstallDir + "\\uninst.inf"),
              "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=1\r\n" + InstallDir + "\\SYSTEM\\a.dll=\r\n[<sources>]\r\n" +
                  "BASE.ZIP=" + Sha256Hex(test::ReadFile(*this / "base.zip")) + "\r\n");
    std::vector<std::string> frame;
    for (const std::string& line : LogLines())
        if (line == " execute of install thread" || line == " IN procedure EXTERNALPERFORM" ||
            line == " init progress" || line == " hide progress" || line == " done progress" ||
            line == " OUT procedure EXTERNALPERFORM" || line == " terminate of install thread")
            frame.push_back(line);
    EXPECT_EQ(frame, (std::vector<std::string>{" execute of install thread", " IN procedure EXTERNALPERFORM",
                                               " init progress", " hide progress", " done progress",
                                               " OUT procedure EXTERNALPERFORM", " terminate of install thread"}));
    EXPECT_TRUE(Messages.Shown.empty());
}

// The first reporting step keeps reporting until it is stopped (Yes) or released (No).
class CancelButton : public InstallThread {
protected:
    CancelButton() {
        AddSubsystem(1, "Base", "");
        test::Steps().Actions["SEARCHFILES"] = [this](TStepContext& context) {
            SetEvent(Reporting.Get());
            for (int n = 0;; ++n) {
                if (!context.Progress.SetProgress(n % 100, "Searching", 0)) return false;
                ++Reports;
                if (WaitForSingleObject(Release.Get(), 0) == WAIT_OBJECT_0) return true;
            }
        };
    }

    // Answers the Cancel question after checking that the thread is held at its report and
    // that the window goes on refreshing while the question is open.
    void AnswerWith(int answer) {
        Reporter.Answer = [this, answer](const TMessageRequest& request) {
            Questions.push_back(request);
            HeldDuringQuestion = RunContext->Progress.WaitUntilHeld(std::chrono::milliseconds(kTimeoutMs));
            RunContext->Progress.Report(42, "probe", 0, false);
            RefreshedDuringQuestion = ServeUntil([this] {
                return WindowText(GetDlgItem(Window, IDC_PROCESSMESLABEL)) == "probe" &&
                       SendMessageW(GetDlgItem(Window, IDC_PROGRESSBAR), PBM_GETPOS, 0, 0) == 42;
            });
            ReportsDuringQuestion = Reports.load();
            return answer;
        };
    }

    TKernelHandle Reporting = NewEvent();
    TKernelHandle Release = NewEvent();
    std::atomic<int> Reports{0};
    std::vector<TMessageRequest> Questions;
    bool HeldDuringQuestion = false;
    bool RefreshedDuringQuestion = false;
    int ReportsDuringQuestion = -1;
};

TEST_F(CancelButton, AnsweredNoTheWorkGoesOn) {
    AnswerWith(kIdNo);
    Start();
    ASSERT_TRUE(WaitServingMessages(Reporting.Get(), kTimeoutMs));
    ASSERT_TRUE(ServeUntil([this] { return WindowText(GetDlgItem(Window, IDC_PROCESSMESLABEL)) == "Searching"; }));
    EXPECT_EQ(WindowText(Window), "Installation of system Demo");
    EXPECT_EQ(WindowText(GetDlgItem(Window, IDC_BTNCANCEL)), "Cancel");

    ClickCancel();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text,
              "Installation is not complete.\r\nThe system will be installed uncorrectly.\r\n\r\nAbort installation?");
    EXPECT_EQ(Questions[0].Flags, kMbTaskModal | kMbYesNo);
    EXPECT_TRUE(HeldDuringQuestion);
    EXPECT_TRUE(RefreshedDuringQuestion);
    // Resumed: the reports go on.
    ASSERT_TRUE(ServeUntil([this] { return Reports.load() > ReportsDuringQuestion + 3; }));
    EXPECT_FALSE(RunContext->Progress.Terminated());
    SetEvent(Release.Get());
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(Choices.Succeeded);
}

TEST_F(CancelButton, AnsweredYesTheRunStopsAtItsNextReport) {
    AnswerWith(kIdYes);
    Start();
    ASSERT_TRUE(WaitServingMessages(Reporting.Get(), kTimeoutMs));
    ClickCancel();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_TRUE(HeldDuringQuestion);
    ASSERT_TRUE(WaitFinished());
    EXPECT_FALSE(Choices.Succeeded);
    EXPECT_EQ(test::Steps().Calls, std::vector<std::string>{"SEARCHFILES"});  // INSTALL went no further
    EXPECT_EQ(Reports.load(), ReportsDuringQuestion);
    EXPECT_EQ(LogLinesStarting(" terminate of install thread").size(), 1u);
}

// The libraries as the Cancel button sees them, asking their questions on the UI thread.
class TFakeLibraries : public TLibraryRunControl {
public:
    bool AskingQuestions() const override { return Asking; }
    void SuspendAll() override { Calls.push_back("SuspendAll"); }
    void ResumeAll() override { Calls.push_back("ResumeAll"); }
    bool Asking = true;
    std::vector<std::string> Calls;
};

// While the libraries ask their questions the thread waits for them on the UI thread: the
// Cancel question suspends and resumes the libraries but does not pause the thread.
TEST_F(CancelButton, DuringTheLibrariesQuestionsSuspendsThemNotTheThread) {
    TFakeLibraries libraries;
    bool pausedDuringQuestion = true;
    test::Steps().Actions.erase("SEARCHFILES");
    Settings.InstallTypeCheck = false;
    test::Steps().LibraryAction = [&](TStepContext& context, TLibraryMode) {
        context.SetLoader(&libraries);
        Synchronize([&] {  // ASKALL: the libraries' questions run on the UI thread
            ClickCancel();
        });
        context.SetLoader(nullptr);
        // As the real run does, it leaves through its clean-ups when it sees the cancel.
        if (context.Progress.Terminated()) test::Steps().Libraries = {false, true};
    };
    Reporter.Answer = [&](const TMessageRequest& request) {
        Questions.push_back(request);
        pausedDuringQuestion = RunContext->Progress.Paused();
        return static_cast<int>(kIdYes);
    };
    Start();
    ASSERT_TRUE(WaitFinished());
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_FALSE(pausedDuringQuestion);
    EXPECT_EQ(libraries.Calls, (std::vector<std::string>{"SuspendAll", "ResumeAll"}));
    EXPECT_FALSE(Choices.Succeeded);  // Yes: the run was cancelled during the library run
}

TEST_F(InstallThread, AnErrorEscapingAStepIsShownOnceAndTheWindowCloses) {
    AddSubsystem(1, "Base", "");
    Choices.Succeeded = false;
    test::Steps().Actions["SEARCHFILES"] = [](TStepContext&) -> bool {
        throw EConvertError("'x' is not a valid integer value");
    };
    Start();
    ASSERT_TRUE(WaitFinished());
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "EConvertError: 'x' is not a valid integer value");
    EXPECT_EQ(Messages.Shown[0].Flags, kMbTaskModal | kMbIconError);
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_FALSE(Choices.Succeeded);
    EXPECT_EQ(LogLinesStarting(" done progress").size(), 1u);
    EXPECT_EQ(LogLinesStarting(" OUT procedure EXTERNALPERFORM").size(), 1u);
    EXPECT_TRUE(LogLinesStarting(" terminate of install thread").empty());
}

}  // namespace
}  // namespace kor
