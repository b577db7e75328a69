// The demo product's libraries through the loader: what their Perform leaves in the
// installation directory and reports back through the tree buffer, the progress library
// stopping and undoing its work when the progress report answers false, and both asking
// nothing when nobody is at the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "LibsFixture.h"
#include "libs/Instload.h"
#include "platform/Messages.h"
#include "platform/UniqueHandle.h"

namespace kor::test {

namespace {

int Reports = 0;
int ReportsBeforeCancel = 1000;

KORLIB_BOOL KORLIB_CALL CountingProgress(std::int32_t, const char*, std::int32_t) {
    return ++Reports <= ReportsBeforeCancel;
}

void KORLIB_CALL RecordLog(const char* text) { AppendRecord(std::string("log ") + text); }

struct THookTraits {
    using Handle = HHOOK;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { UnhookWindowsHookEx(h); }
};

// Every window this thread tries to create while it lives is counted and refused: a library
// that shows one fails the test at once instead of waiting for a click nobody makes.
class TWindowRefusal {
public:
    TWindowRefusal() : hook_(SetWindowsHookExW(WH_CBT, Refuse, nullptr, GetCurrentThreadId())) { Tried = 0; }
    bool Hooked() const { return hook_.IsValid(); }
    int Windows() const { return Tried; }

private:
    static inline int Tried = 0;
    static LRESULT CALLBACK Refuse(int code, WPARAM wParam, LPARAM lParam) {
        if (code != HCBT_CREATEWND) return CallNextHookEx(nullptr, code, wParam, lParam);
        ++Tried;
        return 1;
    }
    TUniqueHandle<THookTraits> hook_;
};

class DemoLibraries : public TLibsTest {
protected:
    void SetUp() override {
        TLibsTest::SetUp();
        Reports = 0;
        ReportsBeforeCancel = 1000;
    }
    std::unique_ptr<TDllLoader> MakeLoader(std::uint8_t mode) {
        auto loader = std::make_unique<TDllLoader>(Messages);
        loader->Tree = &tree_;
        loader->SetMode(static_cast<TLibraryMode>(mode));
        loader->ProgressProc = CountingProgress;
        loader->LogProc = RecordLog;
        loader->InstallPath = dir_->Path();
        loader->SearchFolders = {dir_->Path()};
        return loader;
    }
    // SETALL and PERFORMALL (the questions are the user's) and the results read back.
    std::uint8_t Perform(TDllLoader& loader) {
        EXPECT_TRUE(loader.LoadDlls());
        EXPECT_EQ(loader.SETALL(), lrDone);
        const std::uint8_t result = loader.PERFORMALL();
        loader.ApplyResults();
        loader.UNLOADDLLS();
        return result;
    }
    bool Exists(const std::string& name) const {
        return GetFileAttributesA((*dir_ / name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

TEST_F(DemoLibraries, ProgressLibraryReportsEveryStepAndMarksItsSubtree) {
    CopyBuilt(KOR_DEMOPROGRESS, "demoprog.dll");
    TSysNode& tools = Add(tree_, 3, "Tools", "demoprog.dll");
    Add(tools, 5, "Tool help");
    auto loader = MakeLoader(1);
    EXPECT_EQ(Perform(*loader), lrDone);
    EXPECT_EQ(MarkedNames(), "Tools Tool help");
    EXPECT_EQ(Reports, 30 + 2);  // its steps, then the installer's two reports after Perform
    const std::vector<std::string> lines = SplitLines(ReadFile(*dir_ / "tools-setup.txt"));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.back(), "step 30");
}

TEST_F(DemoLibraries, ProgressLibraryStopsAndUndoesWhenCancelled) {
    CopyBuilt(KOR_DEMOPROGRESS, "demoprog.dll");
    TSysNode& tools = Add(tree_, 3, "Tools", "demoprog.dll");
    Add(tools, 5, "Tool help");
    ReportsBeforeCancel = 3;
    auto loader = MakeLoader(1);
    EXPECT_EQ(Perform(*loader), lrDone);  // the cancelled report ends PERFORMALL at once
    EXPECT_EQ(Reports, 5);                // three steps, the refused fourth, the installer's one
    EXPECT_EQ(MarkedNames(), "");
    EXPECT_FALSE(Exists("tools-setup.txt"));
}

TEST_F(DemoLibraries, ViewerLibraryWritesItsConfigurationAndRemovesIt) {
    CopyBuilt(KOR_DEMOASK, "demoask.dll");
    TSysNode& viewer = Add(tree_, 2, "Viewer", "demoask.dll");
    Add(viewer, 4, "Samples");
    auto install = MakeLoader(1);
    EXPECT_EQ(Perform(*install), lrDone);
    EXPECT_EQ(MarkedNames(), "Viewer Samples");
    EXPECT_EQ(ReadFile(*dir_ / "viewer.cfg"), "[Viewer]\r\nstart=samples\r\n");

    for (TSysNode* node : tree_.AllNodes()) node->Info.Marked = false;
    auto removal = MakeLoader(2);
    removal->Language = 1;
    Messages = TScriptedMessages();
    removal->LoadDlls();
    removal->SETALL();
    removal->ASKALL();  // no question in a removal
    EXPECT_EQ(removal->PERFORMALL(), lrDone);
    removal->ApplyResults();
    removal->UNLOADDLLS();
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_EQ(MarkedNames(), "Viewer Samples");
    EXPECT_FALSE(Exists("viewer.cfg"));
}

// Nobody at the screen: neither library shows a window, the viewer starts with the samples (its
// default), and both say in the log what they took. With a person there the viewer does ask,
// which shows that a window would be caught.
TEST_F(DemoLibraries, UnattendedTheyShowNothingAndTakeTheirDefaults) {
    CopyBuilt(KOR_DEMOASK, "demoask.dll");
    CopyBuilt(KOR_DEMOPROGRESS, "demoprog.dll");
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        tree_.DeleteChildren();
        Add(Add(tree_, 2, "Viewer", "demoask.dll"), 4, "Samples");
        Add(Add(tree_, 3, "Tools", "demoprog.dll"), 5, "Tool help");
        ClearRecord();
        auto loader = MakeLoader(1);
        loader->Unattended = unattended;
        ASSERT_TRUE(loader->LoadDlls());
        ASSERT_EQ(loader->SETALL(), lrDone);
        {
            TWindowRefusal windows;
            ASSERT_TRUE(windows.Hooked());
            loader->ASKALL();
            EXPECT_EQ(windows.Windows() == 0, unattended) << windows.Windows() << " windows";
        }
        if (!unattended) {
            loader->UNLOADDLLS();
            continue;
        }
        EXPECT_EQ(loader->AskResult, lrDone);
        EXPECT_EQ(loader->PERFORMALL(), lrDone);
        loader->ApplyResults();
        loader->UNLOADDLLS();
        EXPECT_EQ(MarkedNames(), "Viewer Samples Tools Tool help");
        EXPECT_EQ(ReadFile(*dir_ / "viewer.cfg"), "[Viewer]\r\nstart=samples\r\n");
        const std::vector<std::string> record = Record();
        for (const char* line : {"log demoask: unattended, the defaults are taken: the viewer starts with the samples",
                                 "log demoprog: unattended, the defaults are taken: the tools are set up whole"})
            EXPECT_EQ(std::count(record.begin(), record.end(), line), 1) << line;
    }
}

}  // namespace
}  // namespace kor::test
