// Program groups and shortcuts under Wine: shell folders recorded in a scratch registry point
// into a scratch folder; shortcuts are read back through the shell's link object. The task
// is run from a worker (as the installation thread does) and from the UI thread itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ScratchRegistry.h"
#include "ShellTestSupport.h"
#include "ZipTestTools.h"
#include "TestSupport.h"
#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "shell/PgrTools.h"

namespace kor {
namespace {

using test::TScratchRegistry;

constexpr char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class ProgramGroupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.Initialised());
        ASSERT_TRUE(ForceDirectories(Programs()));
        ASSERT_TRUE(ForceDirectories(Desktop()));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", Programs());
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop", Desktop() + "\\");
    }
    std::string Programs() const { return dir_ / "Start Menu\\Programs"; }
    std::string Desktop() const { return dir_ / "Desktop"; }

    // The task as the installation thread runs it: from another thread, the UI thread serving.
    bool Deal(std::uint8_t task, const std::string& group, const std::vector<std::string>* items, bool desktop,
              std::vector<std::string>* made = nullptr) {
        bool ok = false;
        test::TWorker engine([&] { ok = DealProgramGroup(task, group, items, desktop, error_, made); });
        EXPECT_TRUE(engine.Wait());
        return ok;
    }

    TApplicationWindow application_;
    TComInit com_;
    TScratchRegistry registry_;
    test::TScratchDir dir_;
    std::string error_;
};

TEST_F(ProgramGroupTest, CreatesShortcutsWithEveryFieldInTheMenuOrOnTheDesktop) {
    const std::vector<std::string> items{"c:\\app\\x.exe|-a|c:\\app\\x.ico|X|Run X", "c:\\app\\y.exe|||Y"};
    for (bool desktop : {false, true}) {
        ASSERT_TRUE(Deal(gtCreate, "Demo Group", &items, desktop)) << error_;
        std::string folder = (desktop ? Desktop() : Programs()) + "\\Demo Group";
        test::TShortcut x = test::ReadShortcut(folder + "\\X.lnk");
        EXPECT_EQ(x.Target, "c:\\app\\x.exe");
        EXPECT_EQ(x.Arguments, "-a");
        EXPECT_EQ(x.WorkingDirectory, "c:\\app\\");
        EXPECT_EQ(x.IconFile, "c:\\app\\x.ico");
        EXPECT_EQ(x.IconIndex, 0);
        EXPECT_EQ(x.Description, "Run X");
        test::TShortcut y = test::ReadShortcut(folder + "\\Y.lnk");
        EXPECT_EQ(y.Target, "c:\\app\\y.exe");
        EXPECT_EQ(y.Arguments, "");
        EXPECT_EQ(y.Description, "");
    }
}

TEST_F(ProgramGroupTest, TheUsersFoldersServeWhenTheMachineHasNoneAndTheUiThreadMayCallItself) {
    TScratchRegistry::SetString(HKEY_CURRENT_USER, kShellFolders, "Programs", dir_ / "User Programs");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kShellFolders);
    const std::vector<std::string> items{"c:\\app\\x.exe|||X"};
    ASSERT_TRUE(DealProgramGroup(gtCreate, "G", &items, false, error_)) << error_;
    EXPECT_TRUE(FileExists(dir_ / "User Programs\\G\\X.lnk"));
}

TEST_F(ProgramGroupTest, AnItemWithoutANameGivesAShortcutNamedDotLnk) {
    const std::vector<std::string> items{"c:\\app\\x.exe|-a|c:\\app\\x.ico"};
    ASSERT_TRUE(Deal(gtCreate, "G", &items, false)) << error_;
    EXPECT_TRUE(FileExists(Programs() + "\\G\\.lnk"));
}

TEST_F(ProgramGroupTest, AShortcutThatCannotBeSavedIsReportedAndTheOthersAreStillCreated) {
    ASSERT_TRUE(ForceDirectories(Programs() + "\\G\\A.lnk"));  // a folder takes the first one's name
    const std::vector<std::string> items{"c:\\a.exe|||A", "c:\\b.exe|||B", "c:\\c.exe|||C"};
    std::vector<std::string> made;
    EXPECT_FALSE(Deal(gtCreate, "G", &items, false, &made));
    EXPECT_EQ(error_, "Error creation file " + Programs() + "\\G\\A.lnk");
    EXPECT_TRUE(FileExists(Programs() + "\\G\\B.lnk"));
    EXPECT_TRUE(FileExists(Programs() + "\\G\\C.lnk"));
    EXPECT_EQ(made, (std::vector<std::string>{"c:\\b.exe|||B", "c:\\c.exe|||C"}));  // what the caller records
}

TEST_F(ProgramGroupTest, DeletesShortcutsByNameAndPassesOverMissingOnes) {
    const std::vector<std::string> items{"c:\\a.exe|||A", "c:\\b.exe|||B"};
    ASSERT_TRUE(Deal(gtCreate, "G", &items, true)) << error_;
    const std::vector<std::string> gone{"|||A", "|||Missing"};
    ASSERT_TRUE(Deal(gtDeleteShortcuts, "G", &gone, true)) << error_;
    EXPECT_FALSE(FileExists(Desktop() + "\\G\\A.lnk"));
    EXPECT_TRUE(FileExists(Desktop() + "\\G\\B.lnk"));
    EXPECT_TRUE(Deal(gtDeleteShortcuts, "G", nullptr, true));
}

// A group may be a shared folder ("Accessories") holding another product's shortcuts: its
// deletion takes the shortcuts the items name (a read-only one, one named in other letter case)
// and no other, then the folder only when that leaves it empty.
TEST_F(ProgramGroupTest, DeletingTheGroupTakesTheItemsShortcutsAndTheFolderOnlyWhenEmpty) {
    const std::vector<std::string> items{"c:\\a.exe|||A", "c:\\b.exe|||B"};
    const std::vector<std::string> made{"|||a", "|||B", "|||Missing"};
    for (bool desktop : {false, true}) {
        for (bool shared : {false, true}) {
            SCOPED_TRACE(std::string(desktop ? "desktop" : "menu") + (shared ? ", shared" : ", own"));
            const std::string group = shared ? "Accessories" : "G";
            const std::string parent = desktop ? Desktop() : Programs();
            const std::string folder = parent + "\\" + group;
            ASSERT_TRUE(Deal(gtCreate, group, &items, desktop)) << error_;
            SetFileAttributesA((folder + "\\A.lnk").c_str(), FILE_ATTRIBUTE_READONLY);
            if (shared) test::WriteFile(folder + "\\Other product.lnk", "another product's");
            test::WriteFile(parent + "\\Other.lnk", "x");
            ASSERT_TRUE(Deal(gtDeleteGroup, group, &made, desktop)) << error_;
            EXPECT_FALSE(FileExists(folder + "\\A.lnk"));
            EXPECT_FALSE(FileExists(folder + "\\B.lnk"));
            EXPECT_EQ(DirectoryExists(folder), shared);
            if (shared) {
                EXPECT_EQ(test::ReadFile(folder + "\\Other product.lnk"), "another product's");
            }
            EXPECT_TRUE(FileExists(parent + "\\Other.lnk"));
        }
    }
}

// A folder the user had before under the group's name (on the desktop, or a Start menu folder
// chosen as the group) loses the shortcuts only: the user's files and folders stay, and a link
// in it is never followed.
TEST_F(ProgramGroupTest, TheUsersOwnFilesInAGroupFolderStayWithTheFolder) {
    const std::string outside = dir_ / "Outside";
    ASSERT_TRUE(ForceDirectories(outside));
    test::WriteFile(outside + "\\data.txt", "not the group's");
    const std::vector<std::string> items{"c:\\a.exe|||A"};
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "menu");
        const std::string folder = (desktop ? Desktop() : Programs()) + "\\Accessories";
        ASSERT_TRUE(ForceDirectories(folder + "\\Notes"));
        test::WriteFile(folder + "\\mine.txt", "the user's");
        test::WriteFile(folder + "\\Notes\\todo.txt", "the user's");
        const bool linked = test::MakeDirectoryLink(folder + "\\Linked", outside);
        ASSERT_TRUE(Deal(gtCreate, "Accessories", &items, desktop)) << error_;

        EXPECT_TRUE(Deal(gtDeleteGroup, "Accessories", &items, desktop)) << error_;
        EXPECT_FALSE(FileExists(folder + "\\A.lnk"));
        EXPECT_EQ(test::ReadFile(folder + "\\mine.txt"), "the user's");
        EXPECT_EQ(test::ReadFile(folder + "\\Notes\\todo.txt"), "the user's");
        EXPECT_EQ(test::ReadFile(outside + "\\data.txt"), "not the group's");
        if (linked) test::RemoveDirectoryLink(folder + "\\Linked", dir_.Path());
    }
}

// A name that climbs out of the group folder, names a drive, a stream or a device makes no
// shortcut and deletes none; the safe items beside it are still served.
TEST_F(ProgramGroupTest, ShortcutNamesStayInTheirFolder) {
    const std::string startup = dir_ / "Start Menu\\Programs\\Startup";
    ASSERT_TRUE(ForceDirectories(startup));
    test::WriteFile(startup + "\\x.lnk", "the user's");
    test::WriteFile(Programs() + "\\y.lnk", "the user's");
    const std::vector<std::string> items{"c:\\a.exe|||..\\Startup\\x",        "c:\\a.exe|||../y", "c:\\a.exe|||.. \\y",
                                         "c:\\a.exe|||" + Programs() + "\\z", "c:\\a.exe|||NUL",  "c:\\a.exe|||ok"};
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop" : "menu");
        ASSERT_TRUE(Deal(gtCreate, "G", &items, desktop)) << error_;
        EXPECT_TRUE(FileExists((desktop ? Desktop() : Programs()) + "\\G\\ok.lnk"));
        EXPECT_FALSE(FileExists(Programs() + "\\z.lnk"));
        // Deleting the shortcuts alone, or with the group's folder.
        for (const std::uint8_t task : {gtDeleteShortcuts, gtDeleteGroup}) {
            ASSERT_TRUE(Deal(gtCreate, "G", &items, desktop)) << error_;
            EXPECT_TRUE(Deal(task, "G", &items, desktop)) << error_;
            EXPECT_FALSE(FileExists((desktop ? Desktop() : Programs()) + "\\G\\ok.lnk"));
            EXPECT_EQ(test::ReadFile(startup + "\\x.lnk"), "the user's");
            EXPECT_EQ(test::ReadFile(Programs() + "\\y.lnk"), "the user's");
        }
    }
}

TEST_F(ProgramGroupTest, DeletingAGroupNeverLeavesTheFolderItWasMeantFor) {
    test::WriteFile(Programs() + "\\Other.lnk", "x");
    test::WriteFile(dir_ / "Start Menu\\Kept.lnk", "x");
    for (const char* group : {"", ".", "..", "Sub\\..", "..\\..\\Start Menu"}) {
        EXPECT_TRUE(Deal(gtDeleteGroup, group, nullptr, false)) << group << ": " << error_;
        EXPECT_TRUE(FileExists(Programs() + "\\Other.lnk")) << group;
        EXPECT_TRUE(FileExists(dir_ / "Start Menu\\Kept.lnk")) << group;
    }
    // With no folder recorded the name alone would be a folder of the current directory.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kShellFolders);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
    EXPECT_TRUE(Deal(gtDeleteGroup, "Start Menu", nullptr, false)) << error_;
    SetCurrentDirectoryA(cwd);
    EXPECT_TRUE(FileExists(Programs() + "\\Other.lnk"));
}

TEST_F(ProgramGroupTest, AnUnknownTaskFails) {
    EXPECT_FALSE(Deal(5, "G", nullptr, false));
    EXPECT_EQ(error_, "Неизвестное задание по изменению программной группы");
}

TEST_F(ProgramGroupTest, AGroupFolderThatCannotBeCreatedIsReported) {
    test::WriteFile(Programs() + "\\G", "a file, not a folder");
    const std::vector<std::string> items{"c:\\a.exe|||A"};
    EXPECT_FALSE(Deal(gtCreate, "G", &items, false));
    EXPECT_EQ(error_, "Ошибка при создании программной группы G");
}

}  // namespace
}  // namespace kor

namespace kor {
namespace {

// Group and shortcut names are ANSI bytes (from the description): they must reach the file
// system as the same names the program's other file calls use.
TEST_F(ProgramGroupTest, NonAsciiNamesArePassedInTheAnsiCodePage) {
    const std::string group = "Gr\xc4pp\xe9";
    const std::vector<std::string> items{"c:\\app\\x.exe|||\xc4\xe9|\xc4"};
    ASSERT_TRUE(Deal(gtCreate, group, &items, false)) << error_;
    EXPECT_TRUE(FileExists(Programs() + "\\" + group + "\\\xc4\xe9.lnk"));
    EXPECT_EQ(test::ReadShortcut(Programs() + "\\" + group + "\\\xc4\xe9.lnk").Description, "\xc4");
    const std::vector<std::string> gone{"|||\xc4\xe9"};
    ASSERT_TRUE(Deal(gtDeleteShortcuts, group, &gone, false)) << error_;
    EXPECT_FALSE(FileExists(Programs() + "\\" + group + "\\\xc4\xe9.lnk"));
    ASSERT_TRUE(Deal(gtDeleteGroup, group, nullptr, false)) << error_;
    EXPECT_FALSE(DirectoryExists(Programs() + "\\" + group));
}

}  // namespace
}  // namespace kor
