// Conformance over the shared corpus of real archives (beside the checkout, never copied
// into it): every member extracts to the bytes independent extractors agreed on, or fails its
// check where the manifest says a reader with these rules must.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "platform/Sha256.h"
#include "TestSupport.h"
#include "archive/ZipNames.h"
#include "platform/TextUtil.h"
#include "archive/InstZip.h"
#include "archive/ZipReader.h"

namespace fs = std::filesystem;

namespace kor::test {
namespace {

// Just enough JSON for the manifest.
struct TJson {
    // A value of one JSON kind; all numbers are held as double.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<TJson>, std::map<std::string, TJson>> Value;
    // Returns a shared null for a missing key or a value that is not an object, so chains like
    // member["expected"]["sha256"] never throw.
    const TJson& operator[](const std::string& key) const {
        static const TJson kNull;
        const auto* object = std::get_if<std::map<std::string, TJson>>(&Value);
        if (!object) return kNull;
        auto it = object->find(key);
        return it == object->end() ? kNull : it->second;
    }
    // std::get throws std::bad_variant_access when the value is not an array.
    const std::vector<TJson>& Items() const { return std::get<std::vector<TJson>>(Value); }
    // Text, Number and Flag fall back to "", -1 and false on a value of another kind.
    std::string Text() const { return std::holds_alternative<std::string>(Value) ? std::get<std::string>(Value) : ""; }
    double Number() const { return std::holds_alternative<double>(Value) ? std::get<double>(Value) : -1; }
    bool Flag() const { return std::holds_alternative<bool>(Value) && std::get<bool>(Value); }
    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(Value); }
};

// Recursive descent over a reference to the text, with p_ as the cursor. In the call below, the
// string returned by ReadFile lives until the end of that full expression, which covers Parse.
class TJsonParser {
public:
    explicit TJsonParser(const std::string& text) : s_(text) {}
    TJson Parse() {
        Skip();
        // at() throws std::out_of_range on truncated input instead of reading past the end.
        char c = s_.at(p_);
        if (c == '{') {
            std::map<std::string, TJson> object;
            ++p_;
            // The separator after a key is skipped without being checked, and a comma after a
            // value is optional.
            for (Skip(); s_.at(p_) != '}'; Skip()) {
                std::string key = String();
                Skip();
                ++p_;  // ':'
                object[key] = Parse();
                Skip();
                if (s_.at(p_) == ',') ++p_;
                Skip();
            }
            ++p_;
            return {std::move(object)};
        }
        if (c == '[') {
            std::vector<TJson> array;
            ++p_;
            for (Skip(); s_.at(p_) != ']'; Skip()) {
                array.push_back(Parse());
                Skip();
                if (s_.at(p_) == ',') ++p_;
            }
            ++p_;
            return {std::move(array)};
        }
        if (c == '"') return {String()};
        // The comma operator advances the cursor, then returns the value.
        if (s_.compare(p_, 4, "true") == 0) return p_ += 4, TJson{true};
        if (s_.compare(p_, 5, "false") == 0) return p_ += 5, TJson{false};
        if (s_.compare(p_, 4, "null") == 0) return p_ += 4, TJson{nullptr};
        std::size_t used = 0;
        // stod reads from a window of up to 32 characters, and used moves the cursor past the
        // digits consumed; text that is not a number throws std::invalid_argument.
        double number = std::stod(s_.substr(p_, 32), &used);
        p_ += used;
        return {number};
    }

private:
    void Skip() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    std::string String() {
        std::string out;
        // Entered on the opening quote, which the ++p_ steps over.
        for (++p_; s_.at(p_) != '"'; ++p_) {
            if (s_[p_] != '\\') {
                out += s_[p_];
                continue;
            }
            char e = s_.at(++p_);
            if (e == 'u') {  // the manifest's escapes are all in the basic plane
                // Encodes the code point as UTF-8 in one, two or three bytes; for example, 0x00E9
                // becomes 0xC3 0xA9.
                unsigned code = static_cast<unsigned>(std::stoul(s_.substr(p_ + 1, 4), nullptr, 16));
                p_ += 4;
                if (code < 0x80)
                    out += static_cast<char>(code);
                else if (code < 0x800)
                    out += {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
                else
                    out += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                            static_cast<char>(0x80 | (code & 0x3F))};
            } else {
                // Any other escaped character, such as a quote, a backslash or a slash, is taken
                // as itself.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
            }
        }
        ++p_;
        return out;
    }
    const std::string& s_;
    std::size_t p_ = 0;
};

// Error holds "class: message" of a thrown Exception, and is empty when nothing was thrown.
struct TOutcome {
    std::map<int, std::string> Done;  // file index -> path
    std::vector<int> BadCrc;
    std::set<int> Unwritable;  // refused: a UTF-8 name the system's code page cannot hold
    std::string Error;
};

// Extracts with the installer's settings and records each callback by member index. A throw ends
// the extraction, but the members recorded before it are kept.
TOutcome ExtractAll(const std::string& archive, const std::string& destDir) {
    TScriptedMessages messages;  // the unknown-method message
    TZipReader reader;
    ReportThrough(reader, messages);
    TOutcome outcome;
    reader.SetZipName(archive);
    ApplyInstallerSettings(reader, destDir);
    reader.OnEndUnZip = [&](TZipReader&, int index, const std::string& name) { outcome.Done[index] = name; };
    reader.OnBadCRC = [&](TZipReader&, std::uint32_t, std::uint32_t, int index) { outcome.BadCrc.push_back(index); };
    // Only names flagged as unconvertible to the code page are recorded; other unsafe names are
    // not.
    reader.OnUnsafeName = [&](TZipReader& sender, int index, const std::string&) {
        if (sender.Member(index).NameUnconvertible) outcome.Unwritable.insert(index);
    };
    try {
        reader.Extract();
    } catch (const Exception& e) {
        outcome.Error = std::string(e.ClassName()) + ": " + e.what();
    }
    return outcome;
}

// The corpus directory is fixed at build time. Without its manifest the test is skipped, not
// failed.
TEST(ZipCorpus, EveryMemberExtractsAsTheIndependentExtractorsAgree) {
    fs::path corpus = KOR_ZIP_CORPUS_DIR;
    if (!fs::exists(corpus / "manifest.json")) GTEST_SKIP() << "no ZIP corpus at " << corpus.string();
    TJson manifest = TJsonParser(ReadFile((corpus / "manifest.json").string())).Parse();
    int checked = 0;
    for (const TJson& archive : manifest["archives"].Items()) {
        std::string file = archive["file"].Text();
        std::string extension = LowerAscii(fs::path(file).extension().string());
        if (extension != ".zip") continue;  // the pieces of the volume set: below
        TScratchDir dir;
        TOutcome outcome = ExtractAll((corpus / file).string(), dir / "out");
        EXPECT_EQ(outcome.Error, "") << file;
        for (const TJson& member : archive["members"].Items()) {
            // file_index is the same index the reader passes to its callbacks.
            int index = static_cast<int>(member["file_index"].Number());
            std::string label = file + " member " + std::to_string(index) + " " + member["name"].Text();
            const TJson& expected = member["expected"];
            bool badCrc = std::find(outcome.BadCrc.begin(), outcome.BadCrc.end(), index) != outcome.BadCrc.end();
            int method = static_cast<int>(member["method"].Number());
            // Methods 0 to 6 and 8 are taken as ones the reader can decode.
            bool decodable = method <= 6 || method == 8;
            // The cases are checked in order. A refused name or a directory is neither written nor
            // reported for CRC. An undecodable method, or a member whose expected data is known
            // only by the CRC of its first bytes, must be reported for CRC. A member with a hash
            // must be written with that size and hash. Members matching none of these are not
            // checked.
            if (outcome.Unwritable.count(index)) {
                EXPECT_FALSE(outcome.Done.count(index) || badCrc) << label;  // refused, not written otherwise
            } else if (member["is_directory"].Flag()) {
                EXPECT_FALSE(outcome.Done.count(index) || badCrc) << label;
            } else if (!decodable ||
                       (expected["sha256"].IsNull() && !expected["crc32_of_first_uncompressed_size_bytes"].IsNull())) {
                EXPECT_TRUE(badCrc) << label;  // unknown method, or data longer than its stated size
            } else if (!expected["sha256"].Text().empty()) {
                ASSERT_TRUE(outcome.Done.count(index)) << label;
                std::string data = ReadFile(outcome.Done[index]);
                EXPECT_EQ(static_cast<double>(data.size()), expected["size"].Number()) << label;
                EXPECT_EQ(Sha256Hex(data), expected["sha256"].Text()) << label;
                ++checked;
            }
        }
    }
    // Requires more than 150 hashed members, so a corpus whose members mostly go unchecked fails.
    EXPECT_GT(checked, 150);

    // One ordinary archive cut into pieces: its first piece holds local headers only, and the
    // member that runs past it is data cut short; its last piece holds one whole member.
    fs::path pieces = corpus / "sharpcompress";
    // The first piece must stop with a premature end of file. The last piece must extract its one
    // member with no CRC error.
    if (fs::exists(pieces / "Zip.deflate.split.001")) {
        TScratchDir dir;
        EXPECT_EQ(ExtractAll((pieces / "Zip.deflate.split.001").string(), dir / "a").Error,
                  "EFatalUnzipError: Premature end of file reached");
        TOutcome last = ExtractAll((pieces / "Zip.deflate.split.006").string(), dir / "b");
        EXPECT_EQ(last.Error, "");
        EXPECT_EQ(last.Done.size(), 1u);
        EXPECT_TRUE(last.BadCrc.empty());
    }
}

}  // namespace
}  // namespace kor::test
