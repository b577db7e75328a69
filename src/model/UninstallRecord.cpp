// The installation directory's record in the uninstall file.
#include "model/UninstallRecord.h"

#include <algorithm>

#include "model/InstIDF.h"
#include "platform/TextUtil.h"

namespace kor {

// Both names start with "<", so IsArchiveSection never treats these sections as archive sections.
const char kInstallRecordSection[] = "<installation directory>";
const char kSourcesSection[] = "<sources>";

namespace {

constexpr char kExistedBefore[] = "ExistedBefore";
constexpr char kFolder[] = "Folder";
constexpr char kOwnFile[] = "OwnFile";

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

// Compares ASCII case-insensitively. The first spelling stays, so "c:\app" after "C:\App" is
// dropped.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&item](const std::string& other) { return SameNameAsciiCase(other, item); });
    if (!known) list.push_back(item);
}

// The section of that name, emptied, or a new one.
TIDFSection* EmptySection(TIDFTextFile& uninstall, const char* name) {
    // Reusing a found section keeps its place in the file while its old params are cleared.
    TIDFSection* section = uninstall.SectionByName(name);
    if (!section) return uninstall.AddSection(name);
    section->ClearParams();
    return section;
}

}  // namespace

// Returns nothing when the section is absent. Unknown keys are skipped, a later ExistedBefore
// overrides an earlier one, and Folder and OwnFile values are deduplicated.
std::optional<TInstallRecord> ReadInstallRecord(const TIDFTextFile& uninstall) {
    const TIDFSection* section = uninstall.SectionByName(kInstallRecordSection);
    if (!section) return std::nullopt;
    TInstallRecord record;
    for (int i = 0; i < section->ParamCount(); ++i) {
        const TIDFParam& param = *section->GetParam(i);
        if (SameNameAsciiCase(param.Name, kExistedBefore))
            record.ExistedBefore = param.AsInteger() != 0;
        else if (SameNameAsciiCase(param.Name, kFolder))
            AddOnce(record.Folders, param.AsString());
        else if (SameNameAsciiCase(param.Name, kOwnFile))
            AddOnce(record.OwnFiles, param.AsString());
    }
    return record;
}

void WriteInstallRecord(TIDFTextFile& uninstall, const TInstallRecord& record) {
    // Writes in a fixed order: ExistedBefore, then every folder, then every file, each list
    // deduplicated as on reading.
    TIDFSection* section = EmptySection(uninstall, kInstallRecordSection);
    section->AddParam(kExistedBefore)->SetBoolean(record.ExistedBefore);
    std::vector<std::string> folders, files;
    for (const std::string& folder : record.Folders) AddOnce(folders, folder);
    for (const std::string& file : record.OwnFiles) AddOnce(files, file);
    for (const std::string& folder : folders) section->AddParam(kFolder)->SetString(folder);
    for (const std::string& file : files) section->AddParam(kOwnFile)->SetString(file);
}

TSourceDigests ReadSourceDigests(const TIDFTextFile& uninstall) {
    TSourceDigests digests;
    if (const TIDFSection* section = uninstall.SectionByName(kSourcesSection))
        for (int i = 0; i < section->ParamCount(); ++i)
            digests[UpperAscii(section->GetParam(i)->Name)] = section->GetParam(i)->AsString();
    return digests;
}

void WriteSourceDigests(TIDFTextFile& uninstall, const TSourceDigests& digests) {
    TIDFSection* section = EmptySection(uninstall, kSourcesSection);
    // Params are added in the container's iteration order.
    for (const auto& [name, digest] : digests) section->AddParam(name)->SetString(digest);
}

// An empty name counts as an archive section.
bool IsArchiveSection(std::string_view name) { return name.empty() || name.front() != '<'; }

std::vector<std::string> RecordedFiles(const TIDFTextFile& uninstall) {
    std::vector<std::string> files;
    for (int s = 0; s < uninstall.SectionCount(); ++s) {
        const TIDFSection& section = *uninstall.GetSection(s);
        if (!IsArchiveSection(section.Name)) continue;
        for (int p = 0; p < section.ParamCount(); ++p) {
            const TIDFParam& param = *section.GetParam(p);
            // Each param name of an archive section except "UsesCount" is a file. Nothing is
            // deduplicated across sections or against OwnFiles.
            if (!SameNameAsciiCase(param.Name, "UsesCount")) files.push_back(param.Name);
        }
    }
    if (std::optional<TInstallRecord> record = ReadInstallRecord(uninstall))
        files.insert(files.end(), record->OwnFiles.begin(), record->OwnFiles.end());
    return files;
}

// True only for a path below dir, never for dir itself. With dir "C:\App\", the base is "C:\App":
// "C:\App\bin\x.dll" is inside, "C:\Apple\x" fails the delimiter test and "C:\App\" is too short.
bool IsStrictlyInside(const std::string& path, const std::string& dir) {
    std::string base = dir;
    while (!base.empty() && IsDelimiter(base.back())) base.pop_back();
    // An empty base, from an empty dir or one of only delimiters, contains nothing. The size test
    // asks for at least one character after the delimiter.
    if (base.empty() || path.size() <= base.size() + 1) return false;
    if (!SameNameAsciiCase(std::string_view(path).substr(0, base.size()), base)) return false;
    if (!IsDelimiter(path[base.size()])) return false;
    // Every part of the rest must be a plain name: no "..", ".", empty part or drive.
    std::size_t start = base.size() + 1;
    bool named = false;
    // Running up to start == size handles a trailing delimiter as a final empty part, which is
    // allowed, so "C:\App\bin\" is inside.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsDelimiter(path[end])) ++end;
        const std::string_view part = std::string_view(path).substr(start, end - start);
        // The ':' test rejects drive-qualified parts.
        if (part == ".." || part == "." || part.find(':') != std::string_view::npos) return false;
        // An empty part before the end comes from a doubled delimiter, as in "C:\App\\x".
        if (part.empty() && end < path.size()) return false;
        named = named || !part.empty();
        start = end + 1;
    }
    return named;
}

}  // namespace kor
