// The use counts of the uninstall file, lowered when subsystems go away.
#include "engine/UseCounts.h"

#include "archive/ZipNames.h"
#include "model/InstIDF.h"
#include "model/RunValues.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {
namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

// Deletes one recorded file, whatever its attributes; a path that is gone already is passed
// over, one that cannot be deleted is shown and passed over.
void DeleteRecordedFile(const std::string& path) {
    const std::string local = SystemPath(path);
    if (!FileExists(local) && !DirectoryExists(local)) return;
    SetFileAttributesTo(local, 0x20);  // archive only: no read-only, hidden or system bit
    if (!RemoveFile(local)) {
        const std::string shown = AnsiToUtf8(path);
        ShowBilingualMessage("Ошибка удаления файла " + shown, "error of deleting of the file " + shown,
                             MessageCaption, kErrorFlags);
    }
}

}  // namespace

TReleaseOutcome ReleaseArchiveUses(TStepContext& context, const std::string& installDir,
                                   const TArchiveList& archives, bool reportProgress) {
    TProgress& progress = context.Progress;
    auto goOn = [&] { return !reportProgress || progress.ReportAgain(); };

    const std::string path = installDir + "\\" + UninstInfName;
    TIDFTextFile uninstall;
    bool loaded = false;
    try {
        loaded = uninstall.LoadFromFile(SystemPath(path));
    } catch (const Exception&) {
        loaded = false;
    }
    if (!loaded) {
        const std::string shown = AnsiToUtf8(UninstInfName);
        ShowBilingualMessage("Ошибка чтения " + shown, "error of reading " + shown, MessageCaption, kErrorFlags);
        return TReleaseOutcome::Unreadable;
    }
    if (!goOn()) return TReleaseOutcome::Cancelled;

    for (int i = 0; i < archives.Count(); ++i) {
        const TArchive& archive = *archives.GetArchive(i);
        const std::string name(TrimControl(archive.Name));
        TIDFSection* section = uninstall.SectionByName(name);
        if (!section || section->ParamCount() == 0) continue;
        TIDFParam& uses = *section->GetParam(0);
        const std::int32_t remaining = uses.AsInteger() - archive.Count();
        uses.SetInteger(remaining);
        if (remaining > 0) continue;
        for (int p = 1; p < section->ParamCount(); ++p) {
            DeleteRecordedFile(section->GetParam(p)->Name);
            if (!goOn()) return TReleaseOutcome::Cancelled;
        }
        uninstall.DeleteSectionByName(section->Name);
    }
    if (!uninstall.SaveToFile(SystemPath(path)))
        throw EFCreateError("Cannot create file \"" + AnsiToUtf8(path) + "\"");
    return TReleaseOutcome::Saved;
}

void ArchivesOfUses(const std::map<std::int32_t, std::string>& uses, TArchiveList& archives) {
    for (const auto& [number, key] : uses)
        ForEachArchiveName(key, [&archives](std::string_view name) { archives.AddArchive(std::string(name), nullptr); });
}

}  // namespace kor
