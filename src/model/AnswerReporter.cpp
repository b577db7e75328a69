// The reporters of runs with answers (see AnswerReporter.h).
#include "model/AnswerReporter.h"

#include <iterator>

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {

namespace {

struct TAnswerWord {
    const char* Word;
    int Id;
};

// What each question takes, what it answers when the answers are silent, and what ends the run
// where it is asked.
struct TQuestionRule {
    const char* Name;
    TAnswerWord Words[3];
    int Default;
    // Taking the default would delete or overwrite what nobody asked for: without an answer the
    // run stops instead.
    bool Guarded;
    int Stopping;  // the answer that ends the run where it is asked; 0 for none
};

constexpr TQuestionRule kRules[] = {
    // Installing into an existing folder replaces what it holds.
    {question::kExistingDirectory, {{"Yes", kIdYes}, {"No", kIdNo}}, kIdYes, true, kIdNo},
    // The product's shortcuts go among the group's own, replacing any of the same name.
    {question::kExistingProgramGroup, {{"Yes", kIdYes}, {"No", kIdNo}}, kIdYes, true, kIdNo},
    // Removes a subsystem nobody named.
    {question::kRemoveDependent, {{"Yes", kIdYes}, {"No", kIdNo}}, kIdYes, true, 0},
    {question::kSameNamedFile, {{"Continue", 6}, {"ContinueQuietly", 1}, {"Abort", 2}}, 6, false, 2},
    // Its Yes ends a run that has failed already: a failure, not a cancel.
    {question::kAbortAfterLibraryFailure, {{"Yes", kIdYes}, {"No", kIdNo}}, kIdYes, false, 0},
    // The box's default asks again for a disk nobody will insert: the unattended answer is Cancel.
    {question::kInsertDisk, {{"OK", kIdOk}, {"Cancel", kIdCancel}}, kIdCancel, false, kIdCancel},
    {question::kCancelInstallation, {{"Yes", kIdYes}, {"No", kIdNo}}, kIdYes, false, kIdYes},
};

const TQuestionRule* RuleOf(std::string_view name) {
    for (const TQuestionRule& rule : kRules)
        if (SameNameAsciiCase(name, rule.Name)) return &rule;
    return nullptr;
}

std::optional<int> IdOfWord(const TQuestionRule& rule, std::string_view word) {
    for (const TAnswerWord& answer : rule.Words)
        if (answer.Word && SameNameAsciiCase(word, answer.Word)) return answer.Id;
    return std::nullopt;
}

const char* WordOfId(const TQuestionRule& rule, int id) {
    for (const TAnswerWord& answer : rule.Words)
        if (answer.Word && answer.Id == id) return answer.Word;
    return nullptr;
}

std::string WordsOf(const TQuestionRule& rule) {
    std::string words;
    for (const TAnswerWord& answer : rule.Words)
        if (answer.Word) words += std::string(words.empty() ? "" : ", ") + answer.Word;
    return words;
}

}  // namespace

std::optional<TRunSwitchError> CheckQuestionAnswers(const std::map<std::string, std::string>& questions) {
    for (const auto& [name, word] : questions) {
        const TQuestionRule* rule = RuleOf(name);
        if (!rule) {
            std::string known;
            for (const TQuestionRule& each : kRules) known += std::string(known.empty() ? "" : ", ") + each.Name;
            return TRunSwitchError{"Неизвестный вопрос " + name + " (известны: " + known + ")",
                                   "Unknown question " + name + " (known: " + known + ")"};
        }
        if (!IdOfWord(*rule, word))
            return TRunSwitchError{"Ответ " + word + " на вопрос " + name + " неверен (возможны: " + WordsOf(*rule) + ")",
                                   "Answer " + word + " to question " + name + " is invalid (possible: " +
                                       WordsOf(*rule) + ")"};
    }
    return std::nullopt;
}

std::optional<TRunSwitchError> LoadRunAnswers(const std::string& file, const TRunAnswers& switches,
                                              TRunAnswers& answers) {
    TRunAnswers fromFile;
    if (!file.empty()) {
        std::string bytes;
        try {
            bytes = ReadWholeFile(file);
        } catch (const Exception& e) {
            return TRunSwitchError{"Файл ответов " + AnsiToUtf8(file) + " не прочитан: " + e.Message(),
                                   "The answer file " + AnsiToUtf8(file) + " cannot be read: " + e.Message()};
        }
        TAnswerFileReading reading = ReadAnswerFile(bytes);
        if (reading.Error) return reading.Error;
        fromFile = std::move(reading.Answers);
        Log(" answers read from " + file);
    }
    answers = MergeAnswers(fromFile, switches);
    return CheckQuestionAnswers(answers.Questions);
}

TAnswerReporter::TAnswerReporter(std::map<std::string, std::string> questions) : questions_(std::move(questions)) {}

int TAnswerReporter::Report(const TMessageRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const TQuestionRule* rule = request.Question ? RuleOf(request.Question) : nullptr;
    if (!rule) {
        // A message, or a question no answer file names: its first button.
        const bool yesNo = (request.Flags & 0xF) == kMbYesNo;
        Log(yesNo ? " unattended: not shown, answered Yes" : " unattended: not shown, answered OK");
        return yesNo ? kIdYes : kIdOk;
    }
    std::optional<int> answer;
    for (const auto& [name, word] : questions_)
        if (SameNameAsciiCase(name, rule->Name)) answer = IdOfWord(*rule, word);
    if (answer) {
        Log(std::string(" unattended: ") + rule->Name + " answered " + WordOfId(*rule, *answer) + " by the answer file");
        if (*answer == rule->Stopping) answeredToStop_ = true;
        return *answer;
    }
    if (rule->Guarded) {
        Log(std::string(" unattended: ") + rule->Name +
            " has no answer in the answer file and its default would delete or overwrite: the run stops");
        stopped_ = true;
        return kIdStopRun;
    }
    Log(std::string(" unattended: ") + rule->Name + " answered " + WordOfId(*rule, rule->Default) + " by default");
    return rule->Default;
}

bool TAnswerReporter::Stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

bool TAnswerReporter::AnsweredToStop() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answeredToStop_;
}

int TAnswerRecorder::Report(const TMessageRequest& request) {
    const int answer = shown_.Report(request);
    Note(request.Question, answer);
    return answer;
}

void TAnswerRecorder::Note(const char* question, int answer) {
    const TQuestionRule* rule = question ? RuleOf(question) : nullptr;
    const char* word = rule ? WordOfId(*rule, answer) : nullptr;
    if (!word) return;
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[rule->Name] = word;
}

std::map<std::string, std::string> TAnswerRecorder::Answers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
}

}  // namespace kor
