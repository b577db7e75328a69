// The use counts of the uninstall file, lowered when subsystems go away.
#include "engine/UseCounts.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "archive/ZipNames.h"
#include "engine/InstallAccess.h"
#include "model/InstIDF.h"
#include "model/UninstallRecord.h"
#include "shell/SystemKey.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {

// A link on the way would lead the deletion out of the directory, whatever the text says.
std::optional<std::string> WhyNotInstallationPath(const std::string& installDir, const std::string& recorded) {
    std::string root = installDir, path = recorded;
    for (std::string* text : {&root, &path}) std::replace(text->begin(), text->end(), '/', '\\');
    while (!root.empty() && root.back() == '\\') root.pop_back();
    if (root.empty() || path.size() <= root.size() + 1 || path[root.size()] != '\\' ||
        !SameNameAsciiCase(std::string_view(path).substr(0, root.size()), root))
        return "outside the installation directory";
    const std::string relative = path.substr(root.size() + 1);
    if (!IsSafeRelativeName(relative)) return "not a plain name below the installation directory";
    const std::string fullRoot = FullPathName(SystemPath(root)), full = FullPathName(SystemPath(path));
    if (full.size() <= fullRoot.size() + 1 || full[fullRoot.size()] != PathDelimiter() ||
        !SameNameAsciiCase(std::string_view(full).substr(0, fullRoot.size()), fullRoot))
        return "outside the installation directory in its full form";
    for (std::size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
        if (IsLink(SystemPath(root + "\\" + relative.substr(0, slash)))) return "a link on the way";
    return std::nullopt;
}

namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

// Deletes one recorded file, whatever its attributes; a path that is gone already is passed
// over, one that cannot be deleted is shown and passed over, one that is not the
// installation's is left and logged.
void DeleteRecordedFile(TReporter& reporter, const std::string& installDir, const std::string& path) {
    const std::string local = SystemPath(path);
    if (!FileExists(local) && !DirectoryExists(local)) return;
    if (std::optional<std::string> why = WhyNotInstallationPath(installDir, path)) {
        Log(" not deleted (" + *why + "): " + path);
        return;
    }
    if (!DeleteAnyFile(local)) {
        const std::string shown = AnsiToUtf8(path);
        reporter.Bilingual("Ошибка удаления файла " + shown, "error of deleting of the file " + shown, "", kErrorFlags);
    }
}

// A recorded path as Windows tells files apart: one spelling ("inst\.\DATA\\x" is
// "inst\DATA\x"), letters a-z without regard to case.
std::string RecordedFileKey(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return UpperAscii(CanonicalName(path));
}

// The files the sections other than those being emptied, still used, record: two archives may
// hold the same member, and the one still used needs its copy.
std::set<std::string> StillRecordedFiles(const TIDFTextFile& uninstall, const std::set<const TIDFSection*>& emptied) {
    std::set<std::string> files;
    for (int s = 0; s < uninstall.SectionCount(); ++s) {
        const TIDFSection& section = *uninstall.GetSection(s);
        if (!IsArchiveSection(section.Name) || emptied.count(&section) || section.ParamCount() == 0 ||
            section.GetParam(0)->AsInteger() <= 0)
            continue;
        for (int p = 1; p < section.ParamCount(); ++p) files.insert(RecordedFileKey(section.GetParam(p)->Name));
    }
    return files;
}

}  // namespace

TReleaseOutcome ReleaseArchiveUses(TStepContext& context, const std::string& installDir, const TArchiveList& archives,
                                   bool reportProgress) {
    TProgress& progress = context.Progress;
    auto goOn = [&] { return !reportProgress || progress.ReportAgain(); };

    const std::string path = installDir + "\\" + kUninstallFile;
    TIDFTextFile uninstall;
    bool loaded = false;
    try {
        loaded = uninstall.LoadFromFile(SystemPath(path));
    } catch (const Exception&) {
        loaded = false;
    }
    if (!loaded) {
        const std::string shown = AnsiToUtf8(kUninstallFile);
        context.Reporter.Bilingual("Ошибка чтения " + shown, "error of reading " + shown, "", kErrorFlags);
        return TReleaseOutcome::Unreadable;
    }
    if (!goOn()) return TReleaseOutcome::Cancelled;

    // All counts first, then the deletions: whether another archive still uses a file depends
    // on every count this removal lowers.
    std::vector<TIDFSection*> emptied;
    for (int i = 0; i < archives.Count(); ++i) {
        const TArchive& archive = *archives.GetArchive(i);
        const std::string name(TrimControl(archive.Name));
        TIDFSection* section = uninstall.SectionByName(name);
        if (!section || section->ParamCount() == 0) continue;
        if (std::find(emptied.begin(), emptied.end(), section) != emptied.end()) continue;
        TIDFParam& uses = *section->GetParam(0);
        const std::int32_t remaining = uses.AsInteger() - archive.Count();
        uses.SetInteger(remaining);
        if (remaining <= 0) emptied.push_back(section);
    }
    const std::set<std::string> stillUsed =
        StillRecordedFiles(uninstall, std::set<const TIDFSection*>(emptied.begin(), emptied.end()));
    for (TIDFSection* section : emptied) {
        for (int p = 1; p < section->ParamCount(); ++p) {
            const std::string& path = section->GetParam(p)->Name;
            if (stillUsed.count(RecordedFileKey(path)))
                Log(" not deleted (another archive still uses it): " + path);
            else
                DeleteRecordedFile(context.Reporter, installDir, path);
            if (!goOn()) return TReleaseOutcome::Cancelled;
        }
    }
    for (TIDFSection* section : emptied) uninstall.DeleteSectionByName(section->Name);
    if (!SaveInstallationRecord(uninstall, path, installDir))
        throw EFCreateError("Cannot create file \"" + AnsiToUtf8(path) + "\"");
    return TReleaseOutcome::Saved;
}

void ArchivesOfUses(const std::map<std::int32_t, std::string>& uses, TArchiveList& archives) {
    for (const auto& [number, key] : uses)
        ForEachArchiveName(key,
                           [&archives](std::string_view name) { archives.AddArchive(std::string(name), nullptr); });
}

}  // namespace kor
