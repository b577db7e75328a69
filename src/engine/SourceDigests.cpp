// The digests of the files an installation is made from. A first installation notes the
// digest of every archive its description names and of the registry file, as it finds them in
// the folder it runs from, and the uninstall file keeps them; a later addition, which reads the
// archives from that folder again (often a downloads folder any user may write to), takes an
// archive only when it still has its digest.
#include <string>

#include "archive/Archives.h"
#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "model/InstIDF.h"
#include "model/SysTree.h"
#include "model/UninstallRecord.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/Sha256.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "shell/SystemKey.h"

namespace kor {

namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

// The archive names of every subsystem of the tree, each once.
std::vector<std::string> ArchiveNames(const TSysTree& tree) {
    TArchiveList archives;
    CollectArchives(tree, archives, false);
    CollectArchives(tree, archives, true);
    archives.RemoveDuplicates();
    std::vector<std::string> names;
    for (int i = 0; i < archives.Count(); ++i)
        if (std::string name(TrimControl(archives.GetArchive(i)->Name)); !name.empty()) names.push_back(name);
    return names;
}

void NoteDigest(TSourceDigests& digests, const std::string& name, const std::string& path) {
    if (std::optional<std::string> digest = FileSha256Hex(SystemPath(path))) digests[UpperAscii(name)] = *digest;
}

// The digests the installation's uninstall file records, where none are held yet.
void TakeRecordedDigests(TStepContext& context) {
    if (!context.SourceDigests.empty()) return;
    TIDFTextFile uninstall;
    if (LoadUninstallFile(context.Choices.InstallDir, uninstall) == TUninstallFileState::Loaded)
        context.SourceDigests = ReadSourceDigests(uninstall);
}

}  // namespace

void NoteSourceDigests(TStepContext& context) {
    TSysTree whole;
    const TSysTree* tree = &context.Choices.InstallTree;
    if (context.Settings.SetupDescription) {
        TTreeLoadNotes notes;
        if (whole.LoadFromIDF(context.Settings.SetupDescription.get(), notes)) tree = &whole;
    }
    context.SourceDigests.clear();
    for (const std::string& name : ArchiveNames(*tree)) NoteDigest(context.SourceDigests, name, name);
    if (!context.Settings.StartDir.empty())
        NoteDigest(context.SourceDigests, kRegistryImportFile,
                   IncludeTrailingBackslash(context.Settings.StartDir) + kRegistryImportFile);
}

bool SourceUnchanged(TStepContext& context, const std::string& name, const std::string& path) {
    TakeRecordedDigests(context);
    const TSourceDigests& digests = context.SourceDigests;
    if (digests.empty()) return true;
    const auto recorded = digests.find(UpperAscii(name));
    const std::optional<std::string> digest = FileSha256Hex(SystemPath(path));
    if (recorded != digests.end() && digest == recorded->second) return true;
    Log(" file " + path + (recorded == digests.end() ? " was not among the installation's files" : " has changed") +
        ": refused");
    const std::string shown = AnsiToUtf8(path);
    context.Reporter.Bilingual("Файл " + shown + " не тот, с которого была установлена система. Установка прервана.",
                               "File " + shown + " is not the one the system was installed from. Installation aborted.",
                               "", kErrorFlags);
    return false;
}

bool ArchivesUnchanged(TStepContext& context) {
    TakeRecordedDigests(context);
    // An installation of an older installer recorded none: its archives are taken as found.
    if (context.SourceDigests.empty()) {
        Log(" the installation records no digests of its files: the archives are taken as found");
        return true;
    }
    TArchiveList archives;
    CollectArchives(context.Choices.InstallTree, archives, false);
    for (int i = 0; i < archives.Count(); ++i) {
        const std::string name(TrimControl(archives.GetArchive(i)->Name));
        if (!name.empty() && !SourceUnchanged(context, name, name)) return false;
    }
    return true;
}

}  // namespace kor
