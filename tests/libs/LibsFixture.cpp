// The loader tests' ground.
#include "LibsFixture.h"

#include <windows.h>

#include <cstdio>

namespace kor::test {

namespace {

// The record's path lives in a function-local static so that AppendRecord, a free function called
// from callbacks that have no fixture, can reach the running test's file; it is empty outside a
// test.
std::string& RecordPath() {
    static std::string path;
    return path;
}

}  // namespace

void TLibsTest::SetUp() {
    dir_ = std::make_unique<TScratchDir>();
    recordPath_ = *dir_ / "record.txt";
    // Set before the environment variable, so the installer-side lines and the ones under
    // KOR_TESTLIB_RECORD name the same file.
    RecordPath() = recordPath_;
    ASSERT_TRUE(SetEnvironmentVariableA("KOR_TESTLIB_RECORD", recordPath_.c_str()));
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // Kept so CopyBuilt can step back to it before each copy and TearDown can restore it after the
    // test has made the scratch directory current.
    previousDir_ = current;
}

void TLibsTest::TearDown() {
    SetCurrentDirectoryA(previousDir_.c_str());
    SetEnvironmentVariableA("KOR_TESTLIB_RECORD", nullptr);
    SetEnvironmentVariableA("KOR_TESTLIB_UI_THREAD", nullptr);
    SetEnvironmentVariableA("KOR_TESTLIB_EVENT", nullptr);
    // With the path empty, a callback that runs after the test appends nothing.
    RecordPath().clear();
}

void TLibsTest::CopyLibrary(const std::string& name, bool performOnly) {
    CopyBuilt(performOnly ? KOR_TESTLIB_PERFORM_ONLY : KOR_TESTLIB, name);
}

void TLibsTest::CopyBuilt(const char* source, const std::string& name) {
    // The build's path is a Unix path, which Wine finds from the build directory's drive only.
    SetCurrentDirectoryA(previousDir_.c_str());
    // FALSE lets an existing copy be overwritten, so the same name can be copied twice.
    ASSERT_TRUE(CopyFileA(source, (*dir_ / name).c_str(), FALSE)) << name << ": " << GetLastError();
    ASSERT_TRUE(SetCurrentDirectoryA(dir_->Path().c_str()));
}

std::vector<std::string> TLibsTest::Record() const {
    FILE* file = std::fopen(recordPath_.c_str(), "rb");
    // A missing record file, whether nothing was recorded yet or ClearRecord deleted it, gives an
    // empty list.
    if (!file) return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return SplitLines(text);
}

void TLibsTest::ClearRecord() const { DeleteFileA(recordPath_.c_str()); }

TSysNode& TLibsTest::Add(TCustomSysNode& holder, int number, const std::string& shortName, const std::string& library,
                         const std::string& parameter) {
    auto node = std::make_unique<TSysNode>();
    node->Info.Number = number;
    node->Info.ShortName = shortName;
    node->Info.SectionName = shortName + "Section";
    node->Info.Library = library;
    node->Info.Parameter = parameter;
    node->Info.Marked = false;
    node->Info.FullyMarked = false;
    return *holder.AddChild(std::move(node));
}

// Joined with single spaces in the order AllNodes gives, e.g. marked "A" and "B" give "A B", and
// no marked node gives "".
std::string TLibsTest::MarkedNames() const {
    std::string names;
    for (const TSysNode* node : tree_.AllNodes())
        if (node->Info.Marked) names += (names.empty() ? "" : " ") + node->Info.ShortName;
    return names;
}

void AppendRecord(const std::string& line) {
    if (RecordPath().empty()) return;
    FILE* file = std::fopen(RecordPath().c_str(), "ab");
    if (!file) return;
    // The file is opened in append mode and closed for each line, so every line is on disk before
    // the next call can add another.
    std::fputs((line + "\n").c_str(), file);
    std::fclose(file);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A trailing CR is dropped, so CRLF and LF text split alike; a final newline adds no empty
        // last line, but "a\n\nb" keeps its empty middle line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        // High nibble first: the byte 0x2A gives "2a".
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Int32(std::int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff);
    return bytes;
}

}  // namespace kor::test
