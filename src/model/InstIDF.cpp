// Reading and writing IDF text files. The file is read into memory in one go and split into
// lines the way the format defines them: a line ends at CR (a following LF belongs to the
// line end); a lone LF is an ordinary character.
#include "model/InstIDF.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/TextUtil.h"

namespace kor {

namespace {

constexpr std::string_view kTreeSuffix = "]-tree";

TIDFParamKind KindOfWord(std::string_view word) {
    std::string upper = UpperAscii(word);
    if (upper == "INTEGER") return pkInteger;
    if (upper == "BOOLEAN") return pkBoolean;
    if (upper == "DOUBLE") return pkDouble;
    if (upper == "BINARY") return pkBinary;
    return pkString;
}

// Splits a buffer into lines; Next returns false at the end (nothing read).
class TLineReader {
public:
    explicit TLineReader(std::string_view bytes) : bytes_(bytes) {}

    bool Next(std::string_view& line) {
        if (pos_ >= bytes_.size()) return false;
        std::size_t start = pos_;
        std::size_t end = bytes_.find('\r', pos_);
        if (end == std::string_view::npos) {
            end = bytes_.size();
            pos_ = end;
        } else {
            pos_ = end + 1;
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
        }
        line = TrimControl(bytes_.substr(start, end - start));
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool IsValidHeader(std::string_view line) {
    std::string_view head = line.substr(0, 12);
    return head == "IDF-CPS-text" || head == "IDF-FPS-text";
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// --- TIDFSection ---

TIDFParam* TIDFSection::GetParam(int index) const {
    if (index < 0 || index >= ParamCount()) return nullptr;
    return params_[static_cast<std::size_t>(index)].get();
}

TIDFParam* TIDFSection::AddParam(std::string name) {
    params_.push_back(std::make_unique<TIDFParam>(std::move(name)));
    return params_.back().get();
}

TIDFParam* TIDFSection::InsertParam(std::string name, int index) {
    if (index < 0 || index > ParamCount()) return nullptr;
    auto it = params_.insert(params_.begin() + index, std::make_unique<TIDFParam>(std::move(name)));
    return it->get();
}

void TIDFSection::DeleteParam(int index) {
    if (index < 0 || index >= ParamCount()) return;
    params_.erase(params_.begin() + index);
}

TIDFParam* TIDFSection::ParamByName(std::string_view name) const {
    for (const auto& param : params_)
        if (SameNameAsciiCase(param->Name, name)) return param.get();
    return nullptr;
}

void TIDFSection::ClearParams() {
    while (!params_.empty()) params_.pop_back();
}

// --- TIDFTextFile ---

TIDFSection* TIDFTextFile::SectionByName(std::string_view name) const {
    for (const auto& section : sections_)
        if (SameNameAsciiCase(section->Name, name)) return section.get();
    return nullptr;
}

TIDFSection* TIDFTextFile::AddSection(std::string name) {
    sections_.push_back(std::make_unique<TIDFSection>(std::move(name)));
    return sections_.back().get();
}

void TIDFTextFile::DeleteSection(int index) {
    if (index < 0 || index >= SectionCount()) return;
    sections_.erase(sections_.begin() + index);
}

void TIDFTextFile::DeleteSectionByName(std::string_view name) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if ((*it)->Name == name) {
            sections_.erase(it);
            return;
        }
}

void TIDFTextFile::ClearSections() {
    while (!sections_.empty()) sections_.pop_back();
}

bool TIDFTextFile::LoadFromFile(const std::string& fileName) {
    Log(" Load IDF file " + fileName);
    if (!FileExists(fileName)) return false;
    // A file that exists but cannot be opened or read is an error, not an empty file: the
    // uninstall file is loaded, changed and saved, and a locked one read as empty would be
    // saved over and lose what it recorded.
    return LoadFromBytes(ReadWholeFile(fileName));
}

bool TIDFTextFile::LoadFromBytes(std::string_view bytes) {
    TLineReader reader(bytes);
    std::string_view line;
    if (!reader.Next(line) || !IsValidHeader(line)) return false;
    if (!reader.Next(line) || !line.empty()) return false;

    ClearParams();
    ClearSections();

    TIDFSection* current = this;  // root parameters until the first header
    TIDFParamKind lastKind = pkString;
    while (reader.Next(line)) {
        if (line.empty() || StartsWith(line, "//")) continue;
        if (line.front() == '[' && line.size() >= 1 + kTreeSuffix.size() && EndsWith(line, kTreeSuffix)) {
            current = AddSection(std::string(line.substr(1, line.size() - 1 - kTreeSuffix.size())));
            current->IsTree = true;
            continue;
        }
        if (line.front() == '[' && line.size() >= 2 && line.back() == ']') {
            current = AddSection(std::string(line.substr(1, line.size() - 2)));
            continue;
        }
        std::size_t eq = line.find('=');
        TIDFParam* param = current->AddParam(std::string(line.substr(0, eq)));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        if (current->IsTree) {
            std::size_t kindEnd = value.find('=');
            if (kindEnd != std::string_view::npos) {
                lastKind = KindOfWord(value.substr(0, kindEnd));
                value = value.substr(kindEnd + 1);
            }
            param->Kind = lastKind;
            if (lastKind == pkBoolean) {
                param->SetBoolean(UpperAscii(value) == "TRUE");
                continue;
            }
        }
        param->Value = std::string(value);
    }
    return true;
}

std::string TIDFTextFile::SaveToBytes() const {
    std::string out = ParamCount() > 0 ? "IDF-FPS-text\r\n\r\n" : "IDF-CPS-text\r\n\r\n";
    for (const auto& param : params_) out += param->Name + "=" + param->Value + "\r\n";
    for (const auto& section : sections_) {
        out += "[" + section->Name + (section->IsTree ? "]-tree\r\n" : "]\r\n");
        for (int i = 0; i < section->ParamCount(); ++i) {
            const TIDFParam* param = section->GetParam(i);
            if (param->Kind != pkBinary) out += param->Name + "=" + param->Value + "\r\n";
        }
    }
    return out;
}

bool TIDFTextFile::SaveToFile(const std::string& fileName, TSaveAccess* access) const {
    // Through a file beside it: a full disk or a crash half-way leaves the records as they were.
    try {
        ReplaceFileContent(fileName, SaveToBytes(), access);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace kor
