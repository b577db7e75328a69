// Helpers shared by the unit tests: scratch directories, file contents, and a scripted
// reporter that records every message the code under test reports.
#pragma once

#include <string>
#include <vector>

#include "platform/Messages.h"

namespace kor::test {

// A fresh directory removed with everything in it when the object goes away.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    // Path of a name inside the directory.
    std::string operator/(const std::string& name) const;

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

#ifdef _WIN32
// The environment variable's value; empty where it is not set.
std::string Environment(const char* name);
// The path's short (8.3) form; the path itself where the system has none.
std::string ShortName(const std::string& path);
#endif

// A reporter that answers with the queued answers (IDOK once they run out) and records what
// was reported.
class TScriptedMessages : public TReporter {
public:
    explicit TScriptedMessages(std::vector<int> answers = {});
    int Report(const TMessageRequest& request) override;
    std::vector<TMessageRequest> Shown;

private:
    std::vector<int> answers_;
};

}  // namespace kor::test
