// The registry steps under Wine with a scratch registry: the system's key, the records of the
// installed subsystems, their removal, and the system's registry tool importing a file.
#include <windows.h>

#include <functional>

#include "ShellStepsFixture.h"
#include "engine/Steps.h"
#include "platform/Registry.h"
#include "shell/SysProcess.h"

namespace kor {
namespace {

using test::TScratchRegistry;
using testing::ElementsAre;

// The installation's machine key: WRITEREG writes Path, Program Group and DestDir here, and
// ClearRegistry deletes it with everything beneath it.
constexpr char kSystem[] = "Software\\Korvelane";
// A subkey of kSystem that holds one value per recorded subsystem, so deleting kSystem also takes
// every record with it.
constexpr char kSubSystems[] = "Software\\Korvelane\\SubSystems";

// Reads a string value under the scratch HKEY_LOCAL_MACHINE; the tests compare an absent value
// with "<missing>".
std::string Get(const char* key, const std::string& name) {
    return TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, key, name);
}

// The scratch HKEY_CURRENT_USER as a program started by the test sees it (it is not redirected).
std::string ScratchUserKey() {
    // The process id makes this name match the scratch subtree of this test process, so a .reg
    // file or a reg.exe argument has to spell out the full key.
    return "HKEY_CURRENT_USER\\Software\\KorTest\\" + std::to_string(GetCurrentProcessId()) + "\\HKCU";
}

// The current directory for the object's lifetime.
class TCurrentDirectory {
public:
    // The old directory is saved before the change so the destructor can put it back.
    explicit TCurrentDirectory(const std::string& dir) {
        char saved[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, saved);
        saved_ = saved;
        EXPECT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    }
    // Runs even when a test fails, so later tests start in the directory they had before.
    ~TCurrentDirectory() { SetCurrentDirectoryA(saved_.c_str()); }

private:
    std::string saved_;
};

// Adds nothing: dir_, context_, choices_, settings_, messages_ and LogLines all come from
// ShellStepsTest.
class RegStepsTest : public test::ShellStepsTest {};

TEST_F(RegStepsTest, WriteRegWritesTheSystemsKeyAndWipesItFirstOnlyForSetupTypeOne) {
    // Each round writes both values first. Round 0 keeps Old and Other. Round 1 deletes the key
    // before writing, so both read "<missing>" while Path, Program Group and DestDir are present.
    for (int setupType : {0, 1}) {
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSubSystems, "Old", "Installed");
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSystem, "Other", "kept unless wiped");
        settings_.SetupType = setupType;
        choices_.InstallDir = "C:\\Inst";
        choices_.ProgramGroup = "Demo Group";
        // DestDir is expected to equal the current directory at the call. The directory is
        // restored at the end of each round.
        TCurrentDirectory current(dir_.Path());
        ASSERT_EQ(WRITEREG(context_), TStepResult::Done);
        EXPECT_EQ(Get(kSystem, "Path"), "C:\\Inst");
        EXPECT_EQ(Get(kSystem, "Program Group"), "Demo Group");
        EXPECT_EQ(Get(kSystem, "DestDir"), dir_.Path());
        EXPECT_EQ(Get(kSubSystems, "Old"), setupType == 1 ? "<missing>" : "Installed");
        EXPECT_EQ(Get(kSystem, "Other"), setupType == 1 ? "<missing>" : "kept unless wiped");
        // WRITEREG leaves the position at 40, not 100.
        EXPECT_EQ(context_.Progress.Snapshot().Position, 40);
        EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Изменение реестра");
    }
    // Two rounds give four lines: each call logs its IN and OUT lines and nothing else.
    EXPECT_THAT(LogLines(), ElementsAre(" IN function WRITEREG", " OUT function WRITEREG", " IN function WRITEREG",
                                        " OUT function WRITEREG"));
    EXPECT_TRUE(messages_.Shown.empty());
}

// A cancelled run writes no key; a key there is cleared all the same (a cancelled installation
// takes back the key it wrote), and the cancellation is reported.
TEST_F(RegStepsTest, ACancelledRunWritesNoKeyAndClearsOne) {
    // The run is terminated before any step, so each step returns Cancelled at its first report.
    context_.Progress.Terminate();
    EXPECT_EQ(WRITEREG(context_), TStepResult::Cancelled);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystem));
    EXPECT_EQ(REGISTERCOMP(context_), TStepResult::Cancelled);
    EXPECT_EQ(ADDDELREGCOMP(context_, true), TStepResult::Cancelled);
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSystem, "Path", "C:\\Inst");
    // ClearRegistry deletes the key even when cancelled and logs no IN line, which is why the log
    // holds only three lines.
    EXPECT_EQ(ClearRegistry(context_), TStepResult::Cancelled);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystem));
    EXPECT_THAT(LogLines(),
                ElementsAre(" IN function WRITEREG", " IN function REGISTERCOMP", " IN function ADDDELREGCOMP"));
}

TEST_F(RegStepsTest, RegisterCompRecordsMarkedSubsystemsOnceAndImportsWithTheSystemsTool) {
    // Base and Docs are marked and Extra is not. DOCS repeats Docs in other letter case, and the
    // empty name stands for the key's default value.
    TSysNode* base = AddNode(choices_.InstallTree, "Base", true);
    AddNode(*base, "Docs", true);
    AddNode(*base, "Extra", false);
    AddNode(choices_.InstallTree, "DOCS", true);
    AddNode(choices_.InstallTree, "", true);
    // An existing record keeps its old data: REGISTERCOMP does not rewrite it.
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSubSystems, "Base", "written by an earlier run");

    // The file beside the description is imported, by its full path, whatever the current
    // directory holds; a blank in the path must not split it.
    settings_.StartDir = dir_ / "start dir";
    ASSERT_TRUE(CreateDirectoryA(settings_.StartDir.c_str(), nullptr));
    // The real file lives in a directory whose name has a blank, and the planted file in the
    // current directory names a different key. Only Imported may appear afterwards.
    test::WriteFile(
        settings_.StartDir + "\\VAD_ADA_3.reg",
        "REGEDIT4\r\n\r\n[" + ScratchUserKey() + "\\Software\\Imported]\r\n\"Value\"=\"from the registry file\"\r\n");
    test::WriteFile(dir_ / "VAD_ADA_3.reg", "REGEDIT4\r\n\r\n[" + ScratchUserKey() +
                                                "\\Software\\Planted]\r\n\"Value\"=\"from the current directory\"\r\n");
    // A program named like the tool in the directory installed from must not be the one that runs.
    test::WriteFile(dir_ / "reg.exe", "not a program");
    // Non-programs named reg.exe sit in both the current directory and StartDir. The import only
    // works if the system's own tool is run.
    test::WriteFile(settings_.StartDir + "\\reg.exe", "not a program");
    // The current directory is dir_, where the planted file and the fake reg.exe are.
    TCurrentDirectory current(dir_.Path());
    ASSERT_EQ(REGISTERCOMP(context_), TStepResult::Done);

    EXPECT_EQ(Get(kSubSystems, "Base"), "written by an earlier run");
    EXPECT_EQ(Get(kSubSystems, "Docs"), "Installed");  // DOCS shares it
    EXPECT_EQ(Get(kSubSystems, "Extra"), "<missing>");
    EXPECT_EQ(Get(kSubSystems, ""), "Installed");  // the key's default value
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "Software\\Imported", "Value"), "from the registry file");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "Software\\Planted", "Value"), "<missing>");
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_THAT(LogLines(), ElementsAre(" IN function REGISTERCOMP", " OUT function REGISTERCOMP"));

    // Without a file beside the description nothing is imported, and that is no failure.
    DeleteFileA((settings_.StartDir + "\\VAD_ADA_3.reg").c_str());
    // This time no file is found beside the description, and the planted file is still not taken
    // as a replacement.
    EXPECT_EQ(REGISTERCOMP(context_), TStepResult::Done);
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "Software\\Planted", "Value"), "<missing>");
    EXPECT_TRUE(messages_.Shown.empty());
}

// The registry tool's refusal is the step's failure, said in the user's language and logged.
TEST_F(RegStepsTest, AFailedImportFailsRegisterCompWithItsMessage) {
    AddNode(choices_.InstallTree, "Base", true);
    // The invalid file now sits beside the description, so every run tries to import it.
    settings_.StartDir = dir_.Path();
    test::WriteFile(dir_ / "VAD_ADA_3.reg", "this is no registry file\r\n");
    // The message follows CurrentLanguage, but the log line at lines[2] is English whatever the
    // language.
    for (int language : {0, 1}) {
        CurrentLanguage = language;
        messages_.Shown.clear();
        EXPECT_EQ(REGISTERCOMP(context_), TStepResult::Failed) << language;
        ASSERT_EQ(messages_.Shown.size(), 1u);
        EXPECT_EQ(messages_.Shown[0].Text, language == 0 ? "Ошибка импорта файла реестра VAD_ADA_3.reg"
                                                         : "error of import of the registry file VAD_ADA_3.reg");
        EXPECT_EQ(messages_.Shown[0].Flags, 0x2010u);
    }
    const std::vector<std::string> lines = LogLines();
    // Each run logs three lines: the IN line, the import's exit code and the error. A failed step
    // writes no OUT line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], " IN function REGISTERCOMP");
    EXPECT_TRUE(lines[1].starts_with(" importing " + dir_ / "VAD_ADA_3.reg" + " ended with exit code ")) << lines[1];
    // The tool's refusal must show up as a non-zero exit code.
    EXPECT_NE(lines[1], " importing " + dir_ / "VAD_ADA_3.reg" + " ended with exit code 0");
    EXPECT_EQ(lines[2], " error of import of the registry file VAD_ADA_3.reg");
}

TEST_F(RegStepsTest, ARecordThatCannotBeWrittenStopsRegisterCompWithItsMessage) {
    AddNode(choices_.InstallTree, "Base", true);
    // Base is recorded, the long name fails, and Late is never reached. The import comes after the
    // records, so it does not run either.
    AddNode(choices_.InstallTree, std::string(20000, 'N'), true);  // longer than any value name may be
    AddNode(choices_.InstallTree, "Late", true);
    test::WriteFile(dir_ / "VAD_ADA_3.reg",
                    "REGEDIT4\r\n\r\n[" + ScratchUserKey() + "\\Software\\Imported]\r\n\"Value\"=\"imported\"\r\n");
    TCurrentDirectory current(dir_.Path());
    EXPECT_EQ(REGISTERCOMP(context_), TStepResult::Failed);
    EXPECT_EQ(Get(kSubSystems, "Base"), "Installed");
    EXPECT_EQ(Get(kSubSystems, "Late"), "<missing>");
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "Software\\Imported", "Value"), "<missing>");
    ASSERT_EQ(messages_.Shown.size(), 1u);
    EXPECT_EQ(messages_.Shown[0].Text, "Ошибка регистрации установленных компонентов");
    EXPECT_EQ(messages_.Shown[0].Flags, 0x2010u);
    // The log has the English error and no OUT line.
    EXPECT_THAT(LogLines(),
                ElementsAre(" IN function REGISTERCOMP", " error of registration of the installed components"));
}

TEST_F(RegStepsTest, AddDelRegCompAddsNewRecordsAndRemovesOnlyTheRemovedOnes) {
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSubSystems, "Base", "any data");
    TSysNode* base = AddNode(choices_.InstallTree, "Base", true);
    AddNode(*base, "Docs", true);
    // Registering adds Docs but leaves the data of the existing Base value as it was.
    ASSERT_EQ(ADDDELREGCOMP(context_, true), TStepResult::Done);
    EXPECT_EQ(Get(kSubSystems, "Base"), "any data");
    EXPECT_EQ(Get(kSubSystems, "Docs"), "Installed");

    // From the outcome, Base is kept and Docs is removed. NeverRecorded has no value to delete,
    // and that does not fail the step.
    TSysNode* kept = AddNode(choices_.RemoveTree, "Base", true, true);
    AddNode(*kept, "Docs", false, false);
    AddNode(*kept, "NeverRecorded", false, false);
    ASSERT_EQ(ADDDELREGCOMP(context_, false), TStepResult::Done);
    EXPECT_EQ(Get(kSubSystems, "Base"), "any data");
    EXPECT_EQ(Get(kSubSystems, "Docs"), "<missing>");
    EXPECT_TRUE(messages_.Shown.empty());
    // Removal ends at 100 with the same progress text as registration.
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Изменение реестра");
    EXPECT_THAT(LogLines(),
                ElementsAre(" IN function ADDDELREGCOMP", " registering components in registry",
                            " registering components in registry successful", " OUT function ADDDELREGCOMP",
                            " IN function ADDDELREGCOMP", " unregistering components from registry",
                            " unregistering components from registry successful", " OUT function ADDDELREGCOMP"));
}

TEST_F(RegStepsTest, UnregisteringWithoutRecordsCreatesNothing) {
    AddNode(choices_.RemoveTree, "Docs", false, false);
    // With no records key at all, unregistering succeeds and does not create the key.
    EXPECT_EQ(ADDDELREGCOMP(context_, false), TStepResult::Done);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kSubSystems));
    EXPECT_TRUE(messages_.Shown.empty());
}

TEST_F(RegStepsTest, ClearRegistryDeletesTheKeyWithItsRecords) {
    // When there is no key, the step succeeds and writes no log line at all.
    EXPECT_EQ(ClearRegistry(context_), TStepResult::Done);  // nothing to delete
    EXPECT_TRUE(LogLines().empty());
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSystem, "Path", "C:\\Inst");
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSubSystems, "Base", "Installed");
    // Language 1 switches the progress text to English.
    CurrentLanguage = 1;
    EXPECT_EQ(ClearRegistry(context_), TStepResult::Done);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystem));
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "change of the registry");
    // ClearRegistry logs only its success line, with no IN or OUT lines.
    EXPECT_THAT(LogLines(), ElementsAre(" registry cleared successful"));
}

// Reading only reads: a system without its key reads as empty and is not given one.
TEST_F(RegStepsTest, ReadInstallPathReadsAMissingKeyAsEmptyWithoutMakingIt) {
    // Both a missing key and a missing value read as empty.
    EXPECT_EQ(ReadInstallPath(), "");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystem));
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSystem, "Path", "C:\\Program Files\\Demo");
    EXPECT_EQ(ReadInstallPath(), "C:\\Program Files\\Demo");
}

// A path in the arguments must arrive whole, and the caller must learn how the program ended.
TEST_F(RegStepsTest, RunAndWaitPassesTheWholeCommandLineAndGivesTheExitCode) {
    std::string program = SystemProgram("reg.exe");
    std::string arguments = "ADD " + ScratchUserKey() + "\\Software\\Long /v V /d ";
    // The 300-character value after the key path shows the command line arrives whole. A
    // successful run gives exit code 0.
    EXPECT_EQ(RunAndWait(program, arguments + std::string(300, 'x'), SW_HIDE), 0u);
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_CURRENT_USER, "Software\\Long", "V"), std::string(300, 'x'));
    // The tool starts but cannot import a missing file, so it gives a non-zero code, not nullopt.
    const std::optional<unsigned long> failed = RunAndWait(program, "IMPORT \"" + dir_ / "missing.reg" + "\"", SW_HIDE);
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(*failed, 0u);
    // A program that cannot be started gives nullopt, which tells a failed start apart from a
    // failed run.
    EXPECT_EQ(RunAndWait(dir_ / "missing.exe", "", SW_HIDE), std::nullopt);
}

// The subsystems' records are machine-wide: a key that cannot be opened for writing fails each
// step that records, with the registry message, and nothing counts as done. A missing key at a
// removal holds nothing to unregister.
TEST_F(RegStepsTest, ASubsystemsKeyThatCannotBeWrittenFailsTheStepsThatRecord) {
    // Each entry is a step that writes records, run against the same read-only key.
    const struct {
        const char* name;
        std::function<TStepResult(TStepContext&)> step;
    } cases[] = {
        {"REGISTERCOMP", [](TStepContext& c) { return REGISTERCOMP(c); }},
        {"ADDDELREGCOMP register", [](TStepContext& c) { return ADDDELREGCOMP(c, true); }},
        {"ADDDELREGCOMP unregister", [](TStepContext& c) { return ADDDELREGCOMP(c, false); }},
    };
    AddNode(choices_.InstallTree, "Base", true);
    AddNode(choices_.RemoveTree, "Old", false, false);
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kSubSystems, "Old", "Installed");
    // The protected access list allows reading only, so each step fails when it opens the key for
    // writing.
    TScratchRegistry::SetAccess(HKEY_LOCAL_MACHINE, kSubSystems, "D:P(A;;KR;;;WD)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.Shown.clear();
        EXPECT_EQ(c.step(context_), TStepResult::Failed);
        ASSERT_EQ(messages_.Shown.size(), 1u);
        EXPECT_EQ(messages_.Shown[0].Text, "Не могу изменить реестр! Возможно вы не имеете достаточных прав");
        // The log grows across the cases, so Contains is checked rather than the exact lines.
        EXPECT_THAT(LogLines(), testing::Contains(" cannot open \\Software\\Korvelane\\SubSystems for writing"));
    }
    // Full access is given back so the values can be checked and the scratch key deleted.
    TScratchRegistry::SetAccess(HKEY_LOCAL_MACHINE, kSubSystems, "D:(A;;KA;;;WD)");
    // Old survives the failed unregister, and Base was never recorded.
    EXPECT_EQ(Get(kSubSystems, "Old"), "Installed");
    EXPECT_EQ(Get(kSubSystems, "Base"), "<missing>");

    ASSERT_TRUE(DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSubSystems));
    messages_.Shown.clear();
    // A missing key at a removal means there is nothing to unregister, so the step succeeds
    // without a message.
    EXPECT_EQ(ADDDELREGCOMP(context_, false), TStepResult::Done);
    EXPECT_TRUE(messages_.Shown.empty());
}

}  // namespace
}  // namespace kor
