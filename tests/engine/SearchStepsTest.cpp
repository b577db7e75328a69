// The checks before extraction: the same-named file warning for check files found on the
// program search path (the answers continue, continue quietly and abort), and the required
// files looked for in the installation source, with the directory dialog when one is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Steps.h"

namespace kor::test {
namespace {

class SearchStepsTest : public testing::Test {
protected:
    void SetUp() override {
        TSysNode& core = fixture_.AddSubsystem(1, "Core", "");
        // Two of the four check files lie in the current directory, which the search path holds.
        core.Info.CheckFile = "kor-missing-a.cfg,kor-found-b.cfg,kor-missing-c.cfg,kor-found-d.cfg";
        WriteFile(fixture_ / "kor-found-b.cfg", "b");
        WriteFile(fixture_ / "kor-found-d.cfg", "dd");
        fixture_.Context->ShowSearchForm = [this](const std::string& message) {
            shown_.push_back(message);
            int answer = answers_.empty() ? 6 : answers_.front();
            if (!answers_.empty()) answers_.erase(answers_.begin());
            return answer;
        };
    }
    std::string Found(const std::string& name) {
        char buffer[MAX_PATH] = {};
        GetFullPathNameA((fixture_ / name).c_str(), MAX_PATH, buffer, nullptr);
        return buffer;
    }

    TEngineFixture fixture_;
    std::vector<int> answers_;
    std::vector<std::string> shown_;
};

TEST_F(SearchStepsTest, EachAnswerOfTheWarningDecidesTheRest) {
    struct {
        std::vector<int> Answers;
        bool Result;
        std::size_t Warnings;
        int Position;          // the last position reported: 100 div (n - i) - 1
        const char* LastLine;  // the step's last log line before OUT
    } cases[] = {
        {{6, 6}, true, 2, 99, "founded file "},
        {{1}, true, 1, 32, " finish search files and continue install"},
        {{2}, false, 1, 32, " finish search files and abort install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first answer " << c.Answers[0]);
        answers_ = c.Answers;
        shown_.clear();
        EXPECT_EQ(SEARCHFILES(*fixture_.Context), c.Result);
        ASSERT_EQ(shown_.size(), c.Warnings);
        EXPECT_TRUE(shown_[0].starts_with("The file is retreived " + Found("kor-found-b.cfg") + "\r\nDate: "))
            << shown_[0];
        EXPECT_NE(shown_[0].find("  Size: 1 bytes\r\nPresence of same components in path can result in incorrect "
                                 "operation of installed subsystems"),
                  std::string::npos);
        EXPECT_EQ(fixture_.Context->Progress.Snapshot().Position, c.Position);
        std::vector<std::string> lines = fixture_.LogLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), " OUT procedure SEARCHFILES");
        EXPECT_TRUE(lines[lines.size() - 2].starts_with(c.LastLine)) << lines[lines.size() - 2];
    }
}

TEST_F(SearchStepsTest, RequiredFilesAreLookedForAgainInTheDirectoryTheUserChooses) {
    fixture_.Choices.InstallTree.GetChild(0)->Info.ReqFile = "DATA\\a.cfg,b.cfg";
    const std::string first = fixture_ / "first", second = fixture_ / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second + "\\DATA");
    WriteFile(first + "\\b.cfg", "only b");
    WriteFile(second + "\\DATA\\a.cfg", "a");
    WriteFile(second + "\\b.cfg", "b");

    // Cancelled: false, no OUT line, the current directory unchanged.
    fixture_.Settings.DestDirSetting = first;
    fixture_.Context->SelectDirectory = [](std::string&) { return false; };
    const auto before = std::filesystem::current_path();
    EXPECT_FALSE(FINDREQFILES(*fixture_.Context));
    EXPECT_EQ(fixture_.LogLines().back(), " file " + first + "\\DATA\\a.cfg not found");
    EXPECT_EQ(std::filesystem::current_path(), before);

    // Pointed elsewhere: every file is checked again there, and it becomes the current directory.
    std::vector<std::string> offered;
    fixture_.Context->SelectDirectory = [&](std::string& dir) {
        offered.push_back(dir);
        dir = second;
        return true;
    };
    EXPECT_TRUE(FINDREQFILES(*fixture_.Context));
    EXPECT_EQ(offered, std::vector<std::string>{first});
    EXPECT_EQ(fixture_.Settings.DestDirSetting, second);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(second));
    std::vector<std::string> lines = fixture_.LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " destination directory is " + second);
    EXPECT_EQ(lines.back(), " OUT function FINDREQFILES");
}

}  // namespace
}  // namespace kor::test
