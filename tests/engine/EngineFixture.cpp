// The engine tests' shared fixture.
#include "EngineFixture.h"

#include "model/RunValues.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"

namespace kor::test {

// Each fixture makes its own scratch directory current, so relative archive names resolve there.
// The previous directory is kept, so a fixture made inside a test gives the outer one's directory
// back when it is destroyed.
TEngineFixture::TEngineFixture() {
    ResetRunValues();
    CurrentLanguage = 1;
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    AppLog = std::make_unique<TLogFile>();
    AppLog->WriteHeader = false;
    AppLog->FormatString = false;
    AppLog->SetFileName(dir_ / "korinst.log");
    InstallDir = dir_ / "inst";
    Choices.InstallDir = InstallDir;
    Context = std::make_unique<TStepContext>(Choices, Messages);
    // The progress callback goes through Context, so Context must exist before the unzipper is
    // made.
    Unzipper =
        std::make_unique<TSetupUnZip>(Messages, [this](int percent) { return Context->Progress.SetPosition(percent); });
    Context->Unzipper = Unzipper.get();
}

TEngineFixture::~TEngineFixture() {
    AppLog.reset();
    std::error_code ignored;
    // The error_code overload keeps a failed restore from throwing out of the destructor.
    std::filesystem::current_path(previousDir_, ignored);
    CurrentLanguage = 0;
}

TSysNode& TEngineFixture::AddSubsystem(int number, const std::string& shortName, const std::string& archive,
                                       TCustomSysNode* parent) {
    auto node = std::make_unique<TSysNode>();
    node->Info.Number = number;
    node->Info.ShortName = shortName;
    node->Info.Archive = archive;
    node->Info.Marked = false;
    node->Info.FullyMarked = false;
    // Without a parent, the node goes to the top level of Choices.InstallTree. The reference
    // returned is the node as stored by AddChild.
    return *(parent ? parent : &Choices.InstallTree)->AddChild(std::move(node));
}

std::vector<std::string> TEngineFixture::LogLines() const {
    std::vector<std::string> lines;
    std::string text;
    // A missing or unreadable log yields an empty list instead of an exception.
    try {
        text = ReadFile(dir_ / "korinst.log");
    } catch (...) {
        return lines;
    }
    std::string line;
    // The text is split on '\n' with '\r' dropped, so "a\r\nb" gives {"a", "b"}. A trailing
    // newline adds no empty line.
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> TEngineFixture::LogLinesStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : LogLines())
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

}  // namespace kor::test
