// Helpers shared by the unit tests.
#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/FileIO.h"

namespace fs = std::filesystem;

namespace kor::test {

TScratchDir::TScratchDir() {
    static std::atomic<int> counter{0};
    // Test programs run side by side, each counting from 0: a name another one took already
    // is passed over, never shared (its owner would delete it under this one).
    fs::path dir;
    do {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("kortest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    } while (!fs::create_directory(dir));
    path_ = dir.string();
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Names are joined as bytes (std::filesystem would reinterpret non-ASCII names on Windows).
std::string TScratchDir::operator/(const std::string& name) const {
    std::string joined = IncludeTrailingBackslash(path_) + name;
    for (char& c : joined)
        if (c == '/') c = PathDelimiter();
    return joined;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    TFile::OpenOrThrow(path, TOpenMode::Create).WriteAll(bytes);
}

std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }

TScriptedMessages::TScriptedMessages(std::vector<int> answers) : answers_(std::move(answers)) {}

int TScriptedMessages::Report(const TMessageRequest& request) {
    Shown.push_back(request);
    if (answers_.empty()) return kIdOk;
    int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

#ifdef _WIN32
std::string Environment(const char* name) {
    char buffer[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH] = {};
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}
#endif

}  // namespace kor::test
