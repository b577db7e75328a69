// Removal of the continuation shortcut at start-up, under Wine: the Startup folder named by
// the machine's or the user's shell folders (in a scratch registry, pointing into a scratch
// folder) loses "continue KOR Setup.lnk" and nothing else, also inside the whole start-up.
#include <gtest/gtest.h>

#include <windows.h>

#include "ScratchRegistry.h"
#include "TestSupport.h"
#include "app/SETUP.h"
#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Registry.h"

namespace kor {
namespace {

using test::TScratchRegistry;

// Registry key names are case-insensitive, so this spelling names the same key as the system's
// shell folders path, here inside the scratch registry.
constexpr char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class ContinuationShortcutTest : public testing::Test {
protected:
    // Each test starts with a Startup folder holding the continuation shortcut and an unrelated
    // shortcut, and "Common Programs" points at the scratch Programs folder.
    void SetUp() override {
        ASSERT_TRUE(ForceDirectories(Startup()));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", dir_ / "Programs");
        test::WriteFile(Startup() + "\\continue KOR Setup.lnk", "the shortcut");
        test::WriteFile(Startup() + "\\other.lnk", "another program's");
    }
    std::string Startup() const { return dir_ / "Programs\\StartUp"; }

    // Members are destroyed in reverse order, so the scratch folder is removed before the registry
    // redirect is undone.
    TScratchRegistry registry_;
    test::TScratchDir dir_;
};

// The machine's "Common Startup" value wins: only its folder loses the shortcut, and the copy in
// Programs\Autostart survives the first call.
TEST_F(ContinuationShortcutTest, TheMachinesStartupFolderOrElseTheUsersLosesTheShortcut) {
    TApplicationWindow application;
    TComInit com;
    const std::string userStartup = dir_ / "Programs\\Autostart";
    ASSERT_TRUE(ForceDirectories(userStartup));
    test::WriteFile(userStartup + "\\continue KOR Setup.lnk", "the shortcut");
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup", Startup());
    TScratchRegistry::SetString(HKEY_CURRENT_USER, kShellFolders, "Startup", "C:\\Elsewhere\\Autostart");

    RemoveContinuationShortcut();
    EXPECT_FALSE(FileExists(Startup() + "\\continue KOR Setup.lnk"));
    EXPECT_TRUE(FileExists(Startup() + "\\other.lnk"));
    EXPECT_TRUE(FileExists(userStartup + "\\continue KOR Setup.lnk"));

    // KEY_SET_VALUE is enough to delete a value. Because of the &&, a failed open skips the
    // deletion and fails the assertion.
    TRegKey machine;
    ASSERT_TRUE(machine.Open(HKEY_LOCAL_MACHINE, kShellFolders, KEY_SET_VALUE) &&
                machine.DeleteValue("Common Startup"));
    // With no "Common Startup" value left, the shortcut in Programs\Autostart is expected to go,
    // even though the user's "Startup" value names C:\Elsewhere\Autostart.
    RemoveContinuationShortcut();
    EXPECT_FALSE(FileExists(userStartup + "\\continue KOR Setup.lnk"));
}

TEST_F(ContinuationShortcutTest, AContinuationRemovesItDuringStartUp) {
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Startup", Startup());
    // The working directory and TMP are saved and restored around RunSetup, so later tests do not
    // inherit the scratch folder. The restore happens before the expectations, so a failed check
    // cannot skip it.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
    SetEnvironmentVariableA("TMP", dir_.Path().c_str());
    test::TScriptedMessages boxes;  // the state file does not exist: one message, no windows
    TStartupStages stages;
    // Only the removal stage and the reporter are set, so the test sees what RunSetup does with
    // the real removal routine.
    stages.RemoveContinuationShortcut = RemoveContinuationShortcut;
    stages.Reporter = &boxes;
    // The temp.inf named here is never written, which is why the expectation below counts exactly
    // one message.
    RunSetup({dir_ / "temp.inf"}, stages);
    SetCurrentDirectoryA(cwd);
    SetEnvironmentVariableA("TMP", nullptr);
    EXPECT_FALSE(FileExists(Startup() + "\\continue KOR Setup.lnk"));
    EXPECT_TRUE(FileExists(Startup() + "\\other.lnk"));
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

}  // namespace
}  // namespace kor
