// The loader and the call protocol against the test library through real LoadLibrary and
// GetProcAddress: what is called in which order with which arguments, what each answer does to
// the marks, the messages and the log lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "LibsFixture.h"
#include "libs/Instload.h"
#include "platform/Messages.h"

namespace kor::test {

namespace {

std::vector<std::string> Logged;
KORLIB_BOOL ProgressAnswer = 1;

void KORLIB_CALL TestLog(const char* text) { Logged.push_back(text); }
KORLIB_BOOL KORLIB_CALL TestProgress(std::int32_t position, const char* text, std::int32_t extra) {
    AppendRecord("installer Progress(" + std::to_string(position) + "," + text + "," + std::to_string(extra) + ")");
    return ProgressAnswer;
}
void KORLIB_CALL TestHide() { AppendRecord("installer HideProgress"); }
void KORLIB_CALL TestShow() { AppendRecord("installer ShowProgress"); }

// The log lines of one library's SETPARAMS when it exports everything and accepts everything.
std::vector<std::string> FullSetParams() {
    return {" setup: IN function SETPARAMS",
            " setup: call SETEXTERNALPARAMETER",
            " setup: call SETUIGREGIM",
            " setup: call SETQUESTIONSLEVEL",
            " setup: call SETUNATTENDED",
            " setup: call SETPATH",
            " setup: call SETCLIENTNUMBER",
            " setup: call SETPROGRESSCALLBACK",
            " setup: call SETSESSIONNAME",
            " setup: call SETHIDEPROGRESSCALLBACK",
            " setup: call SETSHOWPROGRESSCALLBACK",
            " setup: OUT function SETPARAMS"};
}

// What the test library records for SETALL of one library that accepts everything.
std::vector<std::string> FullSetAllRecord(const std::string& dll, const std::string& treeHex,
                                          const std::string& parameter, int mode) {
    return {dll + " SetLogCallBack(set)",
            dll + " SetTreePointer(" + treeHex + ")",
            dll + " SetExternalParameter(" + parameter + ")",
            dll + " SetIUGRegim(" + std::to_string(mode) + ")",
            dll + " SetQuestionsLevel(2)",
            dll + " SetUnattended(0)",
            dll + " SetPath(C:\\Inst)",
            dll + " SetClientNumber(0)",
            dll + " SetProgressCallBack(set)",
            dll + " SetSessionName()",
            dll + " SetHideProgressCallBack(set)",
            dll + " SetShowProgressCallBack(set)"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class Loader : public TLibsTest {
protected:
    void SetUp() override {
        TLibsTest::SetUp();
        Logged.clear();
        ProgressAnswer = 1;
    }
    std::unique_ptr<TDllLoader> MakeLoader(std::uint8_t mode, std::uint8_t language = 1) {
        auto loader = std::make_unique<TDllLoader>(Messages);
        loader->Tree = &tree_;
        loader->SetMode(static_cast<TLibraryMode>(mode));  // the byte the libraries receive
        loader->Language = language;
        loader->LogPrefix = "setup";
        loader->LogProc = TestLog;
        loader->ProgressProc = TestProgress;
        loader->HideProgressProc = TestHide;
        loader->ShowProgressProc = TestShow;
        loader->QuestionsLevel = 2;
        loader->InstallPath = "C:\\Inst";
        loader->SearchFolders = {dir_->Path()};
        return loader;
    }
    // The log line of a library found in the scratch directory.
    std::string Found(const std::string& name) const {
        return " setup: library " + name + " found at " + (*dir_ / name);
    }
};

// One whole run: every export in the fixed order with its arguments, the tree buffer byte for
// byte, a result with garbage above its low byte read as its low byte, and the marks after.
TEST_F(Loader, WholeRunCallsEveryExportInOrder) {
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll", "Perform=0x301");
    TSysNode& viewer = Add(tree_, 2, "Viewer");
    Add(viewer, 3, "Samples");
    TSysNode& b = Add(tree_, 4, "B", "b.dll", "AskQuestions=0xff01");
    Add(b, 5, "BChild");
    auto loader = MakeLoader(1);

    ASSERT_TRUE(loader->LoadDlls());
    EXPECT_EQ(loader->RecordCount(), 3);
    EXPECT_EQ(MarkedNames(), "Viewer Samples");  // a library-less subsystem with all below it
    EXPECT_EQ(loader->SETALL(), lrDone);
    EXPECT_EQ(MarkedNames(), "A Viewer Samples B");
    loader->ASKALL();
    EXPECT_EQ(loader->AskResult, lrDone);
    EXPECT_EQ(loader->PERFORMALL(), lrDone);
    EXPECT_EQ(MarkedNames(), "A Viewer Samples B");
    loader->ApplyResults();
    EXPECT_EQ(MarkedNames(), "A Viewer Samples B");  // BChild's state byte stayed 0: not set up
    ASSERT_TRUE(loader->UNLOADDLLS());
    EXPECT_EQ(GetModuleHandleA("a.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("b.dll"), nullptr);

    const std::string treeA = Hex(Int32(41) + Int32(33) + std::string(2, '\0') + Int32(5) + "a.dll" + Int32(13) +
                                  "Perform=0x301" + Int32(1) + "A" + Int32(0));
    const std::string bChild =
        Int32(28) + Int32(20) + std::string(2, '\0') + Int32(0) + Int32(0) + Int32(6) + "BChild" + Int32(0);
    const std::string treeB = Hex(Int32(79) + Int32(39) + std::string(2, '\0') + Int32(5) + "b.dll" + Int32(19) +
                                  "AskQuestions=0xff01" + Int32(1) + "B" + Int32(1) + bChild);
    EXPECT_EQ(Record(), Concat({FullSetAllRecord("a.dll", treeA, "Perform=0x301", 1),
                                FullSetAllRecord("b.dll", treeB, "AskQuestions=0xff01", 1),
                                {"installer HideProgress", "a.dll AskQuestions()", "installer HideProgress",
                                 "installer ShowProgress", "installer HideProgress", "b.dll AskQuestions()",
                                 "installer HideProgress", "installer ShowProgress", "a.dll Perform()",
                                 "installer Progress(100,,0)", "installer Progress(100,,0)", "b.dll Perform()",
                                 "installer Progress(100,,0)", "installer Progress(100,,0)"}}));
    EXPECT_EQ(
        Logged,
        Concat({{" setup: IN function LoadDlls", Found("a.dll"), " setup: library a.dll loaded successful",
                 Found("b.dll"), " setup: library b.dll loaded successful", " setup: OUT function LoadDlls",
                 " setup: IN function SETALL", " setup: get functions addesses : A", " setup: set all : A",
                 " setup: call SETLOGCALLBACK", " setup: call SETTREEPOINTER"},
                FullSetParams(),
                {" setup: get functions addesses : B", " setup: set all : B", " setup: call SETLOGCALLBACK",
                 " setup: call SETTREEPOINTER"},
                FullSetParams(),
                {" setup: OUT function SETALL", " setup: IN procedure ASKALL", " setup: before calling AskQuestions :A",
                 " setup: AskQuestions = TRUE  :A", " setup: before calling AskQuestions :B",
                 " setup: AskQuestions = TRUE  :B", " setup: OUT procedure ASKALL", " setup: IN procedure PERFORMALL",
                 " setup: before calling Perform :A", "testlib: performing", " setup: Perform = TRUE  :A",
                 " setup: before calling Perform :B", "testlib: performing", " setup: Perform = TRUE  :B",
                 " setup: OUT procedure PERFORMALL", " setup: IN function UNLOADDLLS",
                 " setup: OUT function UNLOADDLLS"}}));
}

// Uninstallation mode hands 2 over in the byte slot; without a prefix the lines carry a blank.
TEST_F(Loader, RemovalModeAndLinesWithoutPrefix) {
    CopyLibrary("a.dll");
    Add(tree_, 1, "A", "a.dll", "p");
    auto loader = MakeLoader(2);
    loader->LogPrefix.clear();
    ASSERT_TRUE(loader->LoadDlls());
    EXPECT_EQ(loader->SETALL(), lrDone);
    const std::vector<std::string> record = Record();
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[3], "a.dll SetIUGRegim(2)");
    EXPECT_EQ(Logged.front(), " IN function LoadDlls");
    loader->UNLOADDLLS();
}

struct TLoadCase {
    std::uint8_t Mode;
    std::uint8_t Language;
    const char* Shown;
    const char* Logged;
};

// A library missing in the middle of three: the first stays loaded and recorded, the message
// of the mode in the language chosen (the log always English), the third is not tried.
TEST_F(Loader, MissingLibraryInTheMiddleStopsLoading) {
    const std::vector<TLoadCase> cases = {
        {1, 0, "Не удалось загрузить missing.dll. Инсталляция будет прервана.",
         " setup: not load lybrary  missing.dll.Installation will be aborted"},
        {1, 1, "not load lybrary  missing.dll.Installation will be aborted",
         " setup: not load lybrary  missing.dll.Installation will be aborted"},
        {2, 0, "Не удалось загрузить missing.dll. Денсталяция будет прервана.",
         " setup: not load lybrary  missing.dll.Unnstallation will be aborted"},
        {2, 1, "not load lybrary  missing.dll.Unnstallation will be aborted",
         " setup: not load lybrary  missing.dll.Unnstallation will be aborted"},
    };
    CopyLibrary("a.dll");
    CopyLibrary("c.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "M", "missing.dll");
    Add(tree_, 3, "C", "c.dll");
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        Logged.clear();
        Messages = TScriptedMessages();
        auto loader = MakeLoader(c.Mode, c.Language);
        EXPECT_FALSE(loader->LoadDlls());
        ASSERT_EQ(loader->RecordCount(), 1);
        EXPECT_NE(loader->GetRecord(0)->LibHandle.Get(), nullptr);
        EXPECT_EQ(loader->GetRecord(1), nullptr);
        EXPECT_EQ(GetModuleHandleA("c.dll"), nullptr);
        ASSERT_EQ(Messages.Shown.size(), 1u);
        EXPECT_EQ(Messages.Shown[0].Text, c.Shown);
        EXPECT_EQ(Messages.Shown[0].Flags, 0x2010u);
        EXPECT_EQ(Messages.Shown[0].Caption, "");
        EXPECT_EQ(Logged, (std::vector<std::string>{
                              " setup: IN function LoadDlls", Found("a.dll"), " setup: library a.dll loaded successful",
                              " setup: library missing.dll is in none of the installer's folders: " + dir_->Path(),
                              c.Logged, " setup: OUT function LoadDlls"}));
        EXPECT_TRUE(loader->UNLOADDLLS());
        EXPECT_EQ(GetModuleHandleA("a.dll"), nullptr);
    }
}

struct TSetAllCase {
    const char* Parameter;
    std::uint8_t Mode;
    std::vector<int> Answers;        // to the boxes, in order
    std::vector<std::string> Shown;  // English texts
    std::vector<unsigned> Flags;
    std::uint8_t Result;
    const char* Marked;
    std::vector<std::string> LoggedTail;  // the lines after the failing library's last call
};

// A library that refuses its tree, its parameter or the mode: the message, the abort question,
// and what Yes and No do.
TEST_F(Loader, RefusalsInSetAll) {
    const std::string abortQ = "To abort installation?";
    const std::vector<TSetAllCase> cases = {
        {"SetTreePointer=0",
         1,
         {kIdOk, kIdNo},
         {"error of transmission of tree of subsystems", abortQ},
         {0x2010, 0x2024},
         lrDone,
         "B",
         {" setup: call SETTREEPOINTER", " setup: error of transmission of tree of subsystems",
          " setup: error sending subsystems params : A", " setup: To abort installation?"}},
        {"SetExternalParameter=0",
         1,
         {kIdOk, kIdNo},
         {"Invalid parameter. Subsystem ASectiondoes not installing", abortQ},
         {0x2010, 0x2024},
         lrDone,
         "B",
         {" setup: call SETEXTERNALPARAMETER", " setup: Invalid parameter. Subsystem ASectiondoes not installing",
          " setup: error sending subsystems params : A", " setup: To abort installation?"}},
        {"SetExternalParameter=0",
         2,
         {kIdOk, kIdNo},
         {"Invalid parameter. Subsystem ASectiondoes not uninstalling", "To abort uninstallation?"},
         {0x2010, 0x2024},
         lrDone,
         "B",
         {" setup: call SETEXTERNALPARAMETER", " setup: Invalid parameter. Subsystem ASectiondoes not uninstalling",
          " setup: error sending subsystems params : A", " setup: To abort uninstallation?"}},
        // Only the low byte counts: 0x100 is false.
        {"SetIUGRegim=0x100",
         1,
         {kIdOk, kIdYes},
         {"library a.dll do not have install regim.\r\nSubsystem ASection not will be installed", abortQ},
         {0x2030, 0x2024},
         lrAbort,
         "",
         {" setup: call SETUIGREGIM",
          " setup: library a.dll do not have install regim.\r\nSubsystem ASection not will be installed",
          " setup: error sending subsystems params : A", " setup: To abort installation?",
          " setup: user abort installing"}},
        {"SetIUGRegim=0",
         2,
         {kIdOk, kIdYes},
         {"library a.dll do not have install regim.\r\nSubsystem ASection not will be uninstalled",
          "To abort uninstallation?"},
         {0x2030, 0x2024},
         lrAbort,
         "",
         {" setup: call SETUIGREGIM",
          " setup: library a.dll do not have install regim.\r\nSubsystem ASection not will be uninstalled",
          " setup: error sending subsystems params : A", " setup: To abort uninstallation?",
          " setup: user abort uninstalling"}},
    };
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "B", "b.dll");
    for (const TSetAllCase& c : cases) {
        SCOPED_TRACE(std::string(c.Parameter) + " mode " + std::to_string(c.Mode));
        tree_.GetChild(0)->Info.Parameter = c.Parameter;
        for (TSysNode* node : tree_.AllNodes()) node->Info.Marked = false;
        Logged.clear();
        ClearRecord();
        Messages = TScriptedMessages(c.Answers);
        auto loader = MakeLoader(c.Mode);
        ASSERT_TRUE(loader->LoadDlls());
        EXPECT_EQ(loader->SETALL(), c.Result);
        EXPECT_EQ(MarkedNames(), c.Marked);
        ASSERT_EQ(Messages.Shown.size(), c.Shown.size());
        for (std::size_t i = 0; i < c.Shown.size(); ++i) {
            EXPECT_EQ(Messages.Shown[i].Text, c.Shown[i]);
            EXPECT_EQ(Messages.Shown[i].Flags, c.Flags[i]);
        }
        // The failing library's lines end as listed; on No the second library follows.
        auto tail = std::find(Logged.begin(), Logged.end(), c.LoggedTail.front());
        ASSERT_NE(tail, Logged.end());
        EXPECT_EQ(std::vector<std::string>(tail, tail + static_cast<std::ptrdiff_t>(c.LoggedTail.size())),
                  c.LoggedTail);
        const bool secondAsked = std::find(Logged.begin(), Logged.end(), " setup: set all : B") != Logged.end();
        EXPECT_EQ(secondAsked, c.Result != lrAbort);
        EXPECT_EQ(Logged.back() == " setup: OUT function SETALL", c.Result != lrAbort);
        loader->UNLOADDLLS();
    }
}

// The Russian texts of the same refusals.
TEST_F(Loader, RefusalMessagesInRussian) {
    CopyLibrary("a.dll");
    Add(tree_, 1, "A", "a.dll", "SetTreePointer=0");
    {
        Messages = TScriptedMessages({kIdOk, kIdNo});
        auto loader = MakeLoader(1, 0);
        ASSERT_TRUE(loader->LoadDlls());
        loader->SETALL();
        ASSERT_EQ(Messages.Shown.size(), 2u);
        EXPECT_EQ(Messages.Shown[0].Text, "Ошибка при передаче дерева подсистем");
        EXPECT_EQ(Messages.Shown[1].Text, "Прервать инсталляцию?");
        loader->UNLOADDLLS();
    }
    tree_.GetChild(0)->Info.Parameter = "SetExternalParameter=0";
    {
        Messages = TScriptedMessages({kIdOk, kIdNo});
        auto loader = MakeLoader(2, 0);
        ASSERT_TRUE(loader->LoadDlls());
        loader->SETALL();
        ASSERT_EQ(Messages.Shown.size(), 2u);
        EXPECT_EQ(Messages.Shown[0].Text, "Неверный параметр. Система ASectionне будет удалена");
        EXPECT_EQ(Messages.Shown[1].Text, "Прервать деинсталляцию?");
        loader->UNLOADDLLS();
    }
    tree_.GetChild(0)->Info.Parameter = "SetIUGRegim=0";
    {
        Messages = TScriptedMessages({kIdOk, kIdNo});
        auto loader = MakeLoader(1, 0);
        ASSERT_TRUE(loader->LoadDlls());
        loader->SETALL();
        ASSERT_EQ(Messages.Shown.size(), 2u);
        EXPECT_EQ(Messages.Shown[0].Text,
                  "Библиотека a.dll не поддерживает режим инсталляции.\r\nСистема ASection не будет установлена");
        loader->UNLOADDLLS();
    }
}

struct TAnswerCase {
    const char* Answer;  // of the first library's AskQuestions or Perform
    std::uint8_t Mode;
    std::vector<int> Answers;  // to the abort question
    std::uint8_t Result;       // AskResult, or PERFORMALL's result
    const char* Marked;        // after the step
    bool SecondCalled;
    const char* Line;  // the first library's answer line ("" for none)
};

// AskQuestions answering 0 (No / Yes), 1, 2 and an unknown value, with a second library after it.
TEST_F(Loader, AskQuestionsAnswers) {
    const std::vector<TAnswerCase> cases = {
        {"1", 1, {}, lrDone, "A B", true, " setup: AskQuestions = TRUE  :A"},
        {"0", 1, {kIdNo}, lrDone, "B", true, " setup: AskQuestions = FALSE  :A"},
        {"0", 1, {kIdYes}, lrAbort, "B", false, " setup: AskQuestions = FALSE  :A"},  // B keeps its mark from SETALL
        {"2", 1, {}, lrAbort, "B", true, " setup: abort installation"},
        {"7", 1, {}, lrDone, "B", true, ""},
        {"0x200", 1, {kIdNo}, lrDone, "B", true, " setup: AskQuestions = FALSE  :A"},
    };
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "B", "b.dll");
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        tree_.GetChild(0)->Info.Parameter = std::string("AskQuestions=") + c.Answer;
        Messages = TScriptedMessages(c.Answers);
        auto loader = MakeLoader(c.Mode);
        ASSERT_TRUE(loader->LoadDlls());
        ASSERT_EQ(loader->SETALL(), lrDone);
        Logged.clear();
        ClearRecord();
        loader->ASKALL();
        EXPECT_EQ(loader->AskResult, c.Result);
        EXPECT_EQ(MarkedNames(), c.Marked);
        const std::vector<std::string> record = Record();
        EXPECT_EQ(std::count(record.begin(), record.end(), "b.dll AskQuestions()"), c.SecondCalled ? 1 : 0);
        if (*c.Line) {
            EXPECT_NE(std::find(Logged.begin(), Logged.end(), c.Line), Logged.end());
        }
        EXPECT_EQ(Logged.back(), " setup: OUT procedure ASKALL");
        if (!c.Answers.empty()) {
            ASSERT_EQ(Messages.Shown.size(), 1u);
            EXPECT_EQ(Messages.Shown[0].Text, "subsystem A was not installated.\r\nTo abort installation?");
            EXPECT_EQ(Messages.Shown[0].Flags, 0x2024u);
        } else {
            EXPECT_TRUE(Messages.Shown.empty());
        }
        loader->UNLOADDLLS();
    }
}

// Perform answering 0 (No / Yes), 1, 2 in both modes and an unknown value.
TEST_F(Loader, PerformAnswers) {
    const std::vector<TAnswerCase> cases = {
        {"1", 1, {}, lrDone, "A B", true, " setup: Perform = TRUE  :A"},
        {"0", 1, {kIdNo}, lrDone, "B", true, " setup: Perform = FALSE  :A"},
        {"0", 1, {kIdYes}, lrAbort, "B", false, " setup: user abort installation"},
        {"2", 1, {}, lrAbort, "A B", true, " setup: abort installation"},
        {"2", 2, {}, lrAbort, "B", true, " setup: abort installation"},
        {"9", 1, {}, lrDone, "B", true, ""},
    };
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "B", "b.dll");
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.Answer) + " mode " + std::to_string(c.Mode));
        tree_.GetChild(0)->Info.Parameter = std::string("Perform=") + c.Answer;
        Messages = TScriptedMessages(c.Answers);
        auto loader = MakeLoader(c.Mode);
        ASSERT_TRUE(loader->LoadDlls());
        ASSERT_EQ(loader->SETALL(), lrDone);
        Logged.clear();
        ClearRecord();
        EXPECT_EQ(loader->PERFORMALL(), c.Result);
        EXPECT_EQ(MarkedNames(), c.Marked);
        const std::vector<std::string> record = Record();
        EXPECT_EQ(std::count(record.begin(), record.end(), "b.dll Perform()"), c.SecondCalled ? 1 : 0);
        // After a Yes the loop ends at once: one report for A, none after the question.
        EXPECT_EQ(std::count(record.begin(), record.end(), "installer Progress(100,,0)"), c.SecondCalled ? 4 : 1);
        if (*c.Line) {
            EXPECT_NE(std::find(Logged.begin(), Logged.end(), c.Line), Logged.end());
        }
        EXPECT_EQ(Logged.back(), " setup: OUT procedure PERFORMALL");
        if (c.Mode == 2 && !c.Answers.empty()) {
            EXPECT_EQ(Messages.Shown[0].Text, "subsystem A was not uninstallated.\r\nTo abort uninstallation?");
        }
        loader->UNLOADDLLS();
    }
}

// A cancelled run: the report after Perform answers false and PERFORMALL returns at once,
// without its closing line and without calling the next library.
TEST_F(Loader, CancelledReportEndsPerformAll) {
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "B", "b.dll");
    auto loader = MakeLoader(1);
    ASSERT_TRUE(loader->LoadDlls());
    ASSERT_EQ(loader->SETALL(), lrDone);
    ClearRecord();
    Logged.clear();
    ProgressAnswer = 0;
    EXPECT_EQ(loader->PERFORMALL(), lrDone);
    EXPECT_EQ(Record(), (std::vector<std::string>{"a.dll Perform()", "installer Progress(100,,0)"}));
    EXPECT_EQ(std::vector<std::string>(Logged.end() - 2, Logged.end()),
              (std::vector<std::string>{" setup: before calling Perform :A", "testlib: performing"}));
    EXPECT_EQ(MarkedNames(), "B");  // A was unmarked before its call and not marked again
    loader->UNLOADDLLS();
}

// A library exporting nothing but Perform: SETALL calls nothing and marks it; ASKALL unmarks it
// (no AskQuestions), so PERFORMALL skips it; ABORT finds no UserAbort.
TEST_F(Loader, LibraryWithOnlyPerform) {
    CopyLibrary("p.dll", true);
    Add(tree_, 1, "P", "p.dll");
    auto loader = MakeLoader(1);
    ASSERT_TRUE(loader->LoadDlls());
    Logged.clear();
    EXPECT_EQ(loader->SETALL(), lrDone);
    EXPECT_EQ(Logged, (std::vector<std::string>{" setup: IN function SETALL", " setup: get functions addesses : P",
                                                " setup: set all : P", " setup: IN function SETPARAMS",
                                                " setup: OUT function SETPARAMS", " setup: OUT function SETALL"}));
    EXPECT_EQ(MarkedNames(), "P");
    EXPECT_EQ(loader->TreeBuffers().size(), 1u);
    EXPECT_EQ(loader->TreeBuffers()[0], nullptr);
    loader->ASKALL();
    EXPECT_EQ(loader->AskResult, lrDone);
    EXPECT_EQ(MarkedNames(), "");
    EXPECT_EQ(loader->PERFORMALL(), lrDone);
    loader->ABORT();
    EXPECT_EQ(Record(), (std::vector<std::string>{"installer HideProgress"}));
    loader->UNLOADDLLS();
}

// SETALL without any library: its two framing lines and nothing else.
TEST_F(Loader, NoLibraries) {
    Add(tree_, 1, "A");
    auto loader = MakeLoader(1);
    ASSERT_TRUE(loader->LoadDlls());
    Logged.clear();
    EXPECT_EQ(loader->SETALL(), lrDone);
    EXPECT_EQ(Logged, (std::vector<std::string>{" setup: IN function SETALL", " setup: OUT function SETALL"}));
    EXPECT_EQ(loader->PERFORMALL(), lrDone);
    EXPECT_EQ(MarkedNames(), "A");
    EXPECT_EQ(loader->UNLOADDLLS(), true);
}

struct TApplyCase {
    const char* Parameter;
    bool SavedMarkOnC2;
    const char* Marked;
};

// The state bytes a library leaves are carried back into the subsystems below its own; its own
// subsystem keeps the protocol's mark; a saved mark cannot be taken away; a buffer whose child
// count the library overwrote leaves the children as they were.
TEST_F(Loader, ResultsAppliedFromTheTreeBuffer) {
    const std::vector<TApplyCase> cases = {
        {"set=C1,C2", false, "A C1 C2"},         {"set=C1", false, "A C1"},  // C2 left at 0: not set up
        {"set=C1,C2;clear=A", false, "A C1 C2"},  // the top-level mark is not taken from the block
        {"set=C1,C2;clear=C2", false, "A C1"},   {"clear=C2", true, "A C2"},  // SavedMark
        {"set=C1,C2;scribble=1", false, "A"},                                 // count overwritten: children not read
    };
    CopyLibrary("a.dll");
    TSysNode& a = Add(tree_, 1, "A", "a.dll");
    Add(a, 2, "C1");
    TSysNode& c2 = Add(a, 3, "C2");
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.Parameter);
        a.Info.Parameter = c.Parameter;
        for (TSysNode* node : tree_.AllNodes()) node->Info.Marked = false;
        c2.Info.SavedMark = c.SavedMarkOnC2;
        auto loader = MakeLoader(1);
        ASSERT_TRUE(loader->LoadDlls());
        ASSERT_EQ(loader->SETALL(), lrDone);
        loader->ASKALL();
        ASSERT_EQ(loader->PERFORMALL(), lrDone);
        loader->ApplyResults();
        EXPECT_EQ(MarkedNames(), c.Marked);
        loader->UNLOADDLLS();
    }
}

// ABORT calls UserAbort of every library that exports it.
TEST_F(Loader, AbortCallsEveryLibrary) {
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "N");
    Add(tree_, 3, "B", "b.dll");
    auto loader = MakeLoader(1);
    ASSERT_TRUE(loader->LoadDlls());
    Logged.clear();
    loader->ABORT();
    EXPECT_EQ(Record(), (std::vector<std::string>{"a.dll UserAbort()", "b.dll UserAbort()"}));
    EXPECT_EQ(Logged, (std::vector<std::string>{" setup: IN procedure ABORT", " setup: OUT procedure ABORT"}));
    loader->UNLOADDLLS();
}

}  // namespace
}  // namespace kor::test

namespace kor::test {
namespace {

struct TFaultCase {
    const char* Parameter;
    const char* Step;
    const char* LinePrefix;  // of the logged fault
    const char* LineSuffix;
};

// A library that faults or lets an exception escape is stopped at the call boundary: the step
// logs which library and which call and ends as an error, and the installer goes on calling
// libraries on the same thread afterwards.
TEST_F(Loader, FaultsInsideALibraryAreContainedAtTheCall) {
    const std::vector<TFaultCase> cases = {
        {"fault=Perform", "PERFORMALL", " setup: ELibraryFault : access violation (exception C0000005 at ",
         ") in library a.dll, call Perform"},
        {"raise=Perform", "PERFORMALL", " setup: ELibraryFault : unhandled exception (exception E0424242 at ",
         ") in library a.dll, call Perform"},
        {"fault=AskQuestions", "ASKALL", " setup: ELibraryFault : access violation (exception C0000005 at ",
         ") in library a.dll, call AskQuestions"},
        {"fault=SetExternalParameter", "SETALL", " setup: ELibraryFault : access violation (exception C0000005 at ",
         ") in library a.dll, call SetExternalParameter"},
    };
    CopyLibrary("a.dll");
    CopyLibrary("b.dll");
    Add(tree_, 1, "A", "a.dll");
    Add(tree_, 2, "B", "b.dll");
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.Parameter);
        tree_.GetChild(0)->Info.Parameter = c.Parameter;
        for (TSysNode* node : tree_.AllNodes()) node->Info.Marked = false;
        Messages = TScriptedMessages({kIdNo});
        auto loader = MakeLoader(1);
        ASSERT_TRUE(loader->LoadDlls());
        Logged.clear();
        const std::string step = c.Step;
        if (step == "SETALL") {
            EXPECT_EQ(loader->SETALL(), lrDone);  // SETPARAMS fails: the subsystem is dropped on No
            EXPECT_EQ(MarkedNames(), "B");
        } else {
            ASSERT_EQ(loader->SETALL(), lrDone);
            if (step == "ASKALL") {
                loader->ASKALL();
                EXPECT_EQ(loader->AskResult, lrError);
            } else {
                loader->ASKALL();
                EXPECT_EQ(loader->PERFORMALL(), lrError);
            }
            EXPECT_EQ(MarkedNames(), "B");  // A unmarked before its call; the loop ended there
        }
        auto line = std::find_if(Logged.begin(), Logged.end(), [&](const std::string& l) {
            return l.rfind(c.LinePrefix, 0) == 0 && l.size() > std::string(c.LineSuffix).size() &&
                   l.compare(l.size() - std::string(c.LineSuffix).size(), std::string::npos, c.LineSuffix) == 0;
        });
        EXPECT_NE(line, Logged.end());
        ClearRecord();
        loader->ABORT();  // the same thread calls into the libraries again
        EXPECT_EQ(Record(), (std::vector<std::string>{"a.dll UserAbort()", "b.dll UserAbort()"}));
        EXPECT_TRUE(loader->UNLOADDLLS());
    }
}

}  // namespace
}  // namespace kor::test

#if defined(__i386__)
namespace kor::test {
namespace {

// An export compiled as cdecl leaves its argument on the stack: the guard notices, puts the
// stack right and reports it as the library's fault (SETPARAMS fails, the subsystem is dropped).
TEST_F(Loader, CdeclExportIsCaughtByTheStackCheck) {
    CopyBuilt(KOR_TESTLIB_CDECL, "a.dll");
    Add(tree_, 1, "A", "a.dll");
    Messages = TScriptedMessages({kIdNo});
    auto loader = MakeLoader(1);
    ASSERT_TRUE(loader->LoadDlls());
    EXPECT_EQ(loader->SETALL(), lrDone);
    EXPECT_EQ(MarkedNames(), "");
    EXPECT_NE(
        std::find(
            Logged.begin(), Logged.end(),
            " setup: ELibraryFault : stack left unbalanced (not a stdcall export) in library a.dll, call SetPath"),
        Logged.end());
    ClearRecord();
    loader->ABORT();
    EXPECT_EQ(Record(), (std::vector<std::string>{"a.dll UserAbort()"}));
    EXPECT_TRUE(loader->UNLOADDLLS());
}

}  // namespace
}  // namespace kor::test
#endif
