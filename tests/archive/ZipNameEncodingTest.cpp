// Member names as the archiver encoded them: UTF-8 (flag bit 11 or the Unicode path extra
// field) or OEM text. Under Wine the tests run with the ANSI code pages 1251 and 1252;
// natively names are UTF-8 bytes and the OEM conversion keeps the bytes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "archive/InstZip.h"
#include "archive/ZipReader.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace kor::test {
namespace {

constexpr std::uint16_t kUtf8Flag = 0x800;

unsigned AnsiCodePage() {
#ifdef _WIN32
    return GetACP();
#else
    return 65001;
#endif
}

// The Info-ZIP Unicode path extra field for a stored name.
std::string UnicodePath(const std::string& utf8, const std::string& storedName, bool stale = false) {
    std::uint32_t crc = Crc32Of(storedName) ^ (stale ? 1u : 0u);
    std::string data = "\x01";
    for (int i = 0; i < 4; ++i) data += static_cast<char>((crc >> (8 * i)) & 0xFF);
    data += utf8;
    std::string block = "up";
    block += static_cast<char>(data.size() & 0xFF);
    block += static_cast<char>(data.size() >> 8);
    return block + data;
}

// The file a member name should have become, looked up through the wide API on Windows.
fs::path CreatedFile(const std::string& dir, const std::string& name) {
#ifdef _WIN32
    return fs::path(dir) / fs::path(std::u8string(name.begin(), name.end()));  // name is UTF-8
#else
    return fs::path(dir) / name;  // the bytes the reader wrote
#endif
}

TEST(ZipNameEncoding, Utf8NamesAreWrittenExactlyOrRefused) {
    const unsigned acp = AnsiCodePage();
    if (acp != 1251 && acp != 1252 && acp != 65001) GTEST_SKIP() << "no expectations for code page " << acp;
    const std::string cyrillic = "Документы/отчёт.txt";
    const std::string cp866 = "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB/\xAE\xE2\xE7\xF1\xE2.doc";  // CP866
    enum TOutcome { Created, Refused, CreatedSomehow };
    struct TCase {
        const char* Label;
        TMemberSpec Member;
        std::string CreatedAs;  // UTF-8; natively the stored bytes for OEM names
        std::map<unsigned, TOutcome> Outcome;
    };
    auto member = [](std::string name, std::uint16_t flags, std::string extra = {}) {
        TMemberSpec m = Stored(std::move(name), "data");
        m.Flags = flags;
        m.Extra = std::move(extra);
        return m;
    };
    std::vector<TCase> cases = {
        {"UTF-8 Cyrillic", member(cyrillic, kUtf8Flag), cyrillic, {{1251, Created}, {1252, Refused}, {65001, Created}}},
        {"OEM Cyrillic",
         member(cp866, 0),
         acp == 65001 ? cp866 : "Документы/отчёт.doc",
         {{1251, Created}, {1252, CreatedSomehow}, {65001, Created}}},
        {"UTF-8 Latin",
         member("café.txt", kUtf8Flag),
         "café.txt",
         {{1251, Refused}, {1252, Created}, {65001, Created}}},
        {"Unicode path field",
         member("report.txt", 0, UnicodePath("отчёт.txt", "report.txt")),
         "отчёт.txt",
         {{1251, Created}, {1252, Refused}, {65001, Created}}},
        {"stale Unicode path field",
         member("stale.txt", 0, UnicodePath("отчёт2.txt", "stale.txt", true)),
         "stale.txt",
         {{1251, Created}, {1252, Created}, {65001, Created}}},
        {"invalid UTF-8", member("bad\xC3(.txt", kUtf8Flag), "", {{1251, Refused}, {1252, Refused}, {65001, Refused}}},
        {"CJK", member("文件.txt", kUtf8Flag), "文件.txt", {{1251, Refused}, {1252, Refused}, {65001, Created}}},
    };
    std::vector<TMemberSpec> members;
    for (const TCase& c : cases) members.push_back(c.Member);
    members.push_back(Stored("plain.txt", "plain"));

    TScratchDir dir;
    WriteFile(dir / "names.zip", BuildZip(members));
    TZipReader reader;
    reader.SetZipName(dir / "names.zip");
    ApplyInstallerSettings(reader, dir / "out");
    std::map<int, std::string> done, refused;
    reader.OnEndUnZip = [&](TZipReader&, int i, const std::string& name) { done[i] = name; };
    reader.OnUnsafeName = [&](TZipReader&, int i, const std::string& name) { refused[i] = name; };
    int expectedResult = static_cast<int>(members.size());
    for (const TCase& c : cases) expectedResult -= c.Outcome.at(acp) == Refused;
    EXPECT_EQ(reader.Extract(), expectedResult) << "code page " << acp;

    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        const TCase& c = cases[static_cast<std::size_t>(i)];
        std::string label = std::string(c.Label) + " on code page " + std::to_string(acp);
        switch (c.Outcome.at(acp)) {
        case Refused:
            EXPECT_TRUE(refused.count(i)) << label;
            EXPECT_FALSE(done.count(i)) << label;
            break;
        case Created:
            ASSERT_TRUE(done.count(i)) << label;
            EXPECT_TRUE(fs::exists(CreatedFile(dir / "out", c.CreatedAs))) << label;
            break;
        case CreatedSomehow: EXPECT_TRUE(done.count(i)) << label; break;
        }
    }
    EXPECT_EQ(ReadFile(dir / "out/plain.txt"), "plain");
    // Nothing written under a substitute name: every file is one of those expected.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(dir / "out"))) files += entry.is_regular_file();
    EXPECT_EQ(files, done.size());
}

}  // namespace
}  // namespace kor::test
