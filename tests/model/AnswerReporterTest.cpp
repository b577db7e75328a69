// What an unattended run answers in the person's place, and what an attended run keeps of the
// person's answers for an answer file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/AnswerReporter.h"

namespace kor::test {
namespace {

using TAnswers = std::map<std::string, std::string>;

TEST(AnswerReporter, AnswersFromTheFileOrTheDefaultAndStopsWhereTheDefaultWouldDestroy) {
    struct TCase {
        const char* Question;  // null for a message
        unsigned Flags;
        TAnswers File;
        int Answer;
        bool Stopped;
        bool AnsweredToStop;
    };
    const TCase cases[] = {
        {nullptr, kMbOk | kMbIconError, {}, kIdOk, false, false},
        {nullptr, kMbYesNo, {}, kIdYes, false, false},
        // Guarded: the default replaces a folder's contents or takes what nobody named.
        {question::kExistingDirectory, kMbYesNo, {}, kIdStopRun, true, false},
        {question::kExistingProgramGroup, kMbYesNo, {}, kIdStopRun, true, false},
        {question::kRemoveDependent, kMbYesNo, {}, kIdStopRun, true, false},
        {question::kExistingDirectory, kMbYesNo, {{"existingdirectory", "yes"}}, kIdYes, false, false},
        {question::kExistingDirectory, kMbYesNo, {{"ExistingDirectory", "No"}}, kIdNo, false, true},
        {question::kRemoveDependent, kMbYesNo, {{"RemoveDependent", "No"}}, kIdNo, false, false},
        // Not guarded: the box's default, save the disk nobody will insert.
        {question::kSameNamedFile, kMbYesNo, {}, 6, false, false},
        {question::kSameNamedFile, kMbYesNo, {{"SameNamedFile", "ContinueQuietly"}}, 1, false, false},
        {question::kSameNamedFile, kMbYesNo, {{"SameNamedFile", "Abort"}}, 2, false, true},
        {question::kAbortAfterLibraryFailure, kMbYesNo, {}, kIdYes, false, false},
        {question::kAbortAfterLibraryFailure, kMbYesNo, {{"AbortAfterLibraryFailure", "Yes"}}, kIdYes, false, false},
        {question::kInsertDisk, kMbOkCancel, {}, kIdCancel, false, false},
        {question::kInsertDisk, kMbOkCancel, {{"InsertDisk", "OK"}}, kIdOk, false, false},
        {question::kCancelInstallation, kMbYesNo, {{"CancelInstallation", "Yes"}}, kIdYes, false, true},
        // Another question's answer does not answer this one.
        {question::kExistingDirectory, kMbYesNo, {{"ExistingProgramGroup", "Yes"}}, kIdStopRun, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Question ? c.Question : "a message");
        TAnswerReporter reporter(c.File);
        EXPECT_EQ(reporter.Report({"text", "", c.Flags, c.Question}), c.Answer);
        EXPECT_EQ(reporter.Stopped(), c.Stopped);
        EXPECT_EQ(reporter.AnsweredToStop(), c.AnsweredToStop);
    }
}

TEST(AnswerReporter, RefusesUnknownQuestionsAndAnswers) {
    EXPECT_EQ(CheckQuestionAnswers({{"existingDIRECTORY", "YES"}, {"InsertDisk", "cancel"}}), std::nullopt);
    const auto unknown = CheckQuestionAnswers({{"OverwriteEverything", "Yes"}});
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->English.find("OverwriteEverything"), std::string::npos);
    const auto badWord = CheckQuestionAnswers({{"InsertDisk", "Yes"}});
    ASSERT_TRUE(badWord);
    EXPECT_NE(badWord->English.find("OK, Cancel"), std::string::npos);
}

class TScriptedPerson : public TReporter {
public:
    int Answer = kIdNo;
    int Report(const TMessageRequest&) override { return Answer; }
};

TEST(AnswerRecorder, KeepsTheWordsOfNamedQuestionsOnly) {
    TScriptedPerson person;
    TAnswerRecorder recorder(person);
    EXPECT_EQ(recorder.Report({"exists", "", kMbYesNo, question::kExistingDirectory}), kIdNo);
    person.Answer = kIdYes;
    recorder.Report({"a message", "", kMbYesNo, nullptr});
    recorder.Report({"exists", "", kMbYesNo, question::kExistingProgramGroup});
    recorder.Note(question::kSameNamedFile, 1);
    recorder.Note(question::kInsertDisk, kIdYes);  // no word of that question: not kept
    EXPECT_EQ(recorder.Answers(), (TAnswers{{"ExistingDirectory", "No"},
                                            {"ExistingProgramGroup", "Yes"},
                                            {"SameNamedFile", "ContinueQuietly"}}));
    // What it keeps, an answer file gives back.
    EXPECT_EQ(CheckQuestionAnswers(recorder.Answers()), std::nullopt);
}

}  // namespace
}  // namespace kor::test
