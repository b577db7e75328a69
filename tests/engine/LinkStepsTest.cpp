// The shortcut steps under Wine: the link-list arithmetic, creating, recording and deleting the
// subsystems' shortcuts with their messages, and deleting the shortcuts made in the recorded
// program group. Shell folders recorded in the scratch registry point into the scratch folder.
#include <windows.h>

#include <optional>

#include "../shell/ShellTestSupport.h"
#include "ShellStepsFixture.h"
#include "engine/Steps.h"
#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "shell/InstRecords.h"

namespace kor {
namespace {

using test::TScratchRegistry;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kMenuShortcuts[] = "Software\\Korvelane\\Shortcuts\\Menu";

TEST(LinkLists, RemoveCommonLinksComparesWholeTextsExactly) {
    struct {
        TLinkList a, b, expected;
    } cases[] = {
        {{"x|||X", "y|||Y", "x|||X", "z|||Z"}, {"x|||X"}, {"y|||Y", "z|||Z"}},
        {{"x|||X"}, {"X|||X", "x|||X "}, {"x|||X"}},
        {{"a", "b"}, {}, {"a", "b"}},
        {{}, {"a"}, {}},
        {{"a", "b", "a"}, {"b", "a"}, {}},
    };
    for (auto& c : cases) {
        RemoveCommonLinks(c.a, c.b);
        EXPECT_EQ(c.a, c.expected);
    }
}

TEST(LinkLists, PrefixLinksPutsTheInstallDirectoryBeforeEveryTarget) {
    TInstallChoices choices;
    choices.InstallDir = "C:\\Inst";
    TRunSettings settings;
    test::TScriptedMessages messages;
    TStepContext context(choices, settings, messages);
    TLinkList links{"EXE\\x.exe|-a||X", "|||Empty"};
    PrefixLinks(context, links);
    EXPECT_EQ(links, (TLinkList{"C:\\Inst\\EXE\\x.exe|-a||X", "C:\\Inst\\|||Empty"}));
}

class LinkStepsTest : public test::ShellStepsTest {
protected:
    void SetUp() override {
        ShellStepsTest::SetUp();
        ASSERT_TRUE(com_.Initialised());
        ASSERT_TRUE(ForceDirectories(Programs()));
        ASSERT_TRUE(ForceDirectories(Desktop()));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", Programs());
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop", Desktop());
        choices_.ProgramGroup = "Demo";
    }
    std::string Programs() const { return dir_ / "Programs"; }
    std::string Desktop() const { return dir_ / "Desktop"; }

    TApplicationWindow application_;
    TComInit com_;
};

TEST_F(LinkStepsTest, MakeCreatesTheDesktopAndMenuShortcutsAndDelDeletesThem) {
    const TLinkList desktop{"C:\\Inst\\EXE\\x.exe|-a|C:\\Inst\\x.ico|X|Run X"};
    const TLinkList menu{"C:\\Inst\\EXE\\x.exe|-a|C:\\Inst\\x.ico|X|Run X", "C:\\Inst\\EXE\\help.exe|||Help"};
    // From the installation thread, as the mode procedures call it.
    test::TWorker engine([&] { MAKEPRGGRPHOLDER(context_, desktop, menu); });
    ASSERT_TRUE(engine.Wait());
    test::TShortcut x = test::ReadShortcut(Desktop() + "\\Demo\\X.lnk");
    EXPECT_EQ(x.Target, "C:\\Inst\\EXE\\x.exe");
    EXPECT_EQ(x.WorkingDirectory, "C:\\Inst\\EXE\\");
    EXPECT_EQ(x.Description, "Run X");
    EXPECT_TRUE(FileExists(Programs() + "\\Demo\\X.lnk"));
    EXPECT_TRUE(FileExists(Programs() + "\\Demo\\Help.lnk"));
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);

    // Each shortcut is recorded with its target, for the removal to delete it and no other.
    EXPECT_EQ(RecordedShortcuts(true), TLinkList{"|||X"});
    EXPECT_THAT(RecordedShortcuts(false).value_or(TLinkList{}), UnorderedElementsAre("|||X", "|||Help"));
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kMenuShortcuts, "Help"), "C:\\Inst\\EXE\\help.exe");

    DELPRGGRPHOLDER(context_, desktop, {"|||Help"});
    EXPECT_FALSE(FileExists(Desktop() + "\\Demo\\X.lnk"));
    EXPECT_TRUE(FileExists(Programs() + "\\Demo\\X.lnk"));
    EXPECT_FALSE(FileExists(Programs() + "\\Demo\\Help.lnk"));
    EXPECT_EQ(RecordedShortcuts(true), TLinkList{});
    EXPECT_EQ(RecordedShortcuts(false), TLinkList{"|||X"});
    EXPECT_TRUE(messages_.Shown.empty());
    EXPECT_THAT(LogLines(), ElementsAre(" IN finction MAKEPRGGRPHOLDER", " OUT finction MAKEPRGGRPHOLDER",
                                        " IN procedure DELPRGGRPHOLDER", " OUT procedure DELPRGGRPHOLDER"));
}

TEST_F(LinkStepsTest, EmptyListsMakeNoGroupButTheProgressIsStillReported) {
    MAKEPRGGRPHOLDER(context_, {}, {});
    EXPECT_FALSE(DirectoryExists(Programs() + "\\Demo"));
    EXPECT_FALSE(DirectoryExists(Desktop() + "\\Demo"));
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
}

TEST_F(LinkStepsTest, EachFailedListIsReportedOnceWithTheTasksErrorAsTheTitle) {
    test::WriteFile(Programs() + "\\Demo", "a file where the group should be");
    test::WriteFile(Desktop() + "\\Demo", "a file where the group should be");
    CurrentLanguage = 1;
    MAKEPRGGRPHOLDER(context_, {"C:\\x.exe|||X"}, {"C:\\x.exe|||X"});
    EXPECT_EQ(RecordedShortcuts(true), TLinkList{});  // nothing made, nothing recorded
    EXPECT_EQ(RecordedShortcuts(false), TLinkList{});
    ASSERT_EQ(messages_.Shown.size(), 2u);
    for (const TMessageRequest& shown : messages_.Shown) {
        EXPECT_EQ(shown.Text, "error at creation of program group");
        EXPECT_EQ(shown.Caption, "Ошибка при создании программной группы Demo");
        EXPECT_EQ(shown.Flags, 0x2010u);
    }
}

// An installation added to or changed by a later run records its shortcuts anew only where it
// has a record already: one installed before shortcuts were recorded keeps none, so that its
// removal works out all of them rather than the added ones alone; nor does a system the
// registry does not record ("Install type" 0) get one.
TEST_F(LinkStepsTest, ShortcutsAreRecordedForARegisteredInstallationThatRecordsThem) {
    struct TCase {
        const char* Name;
        TActionMode ActionMode;
        bool RecordedBefore, Registered;
        bool Recorded;
    } cases[] = {
        {"first installation", amInstall, false, true, true},
        {"change of a recording installation", amAddRemove, true, true, true},
        {"change of an older installation", amAddRemove, false, true, false},
        {"unregistered installation", amInstall, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
        if (c.RecordedBefore) {
            ASSERT_TRUE(RecordShortcuts(false, {}));
        }
        choices_.ActionMode = c.ActionMode;
        settings_.InstallTypeCheck = c.Registered;
        MAKEPRGGRPHOLDER(context_, {}, {"C:\\Inst\\x.exe|||X"});
        EXPECT_TRUE(FileExists(Programs() + "\\Demo\\X.lnk"));
        EXPECT_EQ(RecordedShortcuts(false), c.Recorded ? std::optional<TLinkList>(TLinkList{"|||X"}) : std::nullopt);
    }
}

// The recorded group may be a shared folder ("Accessories") in the menu and on the desktop: the
// uninstallation deletes the shortcuts the installation made and no other, then each folder only
// when that leaves it empty. The shortcuts made are those recorded, or for an installation made
// before they were recorded, those its description gives the subsystems recorded as installed.
TEST_F(LinkStepsTest, DeleteProgramGroupDeletesTheShortcutsMadeAndEachFolderLeftEmpty) {
    const std::string menu = Programs() + "\\Shared", desktop = Desktop() + "\\Shared";
    for (const bool recorded : {true, false}) {
        for (const bool foreign : {false, true}) {
            SCOPED_TRACE(std::string(recorded ? "recorded" : "worked out") + (foreign ? ", shared" : ", own"));
            DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
            TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Program Group", "Shared");
            for (const std::string& folder : {menu, desktop}) {
                ASSERT_TRUE(ForceDirectories(folder));
                test::WriteFile(folder + "\\Viewer.lnk", "ours");
                if (foreign) test::WriteFile(folder + "\\Other product.lnk", "another product's");
            }
            test::WriteFile(menu + "\\Manual.lnk", "ours");
            if (recorded) {
                ASSERT_TRUE(RecordShortcuts(true, {"C:\\Inst\\viewer.exe|||Viewer"}));
                ASSERT_TRUE(RecordShortcuts(false, {"C:\\Inst\\viewer.exe|||Viewer", "C:\\Inst\\manual.txt|||Manual"}));
            } else {
                // The description's subsystem that is not installed names the other product's shortcut.
                settings_.SetupDescription = std::make_unique<TIDFTextFile>();
                ASSERT_TRUE(settings_.SetupDescription->LoadFromBytes(
                    "IDF-CPS-text\r\n\r\n[SubSystems]\r\nViewer=1\r\nOther=2\r\n"
                    "[Viewer]\r\nShort name=Viewer\r\nMenuLink1=viewer.exe|||Viewer\r\n"
                    "MenuLink2=manual.txt|||Manual\r\nDesktopLink1=viewer.exe|||Viewer\r\n"
                    "[Other]\r\nShort name=Other\r\nMenuLink1=other.exe|||Other product\r\n"
                    "DesktopLink1=other.exe|||Other product\r\n"));
                TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", "Viewer",
                                            "Installed");
            }
            DeleteProgramGroup(context_);
            for (const std::string& folder : {menu, desktop}) {
                EXPECT_FALSE(FileExists(folder + "\\Viewer.lnk")) << folder;
                EXPECT_EQ(DirectoryExists(folder), foreign) << folder;
                if (foreign) {
                    EXPECT_EQ(test::ReadFile(folder + "\\Other product.lnk"), "another product's");
                }
            }
            EXPECT_FALSE(FileExists(menu + "\\Manual.lnk"));
            for (const std::string& folder : {menu, desktop}) DeleteTree(folder);
        }
    }
}

TEST_F(LinkStepsTest, DeleteProgramGroupWithoutARecordedGroupDeletesNothing) {
    test::WriteFile(Programs() + "\\Other.lnk", "x");
    DeleteProgramGroup(context_);
    EXPECT_TRUE(FileExists(Programs() + "\\Other.lnk"));
    EXPECT_THAT(LogLines(), ElementsAre(" deleting program group", " program group is "));
}

}  // namespace
}  // namespace kor
