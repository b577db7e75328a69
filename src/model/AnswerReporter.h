// The reporters of runs with answers. TAnswerReporter stands in for the person in an unattended
// run: every message is logged and not shown, every question takes the answer file's answer or,
// where it gives none, the box's default, unless that default would delete or overwrite what
// nobody asked for. TAnswerRecorder stands beside a person: it passes every request on and keeps
// the answers given to named questions, for an answer file written after the run (/SAVEINF).
// Both are called from the UI thread and the installation thread alike.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "model/RunSwitches.h"
#include "platform/Messages.h"

namespace kor {

// Whether every named question of the answers is one the installer asks and every answer a word
// that question takes; why not, in both languages.
std::optional<TRunSwitchError> CheckQuestionAnswers(const std::map<std::string, std::string>& questions);

// The answers a run takes: the answer file's (none when file is empty; ANSI path), the switches'
// put over them (MergeAnswers), the questions' answers checked. setup.exe and the plan of
// setupcheck read them so; why not, in both languages.
std::optional<TRunSwitchError> LoadRunAnswers(const std::string& file, const TRunAnswers& switches,
                                              TRunAnswers& answers);

class TAnswerReporter : public TReporter {
public:
    explicit TAnswerReporter(std::map<std::string, std::string> questions);
    int Report(const TMessageRequest& request) override;

    // A question had to stop the run: its default would have deleted or overwritten something
    // and the answers gave none. The run ends as failed, whatever else happened.
    bool Stopped() const;
    // An answer from the answers ended the run where it was asked (a directory not to be used,
    // an installation to abort): the run ends as cancelled by the answer.
    bool AnsweredToStop() const;

private:
    std::map<std::string, std::string> questions_;
    mutable std::mutex mutex_;
    bool stopped_ = false;
    bool answeredToStop_ = false;
};

class TAnswerRecorder : public TReporter {
public:
    explicit TAnswerRecorder(TReporter& shown) : shown_(shown) {}
    int Report(const TMessageRequest& request) override;
    // Keeps an answer given elsewhere (the same-named-file window) to a named question.
    void Note(const char* question, int answer);
    std::map<std::string, std::string> Answers() const;

private:
    TReporter& shown_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
};

}  // namespace kor
