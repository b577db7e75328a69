// The save before a restart and the continuation after it, under Wine: temp.inf and the
// Startup shortcut written by MAKESAVEINT and read back by ReadSavedInfo, the failures that
// must keep Windows from restarting, partial state files, and the restart as it would be
// asked of the system (recorded, never made). Shell folders recorded in the scratch registry
// point into the scratch folder.
#include <windows.h>

#include "../shell/ShellTestSupport.h"
#include "ShellStepsFixture.h"
#include "engine/Restart.h"
#include "engine/Steps.h"
#include "model/InstIDF.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Registry.h"

namespace kor {
namespace {

using test::TScratchRegistry;
using testing::ElementsAre;

// Registry key names are compared without regard to case, so this spelling reaches the same key as
// the usual one; UseRoot writes its "Common Programs" and "Common Startup" values into the scratch
// registry, and one failure case deletes a value from it.
constexpr char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Used to restore the directory in TearDown and to check whether ReadSavedInfo moved into a saved
// directory or left the current one alone.
std::string CurrentDir() {
    char buffer[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
}

// With a null module handle GetModuleFileNameA reports the running test executable itself, which
// the saved shortcut is expected to target.
std::string ProgramFile() {
    char buffer[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return buffer;
}

class RestartStepsTest : public test::ShellStepsTest {
protected:
    // The current directory is saved before UseRoot and the tests change it, so TearDown can put
    // it back; COM has to be up before any shell link is written or read.
    void SetUp() override {
        ShellStepsTest::SetUp();
        ASSERT_TRUE(com_.Initialised());
        savedDir_ = CurrentDir();
        UseRoot(dir_.Path());
    }
    // SetupDescription is a global that LoadState fills, so it is dropped here to keep one test's
    // state file out of the next; the directory is restored before the base fixture tears down the
    // scratch folder.
    void TearDown() override {
        SetCurrentDirectoryA(savedDir_.c_str());
        SetupDescription.reset();
        ShellStepsTest::TearDown();
    }
    // Puts the Programs folder with its Startup folder, the install directory and the source
    // directory under root, with the shell folders recorded.
    void UseRoot(const std::string& root) {
        // root_ is set first because Startup(), StateFile() and Shortcut() all derive from it:
        // with root C:\t the Startup folder is C:\t\Programs\StartUp and temp.inf goes to
        // C:\t\inst; ForceDirectories on Startup also creates Programs.
        root_ = root;
        ASSERT_TRUE(ForceDirectories(Startup()));
        ASSERT_TRUE(ForceDirectories(root_ + "\\inst"));
        ASSERT_TRUE(ForceDirectories(root_ + "\\source"));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", root_ + "\\Programs");
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup", Startup());
        // StateFile() and the expected error text both build on this install directory, so it must
        // follow the root.
        choices_.InstallDir = root_ + "\\inst";
    }
    std::string Startup() const { return root_ + "\\Programs\\StartUp"; }
    std::string StateFile() const { return root_ + "\\inst\\temp.inf"; }
    std::string Shortcut() const { return Startup() + "\\continue KOR Setup.lnk"; }

    // The section name comes from the number, e.g. 2 gives "S2"; Parent is set only when parent is
    // itself a node, so subsystems added straight under a tree keep their default parent.
    static TSysNode* AddSubsystem(TCustomSysNode& parent, int number, const std::string& name) {
        TSysNode* node = AddNode(parent, name, false);
        node->Info.Number = number;
        node->Info.SectionName = "S" + std::to_string(number);
        if (const TSysNode* above = parent.AsNode()) node->Info.Parent = above->Info.Number;
        node->Info.FullName = name + " in full";
        return node;
    }
    // Replaces the global SetupDescription with a fresh load of temp.inf, so nothing of an earlier
    // load is left in it.
    void LoadState() {
        SetupDescription = std::make_unique<TIDFTextFile>();
        ASSERT_TRUE(SetupDescription->LoadFromFile(StateFile()));
    }
    // The body is prefixed with the header line and a blank line that the text IDF format starts
    // with, then loaded at once.
    void WriteState(const std::string& body) {
        test::WriteFile(StateFile(), "IDF-CPS-text\r\n\r\n" + body);
        LoadState();
    }

    TApplicationWindow application_;
    TComInit com_;
    std::string savedDir_;
    std::string root_;
};

TEST_F(RestartStepsTest, TheSavedStateAndItsShortcutBringTheRunBackAfterARestart) {
    choices_.ProgramGroup = "Demo Group";
    choices_.InstallLevel = 2;
    SystemName = "Demo System";
    CurrentLanguage = 1;
    SetupType = 1;
    TSysNode* base = AddSubsystem(choices_.InstallTree, 1, "Base");
    base->Info.Links = "EXE\\base.exe|Base?menu";
    AddSubsystem(*base, 2, "Tools");
    AddSubsystem(choices_.InstallTree, 3, "Docs");
    // A stale state file with a [Stale] section is left in place first, so the later load can show
    // the file is replaced rather than merged.
    test::WriteFile(StateFile(), "IDF-CPS-text\r\n\r\n[Stale]\r\nOld=1\r\n");
    // The run is saved from the source folder so that ReadSavedInfo is expected to move back into
    // it after the restart.
    ASSERT_TRUE(SetCurrentDirectoryA((dir_ / "source").c_str()));

    ASSERT_TRUE(MAKESAVEINT(context_));

    EXPECT_TRUE(messages_.Shown.empty());
    EXPECT_THAT(LogLines(), ElementsAre(" IN procedure MAKESAVEINT", " install information saved",
                                        " registry run was filled", " OUT procedure MAKESAVEINT"));
    test::TShortcut shortcut = test::ReadShortcut(Shortcut());
    EXPECT_EQ(shortcut.Target, ProgramFile());
    EXPECT_EQ(shortcut.Arguments, StateFile());
    // rfind('\\') + 1 keeps the trailing separator: for C:\t\run.exe the working directory is
    // C:\t\.
    EXPECT_EQ(shortcut.WorkingDirectory, ProgramFile().substr(0, ProgramFile().rfind('\\') + 1));
    EXPECT_EQ(shortcut.IconFile, "");

    // The next start: nothing of this run is left but the state file.
    ResetRunValues();
    // ResetRunValues is followed by clearing the language, as TearDown does, so every value
    // checked afterwards can only come from the state file.
    CurrentLanguage = 0;
    TInstallChoices after;
    // amAddRemove, the wizard default directory and a leftover removal node are all values the
    // saved state must overwrite or clear.
    after.ActionMode = amAddRemove;
    after.InstallDir = "C:\\Wizard Default";
    AddSubsystem(after.RemoveTree, 9, "Leftover");
    TStepContext continued(after, messages_);
    // The test leaves the source folder, so the move back into it can be seen.
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
    LoadState();
    EXPECT_EQ(SetupDescription->SectionByName("Stale"), nullptr);  // replaced, not merged

    ReadSavedInfo(continued);

    EXPECT_EQ(CurrentDir(), dir_ / "source");
    EXPECT_EQ(SystemName, "Demo System");
    EXPECT_EQ(CurrentLanguage, 1);
    EXPECT_EQ(SetupType, 1);
    EXPECT_EQ(after.ActionMode, amInstall);
    EXPECT_EQ(after.InstallDir, root_ + "\\inst");
    EXPECT_EQ(after.ProgramGroup, "Demo Group");
    EXPECT_EQ(after.InstallLevel, 2);
    EXPECT_EQ(after.RemoveTree.ChildCount(), 0);
    ASSERT_EQ(after.InstallTree.ChildCount(), 2);
    const TSysNode* readBase = after.InstallTree.GetChild(0);
    EXPECT_EQ(readBase->Info.Number, 1);
    EXPECT_EQ(readBase->Info.ShortName, "Base");
    EXPECT_EQ(readBase->Info.Links, "EXE\\base.exe|Base?menu");
    ASSERT_EQ(readBase->ChildCount(), 1);
    EXPECT_EQ(readBase->GetChild(0)->Info.ShortName, "Tools");
    EXPECT_EQ(after.InstallTree.GetChild(1)->Info.ShortName, "Docs");
    // Every node read back from the state file is expected unmarked, whatever the saved tree held.
    for (const TSysNode* node : after.InstallTree.AllNodes()) EXPECT_FALSE(node->Info.Marked) << node->Info.ShortName;
    std::vector<std::string> lines = LogLines();
    // The first four lines are MAKESAVEINT's own and are dropped before the continuation's lines
    // are compared.
    lines.erase(lines.begin(), lines.begin() + 4);
    EXPECT_THAT(lines, ElementsAre(" Load IDF file " + StateFile(), " read saved information",
                                   " system name is Demo System", " install path is " + root_ + "\\inst",
                                   " program group is Demo Group", " question level is 2"));
}

// Each failure is reported once and ends the step with false, so that INSTALL does not ask
// for a restart into an installation that nothing continues.
TEST_F(RestartStepsTest, AStateOrShortcutThatCannotBePlacedFailsTheStepWithAMessage) {
    // StateSaved tells whether the failure comes after temp.inf was written, at the shortcut, in
    // which case Caption carries the specific reason; a failure to save the state has an empty
    // caption.
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        bool StateSaved;
        std::string Caption;
    } cases[] = {
        {"install directory gone", [this] { choices_.InstallDir = root_ + "\\gone"; }, false, ""},
        {"a folder in the state file's place", [this] { ASSERT_TRUE(CreateDirectoryA(StateFile().c_str(), nullptr)); },
         false, ""},
        {"no Startup folder recorded",
         [] {
             // The value is deleted from the scratch registry only; UseRoot writes it again for
             // the next case.
             TRegKey key;
             ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kShellFolders, KEY_SET_VALUE) &&
                         key.DeleteValue("Common Startup"));
         },
         true, "Папка автозагрузки не записана в реестре"},
        {"Startup folder cannot be made",
         [this] {
             // The empty Startup folder is replaced by a file of the same name, so the folder
             // cannot be created again.
             ASSERT_TRUE(RemoveDirectoryA(Startup().c_str()));
             test::WriteFile(Startup(), "a file where the folder should be");
         },
         true, "Ошибка при создании программной группы StartUp"},
    };
    // The expected texts are the ones shown for language 1.
    CurrentLanguage = 1;
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh root, so a gone directory, a folder in place of temp.inf or a
        // file in place of Startup from an earlier case cannot leak into this one.
        UseRoot(dir_ / ("case" + std::to_string(++n)));
        c.Prepare();
        messages_.Shown.clear();
        // The log and message counts are taken before the step, so only this case's lines and
        // message are compared.
        const std::size_t logged = LogLines().size();

        EXPECT_FALSE(MAKESAVEINT(context_));

        ASSERT_EQ(messages_.Shown.size(), 1u);
        const TMessageRequest& shown = messages_.Shown[0];
        EXPECT_EQ(shown.Flags, 0x2010u);
        EXPECT_EQ(shown.Caption, c.Caption);
        std::vector<std::string> lines = LogLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logged));
        if (c.StateSaved) {
            EXPECT_EQ(shown.Text,
                      "The shortcut that continues the installation after the restart could not be placed in the "
                      "Startup folder");
            EXPECT_THAT(lines, ElementsAre(" IN procedure MAKESAVEINT", " install information saved",
                                           " link created error - " + c.Caption, " " + shown.Text,
                                           " OUT procedure MAKESAVEINT"));
        } else {
            EXPECT_EQ(shown.Text,
                      "The state of the installation could not be saved in " + choices_.InstallDir + "\\temp.inf");
            EXPECT_THAT(lines,
                        ElementsAre(" IN procedure MAKESAVEINT", " " + shown.Text, " OUT procedure MAKESAVEINT"));
        }
        // temp.inf exists exactly when the failure came at the shortcut stage, and no case leaves
        // a shortcut behind.
        EXPECT_EQ(FileExists(StateFile()), c.StateSaved);
        EXPECT_FALSE(FileExists(Shortcut()));
    }
}

TEST_F(RestartStepsTest, APartialStateFileChangesOnlyWhatItCarries) {
    struct TCase {
        const char* Name;
        std::string Body;
        std::string InstallDir, Group, Sysname;
        int Language, Level;
    } cases[] = {
        {"no Params", "[SubSystems]\r\nS1=1\r\n[S1]\r\nShort name=Base\r\n", "C:\\Wizard", "Wizard Group",
         "Wizard Name", 0, 1},
        {"neither Language nor Directory",
         "[Params]\r\nSysname=Saved\r\nPath=D:\\Saved\r\nFolder=Saved Group\r\nLevel=2\r\n"
         "[SubSystems]\r\nS1=1\r\n[S1]\r\nShort name=Base\r\n",
         "D:\\Saved", "Saved Group", "Saved", 0, 2},
    };
    // Each case starts from wizard-like values and then reads a state file that lacks some keys;
    // in both cases the language ends up 0 although neither file carries one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string startDir = CurrentDir();
        CurrentLanguage = 1;
        SystemName = "Wizard Name";
        choices_.InstallDir = "C:\\Wizard";
        choices_.ProgramGroup = "Wizard Group";
        choices_.InstallLevel = 1;
        WriteState(c.Body);

        ReadSavedInfo(context_);

        // Without a Directory key the current directory is left where it was.
        EXPECT_EQ(CurrentDir(), startDir);
        EXPECT_EQ(CurrentLanguage, c.Language);
        EXPECT_EQ(SystemName, c.Sysname);
        EXPECT_EQ(choices_.InstallDir, c.InstallDir);
        EXPECT_EQ(choices_.ProgramGroup, c.Group);
        EXPECT_EQ(choices_.InstallLevel, c.Level);
        // One child after each case shows the install tree is rebuilt from [SubSystems] each time,
        // not appended to.
        ASSERT_EQ(choices_.InstallTree.ChildCount(), 1);
        EXPECT_EQ(choices_.InstallTree.GetChild(0)->Info.ShortName, "Base");
    }
}

TEST_F(RestartStepsTest, ASavedDirectoryThatIsGoneEndsTheRunWithAnError) {
    // The saved directory does not exist, so the step ends by throwing EInOutError instead of
    // returning.
    WriteState("[Params]\r\nDirectory=" + dir_ / "gone" + "\r\n");
    EXPECT_THROW(ReadSavedInfo(context_), EInOutError);
}

TEST_F(RestartStepsTest, TheRebootMessageWarnsInTheRunsLanguage) {
    // The first message is shown with language 0, the second with language 1, and the two texts
    // are expected in that order.
    RebootMessage(messages_);
    CurrentLanguage = 1;
    RebootMessage(messages_);
    ASSERT_EQ(messages_.Shown.size(), 2u);
    EXPECT_EQ(messages_.Shown[0].Text, "Для продолжения инсталляции необходима перезагрузка системы");
    EXPECT_EQ(messages_.Shown[1].Text, "For continuation of installation system will be rebooted");
    EXPECT_EQ(messages_.Shown[0].Flags, 0x2030u);
    EXPECT_EQ(messages_.Shown[0].Caption, "");
}

TEST(RestartWindows, AsksForARestartWithTheShutdownPrivilegeEnabledOnTheNTFamily) {
    struct TCase {
        std::uint32_t Platform;
        TShutdownPrivilege Privilege;
    } cases[] = {
        {VER_PLATFORM_WIN32_NT, TShutdownPrivilege::Enabled},  // Wine grants it like an administrator's system
        {VER_PLATFORM_WIN32_WINDOWS, TShutdownPrivilege::NotNeeded},
    };
    for (const TCase& c : cases) {
        // Every restart request is collected; the callback answers true, so the request is
        // recorded and the system is never asked to restart.
        std::vector<std::pair<unsigned, TShutdownPrivilege>> asked;
        RestartWindows(
            [&asked](unsigned flags, TShutdownPrivilege privilege) {
                asked.emplace_back(flags, privilege);
                return true;
            },
            c.Platform);
        EXPECT_THAT(asked, ElementsAre(std::make_pair(0x3u, c.Privilege))) << c.Platform;
    }
}

}  // namespace
}  // namespace kor
