// Tests of the language setting and the two message routines.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/InstTool.h"
#include "platform/LogFiles.h"
#include "model/InstIDF.h"

namespace kor {
namespace {

// Only a "Language" parameter in a "[Language]" section whose value is "English" selects 1.
// Section and parameter names match in any case, and the value is trimmed of spaces and tabs
// before a case-insensitive compare. "Eng", other sections and other parameter names stay 0.
TEST(ReadLanguage, OnlyAnEnglishValueInTheLanguageSectionChoosesEnglish) {
    struct {
        const char* body;
        std::uint8_t language;
    } cases[] = {
        {"", 0},
        {"[Params]\r\nLanguage=English\r\n", 0},
        {"[Language]\r\nLang=English\r\n", 0},
        {"[Language]\r\nLanguage=English\r\n", 1},
        {"[language]\r\nLANGUAGE=  eNgLiSh \t\r\n", 1},
        {"[Language]\r\nLanguage=Eng\r\n", 0},
        {"[Language]\r\nLanguage=Russian\r\n", 0},
        {"[Language]-tree\r\nLanguage=BOOLEAN=English\r\n", 0},                       // normalised to "0"
        {"[Language]\r\nLanguage=Russian\r\n[Language]\r\nLanguage=English\r\n", 0},  // first section counts
        {"[Language]\r\nLanguage=English\r\nLanguage=Russian\r\n", 1},                // first parameter counts
    };
    for (const auto& c : cases) {
        TIDFTextFile description;
        // Each body gets the description's header line and a blank line in front. Streaming c.body
        // names the failing case in the output.
        ASSERT_TRUE(description.LoadFromBytes(std::string("IDF-CPS-text\r\n\r\n") + c.body));
        EXPECT_EQ(ReadLanguage(description), c.language) << c.body;
    }
}

class MessagesTest : public testing::Test {
protected:
    void SetUp() override {
        // A fresh log without header or formatting writes just the message lines into the scratch
        // folder, so LogText can compare them exactly.
        AppLog = std::make_unique<TLogFile>();
        AppLog->WriteHeader = false;
        AppLog->FormatString = false;
        AppLog->SetFileName(dir_ / "korinst.log");
    }
    void TearDown() override {
        // TearDown runs before dir_ is destroyed, so the log is closed before its folder is
        // removed. CurrentLanguage goes back to 0 so later tests start in Russian.
        AppLog.reset();
        CurrentLanguage = 0;
    }
    std::string LogText() { return test::ReadFile(dir_ / "korinst.log"); }

    test::TScratchDir dir_;
};

TEST_F(MessagesTest, BilingualShowsTheCurrentLanguageAndAlwaysLogsEnglish) {
    // The queued answers are handed out in order: the first box gets kIdNo and the second kIdYes.
    test::TScriptedMessages boxes({kIdNo, kIdYes});
    CurrentLanguage = 0;
    EXPECT_EQ(boxes.Bilingual("Отменить?", "Cancel?", "", kMbTaskModal | kMbYesNo), kIdNo);
    CurrentLanguage = 1;
    EXPECT_EQ(boxes.Bilingual("Отменить?", "Cancel?", "", kMbTaskModal | kMbYesNo), kIdYes);
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[0].Text, "Отменить?");
    EXPECT_EQ(boxes.Shown[0].Caption, "");
    // 0x2004 is the well-known MB_TASKMODAL (0x2000) combined with MB_YESNO (0x4).
    EXPECT_EQ(boxes.Shown[0].Flags, 0x2004u);
    EXPECT_EQ(boxes.Shown[1].Text, "Cancel?");
    // The English text is logged for both calls, even the Russian one, each line with a leading
    // space and a CR-LF ending.
    EXPECT_EQ(LogText(), " Cancel?\r\n Cancel?\r\n");
}

TEST_F(MessagesTest, PlainShowsAndLogsItsText) {
    test::TScriptedMessages boxes;
    // With no queued answers the reporter returns kIdOk. The flags 0x2010 are MB_TASKMODAL
    // combined with MB_ICONERROR (0x10).
    EXPECT_EQ(boxes.Plain("EInOutError : disk full", "", kMbTaskModal | kMbIconError), kIdOk);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, "EInOutError : disk full");
    EXPECT_EQ(boxes.Shown[0].Flags, 0x2010u);
    EXPECT_EQ(LogText(), " EInOutError : disk full\r\n");
}

// The message may be the only word of a failure: a log that cannot be written loses its line,
// not the box.
TEST_F(MessagesTest, ALogThatCannotBeWrittenStillShowsTheMessage) {
    test::TScriptedMessages boxes;
    // The subfolder does not exist, so the write fails and LostLines counts one lost line while
    // the box is still shown.
    AppLog->SetFileName(dir_ / "no-such-dir/korinst.log");
    EXPECT_EQ(boxes.Plain("text", "", 0), kIdOk);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, "text");
    EXPECT_EQ(AppLog->LostLines(), 1);
}

}  // namespace
}  // namespace kor
