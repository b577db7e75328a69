// The PATH steps under Wine (NT family) with a scratch registry: the SYSTEM and USER
// directories on and off the stored Path, their order and flags, the failure message.
#include <windows.h>

#include "../AccessLists.h"
#include "../shell/ShellTestSupport.h"
#include "ShellStepsFixture.h"
#include "engine/Steps.h"
#include "platform/AccessRights.h"
#include "platform/AppWindow.h"

namespace kor {
namespace {

using test::TScratchRegistry;
using testing::ElementsAre;

constexpr char kEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string StoredPath() { return TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path"); }

class PathStepsTest : public test::ShellStepsTest {
protected:
    void SetUp() override {
        ShellStepsTest::SetUp();
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", "%SystemRoot%\\system32");
        // Only a folder whose access list can be protected goes on the PATH: they must exist.
        for (const char* folder : {"SYSTEM", "USER"}) ASSERT_TRUE(ForceDirectories(Inst() + "\\" + folder));
    }
    std::string Inst() const { return dir_ / "Inst"; }
    test::TSavedProcessPath savedPath_;
};

TEST_F(PathStepsTest, AFirstInstallationPutsSystemAndUserOnThePathAndUninstallationTakesThemOff) {
    TApplicationWindow application;  // the broadcast of a first installation runs on the UI thread
    choices_.ActionMode = amInstall;
    ASSERT_EQ(REGISTERCOMPONENTPATH(context_, Inst()), TStepResult::Done);
    EXPECT_EQ(context_.PlatformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(StoredPath(), Inst() + "\\USER;" + Inst() + "\\SYSTEM;%SystemRoot%\\system32");
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Прописывание путей");

    choices_.ActionMode = amUninstall;
    CurrentLanguage = 1;
    ASSERT_EQ(DELPATH(context_, Inst()), TStepResult::Done);
    EXPECT_EQ(StoredPath(), "%SystemRoot%\\system32");
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Deleting of the directories");
    EXPECT_THAT(LogLines(), ElementsAre(" IN function REGISTERCOMPONENTPATH", " write path " + Inst() + "\\SYSTEM",
                                        " write path " + Inst() + "\\USER", " OUT function REGISTERCOMPONENTPATH",
                                        " IN function DELPATH", " OUT function DELPATH"));
    EXPECT_TRUE(messages_.Shown.empty());
}

// A folder whose access list cannot be protected stays off the machine's PATH and the log says
// why; the other goes on and the installation with it. Both are protected as folders first.
TEST_F(PathStepsTest, AFolderThatCannotBeProtectedStaysOffThePath) {
    TApplicationWindow application;
    choices_.ActionMode = amInstall;
    for (const char* refused : {"SYSTEM", "USER"}) {
        SCOPED_TRACE(refused);
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", "%SystemRoot%\\system32");
        const std::string refusedDir = Inst() + "\\" + refused;
        TScopedAccessSeam seam([&](const std::string& path) { return path == refusedDir; });
        ASSERT_EQ(REGISTERCOMPONENTPATH(context_, Inst()), TStepResult::Done);
        const std::string kept = Inst() + (std::string(refused) == "SYSTEM" ? "\\USER" : "\\SYSTEM");
        EXPECT_EQ(StoredPath(), kept + ";%SystemRoot%\\system32");
        ASSERT_EQ(seam.Applied.size(), 2u);
        for (const auto& applied : seam.Applied)
            EXPECT_EQ(test::ReadAccessList(const_cast<unsigned char*>(applied.Descriptor.data())).Entries,
                      test::ProtectedEntries(true));
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_THAT(lines, testing::Contains(testing::StartsWith(
                               " path " + refusedDir + " not written: its access list cannot be protected: ")));
        EXPECT_THAT(lines, testing::Contains(" write path " + kept));
        EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
        EXPECT_TRUE(messages_.Shown.empty());
        ASSERT_TRUE(RemoveFile(dir_ / "korinst.log"));
    }
}

// Where the installation wants no protected list (the Program Files folders) both folders go on
// the PATH as before, and nothing is applied.
TEST_F(PathStepsTest, InsideProgramFilesTheFoldersGoOnThePathUnchanged) {
    TApplicationWindow application;
    choices_.ActionMode = amInstall;
    char programFiles[MAX_PATH] = {};
    ASSERT_NE(GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH), 0u);
    const std::string inst = std::string(programFiles) + "\\Korvelane";  // never created: nothing is applied to it
    TScopedAccessSeam seam([](const std::string&) { return true; });
    ASSERT_EQ(REGISTERCOMPONENTPATH(context_, inst), TStepResult::Done);
    EXPECT_EQ(StoredPath(), inst + "\\USER;" + inst + "\\SYSTEM;%SystemRoot%\\system32");
    EXPECT_TRUE(seam.Applied.empty());
}

TEST_F(PathStepsTest, ACancelledRunStillReadsTheVersionRecordAndChangesNothing) {
    context_.Progress.Terminate();
    EXPECT_EQ(REGISTERCOMPONENTPATH(context_, Inst()), TStepResult::Cancelled);
    EXPECT_EQ(context_.PlatformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(StoredPath(), "%SystemRoot%\\system32");
    EXPECT_THAT(LogLines(), ElementsAre(" IN function REGISTERCOMPONENTPATH"));
}

TEST_F(PathStepsTest, AFailedChangeShowsTheRussianMessageWithTheReasonWhateverTheLanguage) {
    // No UI thread exists to announce the change of a first installation: the change fails.
    choices_.ActionMode = amInstall;
    CurrentLanguage = 1;
    EXPECT_EQ(REGISTERCOMPONENTPATH(context_, Inst()), TStepResult::Failed);
    ASSERT_EQ(messages_.Shown.size(), 1u);
    EXPECT_EQ(messages_.Shown[0].Text,
              "Ошибка при прописывании пути к каталогу SYSTEM\r\nThere is no UI thread to run the call");
    EXPECT_EQ(messages_.Shown[0].Caption, "Ошибка при прописывании путей");
    EXPECT_EQ(messages_.Shown[0].Flags, 0x2010u);
    EXPECT_EQ(LogLines().front(), " IN function REGISTERCOMPONENTPATH");
    // The message on one line of its own, its line break a blank; no OUT line.
    EXPECT_TRUE(LogLines().back().ends_with(" SYSTEM There is no UI thread to run the call")) << LogLines().back();
}

}  // namespace
}  // namespace kor
