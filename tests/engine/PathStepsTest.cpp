// The PATH steps under Wine (NT family) with a scratch registry: the SYSTEM and USER
// directories on and off the stored Path, their order and flags, the failure message.
#include <windows.h>

#include "../shell/ShellTestSupport.h"
#include "ShellStepsFixture.h"
#include "engine/Steps.h"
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
    }
    test::TSavedProcessPath savedPath_;
};

TEST_F(PathStepsTest, AFirstInstallationPutsSystemAndUserOnThePathAndUninstallationTakesThemOff) {
    TApplicationWindow application;  // the broadcast of a first installation runs on the UI thread
    choices_.ActionMode = amInstall;
    ASSERT_TRUE(REGISTERCOMPONENTPATH(context_, "C:\\Inst"));
    EXPECT_EQ(context_.PlatformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(StoredPath(), "C:\\Inst\\USER;C:\\Inst\\SYSTEM;%SystemRoot%\\system32");
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Прописывание путей");

    choices_.ActionMode = amUninstall;
    CurrentLanguage = 1;
    ASSERT_TRUE(DELPATH(context_, "C:\\Inst"));
    EXPECT_EQ(StoredPath(), "%SystemRoot%\\system32");
    EXPECT_EQ(context_.Progress.Snapshot().Position, 100);
    EXPECT_EQ(context_.Progress.Snapshot().ProgressText, "Deleting of the directories");
    EXPECT_THAT(LogLines(), ElementsAre(" IN function REGISTERCOMPONENTPATH", " write path C:\\Inst\\SYSTEM",
                                        " write path C:\\Inst\\USER", " OUT function REGISTERCOMPONENTPATH",
                                        " IN function DELPATH", " OUT function DELPATH"));
    EXPECT_TRUE(messages_.Shown.empty());
}

TEST_F(PathStepsTest, ACancelledRunStillReadsTheVersionRecordAndChangesNothing) {
    context_.Progress.Terminate();
    EXPECT_FALSE(REGISTERCOMPONENTPATH(context_, "C:\\Inst"));
    EXPECT_EQ(context_.PlatformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(StoredPath(), "%SystemRoot%\\system32");
    EXPECT_THAT(LogLines(), ElementsAre(" IN function REGISTERCOMPONENTPATH"));
}

TEST_F(PathStepsTest, AFailedChangeShowsTheRussianMessageWithTheReasonWhateverTheLanguage) {
    // No UI thread exists to announce the change of a first installation: the change fails.
    choices_.ActionMode = amInstall;
    CurrentLanguage = 1;
    EXPECT_FALSE(REGISTERCOMPONENTPATH(context_, "C:\\Inst"));
    ASSERT_EQ(messages_.Shown.size(), 1u);
    EXPECT_EQ(messages_.Shown[0].Text,
              "Ошибка при прописывании пути к каталогу SYSTEM\r\nThere is no UI thread to run the call");
    EXPECT_EQ(messages_.Shown[0].Caption, "Ошибка при прописывании путей");
    EXPECT_EQ(messages_.Shown[0].Flags, 0x2010u);
    EXPECT_EQ(LogLines().front(), " IN function REGISTERCOMPONENTPATH");
    EXPECT_EQ(LogLines().back(), "There is no UI thread to run the call");  // the message's last line; no OUT line
}

}  // namespace
}  // namespace kor
