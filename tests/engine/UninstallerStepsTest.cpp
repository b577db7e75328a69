// The uninstaller's registration under Wine with a scratch registry: the copies inside the
// installation, the uninstaller in the Windows directory, uninst.idf and the uninstall entry,
// and the system's name left for the uninstaller.
#include <windows.h>

#include "ShellStepsFixture.h"
#include "engine/Steps.h"
#include "platform/FileIO.h"
#include "platform/Registry.h"

namespace kor {
namespace {

using test::TScratchRegistry;

constexpr char kEntries[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string WindowsDir() {
    char buffer[MAX_PATH] = {};
    GetWindowsDirectoryA(buffer, MAX_PATH);
    return buffer;
}

class UninstallerStepsTest : public test::ShellStepsTest {
protected:
    void SetUp() override {
        ShellStepsTest::SetUp();
        ASSERT_TRUE(ForceDirectories(dir_ / "start"));
        ASSERT_TRUE(ForceDirectories(dir_ / "inst\\EXE"));
        test::WriteFile(dir_ / "start\\setup.exe", "the installer");
        test::WriteFile(dir_ / "start\\setup.idf", "the description");
        StartDir = dir_ / "start";
        SystemName = "Demo System";
    }
    std::string Inst() const { return dir_ / "inst"; }
};

TEST_F(UninstallerStepsTest, CopiesRegistersAndDescribesTheUninstallation) {
    const std::string uninstaller = IncludeTrailingBackslash(WindowsDir()) + "zidaveru.exe";
    const bool wasThere = FileExists(uninstaller);
    test::WriteFile(dir_ / "start\\zidaveru.exe", "the uninstaller");
    test::WriteFile(Inst() + "\\EXE\\setup.idf", "kept from an earlier installation");
    choices_.InstallDir = Inst();
    SetupType = 1;
    EXPECT_TRUE(UNINSTALLCOPY(context_));

    if (!wasThere) {
        EXPECT_EQ(test::ReadFile(uninstaller), "the uninstaller");
        RemoveFile(uninstaller);
    }
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.exe"), "the installer");
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.idf"), "kept from an earlier installation");
    EXPECT_EQ(test::ReadFile(Inst() + "\\uninst.idf"),
              "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=" + Inst() +
                  "\\EXE\\Setup.exe\r\nParamStr=UNINSTALL\r\n[Directories]\r\n" + Inst() + "=\r\n");
    const std::string entry = std::string(kEntries) + "\\Demo System";
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "DisplayName"), "Demo System");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "UnInstallString"),
              uninstaller + " " + Inst() + "\\uninst.idf");
    EXPECT_THAT(LogLines(), testing::ElementsAre(" IN procedure UNINSTALLCOPY", " uninstall copy successful",
                                                 " OUT procedure UNINSTALLCOPY"));
}

TEST_F(UninstallerStepsTest, OneBackslashJoinsTheDirectoryAndNoParamStrWithoutSetupTypeOne) {
    for (const std::string& installDir : {Inst(), Inst() + "\\"}) {
        choices_.InstallDir = installDir;
        SetupType = 0;
        EXPECT_TRUE(UNINSTALLCOPY(context_));
        EXPECT_EQ(test::ReadFile(Inst() + "\\uninst.idf"), "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=" + Inst() +
                                                               "\\EXE\\Setup.exe\r\n[Directories]\r\n" + installDir +
                                                               "=\r\n");
        std::string command =
            TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Demo System", "UnInstallString");
        EXPECT_EQ(command.substr(command.find(' ') + 1), Inst() + "\\uninst.idf") << installDir;
    }
}

TEST_F(UninstallerStepsTest, AnEmptySystemNameWritesNoEntry) {
    SystemName.clear();
    choices_.InstallDir = Inst();
    EXPECT_TRUE(UNINSTALLCOPY(context_));
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEntries, "DisplayName"), "<missing>");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEntries, "UnInstallString"), "<missing>");
    EXPECT_TRUE(FileExists(Inst() + "\\uninst.idf"));
}

TEST_F(UninstallerStepsTest, TheSystemsNameIsLeftForTheUninstaller) {
    WriteUninstallSystemName();
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "SOFTWARE\\VIZUVIROZIDO", "SystemName"), "Demo System");
}

// The system's own entry goes, its neighbours in the list stay; without a name nothing goes.
TEST_F(UninstallerStepsTest, TheEntryOfTheUninstalledSystemAloneIsDeleted) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "no name");
        choices_.InstallDir = Inst();
        EXPECT_TRUE(UNINSTALLCOPY(context_));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Other System", "DisplayName",
                                    "Other System");
        if (!named) SystemName.clear();
        DeleteUninstallEntry();
        EXPECT_EQ(
            TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Demo System", "DisplayName"),
            named ? "<missing>" : "Demo System");
        EXPECT_EQ(
            TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Other System", "DisplayName"),
            "Other System");
        DeleteUninstallEntry();  // a second time finds nothing to delete and does no harm
        SystemName = "Demo System";
    }
}

}  // namespace
}  // namespace kor
