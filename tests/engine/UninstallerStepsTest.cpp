// The uninstaller's registration under Wine with a scratch registry: the copies inside the
// installation, the uninstaller in the Windows directory, uninst.idf and the uninstall entry,
// and the system's name left for the uninstaller.
#include <windows.h>

#include "../AccessLists.h"
#include "ShellStepsFixture.h"
#include "engine/Steps.h"
#include "model/RunValues.h"
#include "platform/AccessRights.h"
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
        settings_.StartDir = dir_ / "start";
        context_.ProgramFolder = dir_ / "start";  // setup.exe runs from the product's folder
        settings_.SystemName = "Demo System";
    }
    std::string Inst() const { return dir_ / "inst"; }
};

TEST_F(UninstallerStepsTest, CopiesRegistersAndDescribesTheUninstallation) {
    const std::string uninstaller = IncludeTrailingBackslash(WindowsDir()) + "zidaveru.exe";
    const bool wasThere = FileExists(uninstaller);
    test::WriteFile(dir_ / "start\\zidaveru.exe", "the uninstaller");
    // Anyone who could write the installation directory put one there: never taken.
    test::WriteFile(Inst() + "\\zidaveru.exe", "planted in the installation");
    test::WriteFile(Inst() + "\\EXE\\setup.exe", "put there before the installation");
    choices_.InstallDir = Inst();
    settings_.SetupType = 1;
    EXPECT_TRUE(UNINSTALLCOPY(context_));

    if (!wasThere) {
        EXPECT_EQ(test::ReadFile(uninstaller), "the uninstaller");
        RemoveFile(uninstaller);
    }
    // What the elevated uninstallation will run is this installer's own, whatever was there.
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.exe"), "the installer");
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.idf"), "the description");
    EXPECT_EQ(test::ReadFile(Inst() + "\\uninst.idf"),
              "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=" + Inst() +
                  "\\EXE\\Setup.exe\r\nParamStr=UNINSTALL\r\n[Directories]\r\n" + Inst() + "=\r\n");
    const std::string entry = std::string(kEntries) + "\\Demo System";
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "DisplayName"), "Demo System");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "UnInstallString"),
              uninstaller + " " + Inst() + "\\uninst.idf");
    // No description's maker or version, no such value.
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "Publisher"), "<missing>");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "DisplayVersion"), "<missing>");
    EXPECT_THAT(LogLines(), testing::ElementsAre(" IN procedure UNINSTALLCOPY", " uninstall copy successful",
                                                 " OUT procedure UNINSTALLCOPY"));
    // Run from the copy itself, the copy stays as it is.
    settings_.StartDir = Inst() + "\\EXE";
    EXPECT_TRUE(UNINSTALLCOPY(context_));
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.exe"), "the installer");
}

// What the list of installed programs and deployment tools read beside the name and command.
TEST_F(UninstallerStepsTest, TheEntryTellsTheMakerVersionPlaceSizeAndDate) {
    settings_.SetupDescription = std::make_unique<TIDFTextFile>();
    ASSERT_TRUE(settings_.SetupDescription->LoadFromBytes(
        "IDF-CPS-text\r\n\r\n[Params]\r\nCompany Name=Demo Maker\\\r\nVersion= 2.1.0 \r\n"));
    // 5 KB and a byte, and the copies and uninst.idf, far below another KB: 6 KB, rounded up.
    test::WriteFile(Inst() + "\\data.bin", std::string(5 * 1024 + 1, 'x'));
    choices_.InstallDir = Inst();
    ASSERT_TRUE(UNINSTALLCOPY(context_));

    const std::string entry = std::string(kEntries) + "\\Demo System";
    const auto text = [&](const char* name) { return TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, name); };
    const auto number = [&](const char* name) {
        DWORD value = 0, size = sizeof value;
        return RegGetValueA(HKEY_LOCAL_MACHINE, entry.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                       ERROR_SUCCESS
                   ? static_cast<long long>(value)
                   : -1LL;
    };
    EXPECT_EQ(text("Publisher"), "Demo Maker");
    EXPECT_EQ(text("DisplayVersion"), "2.1.0");
    EXPECT_EQ(text("InstallLocation"), Inst());
    EXPECT_EQ(text("DisplayIcon"), Inst() + "\\EXE\\setup.exe");
    EXPECT_EQ(number("EstimatedSize"), 6);
    EXPECT_EQ(number("NoRepair"), 1);
    const std::string date = text("InstallDate");
    ASSERT_EQ(date.size(), 8u) << date;
    EXPECT_GE(date, "20260101");
    EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos) << date;
}

TEST_F(UninstallerStepsTest, OneBackslashJoinsTheDirectoryAndNoParamStrWithoutSetupTypeOne) {
    for (const std::string& installDir : {Inst(), Inst() + "\\"}) {
        choices_.InstallDir = installDir;
        settings_.SetupType = 0;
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
    settings_.SystemName.clear();
    choices_.InstallDir = Inst();
    EXPECT_TRUE(UNINSTALLCOPY(context_));
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEntries, "DisplayName"), "<missing>");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEntries, "UnInstallString"), "<missing>");
    EXPECT_TRUE(FileExists(Inst() + "\\uninst.idf"));
}

TEST_F(UninstallerStepsTest, TheSystemsNameIsLeftForTheUninstaller) {
    WriteUninstallSystemName(settings_.SystemName);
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
        if (!named) settings_.SystemName.clear();
        DeleteUninstallEntry(settings_.SystemName);
        EXPECT_EQ(
            TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Demo System", "DisplayName"),
            named ? "<missing>" : "Demo System");
        EXPECT_EQ(
            TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, std::string(kEntries) + "\\Other System", "DisplayName"),
            "Other System");
        DeleteUninstallEntry(settings_.SystemName);  // a second time finds nothing to delete and does no harm
        settings_.SystemName = "Demo System";
    }
}

// Without its entry the system cannot be uninstalled from the list of installed programs: a
// list the installer cannot write to fails the step with the registry message.
TEST_F(UninstallerStepsTest, AnUninstallEntryThatCannotBeWrittenFailsTheStep) {
    choices_.InstallDir = Inst();
    const std::string entry = std::string(kEntries) + "\\Demo System";
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, entry, "Kept", "as it was");
    TScratchRegistry::SetAccess(HKEY_LOCAL_MACHINE, entry, "D:P(A;;KR;;;WD)");
    EXPECT_FALSE(UNINSTALLCOPY(context_));
    TScratchRegistry::SetAccess(HKEY_LOCAL_MACHINE, entry, "D:(A;;KA;;;WD)");
    ASSERT_EQ(messages_.Shown.size(), 1u);
    EXPECT_EQ(messages_.Shown[0].Text, "Не могу изменить реестр! Возможно вы не имеете достаточных прав");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, entry, "DisplayName"), "<missing>");
    EXPECT_THAT(LogLines(),
                testing::ElementsAre(" IN procedure UNINSTALLCOPY", " cannot write the uninstall entry Demo System",
                                     " error of change of the registry", " OUT procedure UNINSTALLCOPY"));
}

// What the elevated uninstallation runs and reads gets the protected list of a file: the
// installer copy, its description and uninst.idf (through the file beside it, before the move).
TEST_F(UninstallerStepsTest, TheInstallerCopyAndTheUninstallDescriptionGetTheProtectedList) {
    choices_.InstallDir = Inst();
    TScopedAccessSeam seam;
    ASSERT_TRUE(UNINSTALLCOPY(context_));
    std::vector<std::string> paths;
    for (const auto& applied : seam.Applied) {
        paths.push_back(applied.Path);
        const test::TAccessList list = test::ReadAccessList(const_cast<unsigned char*>(applied.Descriptor.data()));
        EXPECT_TRUE(list.Protected);
        EXPECT_EQ(list.Entries, test::ProtectedEntries(false)) << applied.Path;
    }
    EXPECT_THAT(
        paths, testing::ElementsAre(Inst() + "\\EXE\\setup.exe", Inst() + "\\EXE\\setup.idf", Inst() + "\\uninst.$$$"));
    EXPECT_EQ(test::ReadFile(Inst() + "\\EXE\\setup.exe"), "the installer");
}

}  // namespace
}  // namespace kor
