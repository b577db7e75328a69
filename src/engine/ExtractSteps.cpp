// Extraction of the subsystems' archives into the installation directory, and the uninstall
// file that records which archive brought which files and how many subsystems use it.
#include <set>
#include <string>

#include "archive/Archives.h"
#include "archive/InstZip.h"
#include "engine/DirTools.h"
#include "engine/InstallAccess.h"
#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "model/InstIDF.h"
#include "shell/SystemKey.h"
#include "model/SysTree.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {
namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

std::string UninstallFilePath(const std::string& installDir) { return installDir + "\\" + kUninstallFile; }

bool IsUsesCount(const TIDFParam& param) { return SameNameAsciiCase(param.Name, "UsesCount"); }

// True when every file recorded for the archive is on disk.
bool RecordedFilesPresent(const TIDFSection& section) {
    for (int i = 0; i < section.ParamCount(); ++i) {
        const TIDFParam& param = *section.GetParam(i);
        if (!IsUsesCount(param) && !FileExists(SystemPath(param.Name))) return false;
    }
    return true;
}

void ForgetRecordedFiles(TIDFSection& section) {
    for (int i = section.ParamCount(); i-- > 0;)
        if (!IsUsesCount(*section.GetParam(i))) section.DeleteParam(i);
}

// Reads the records of earlier runs. An existing file that cannot be read or is no description
// file fails the step with a message and stays as it is: saved over, it would lose every
// record and use count it holds.
bool LoadUninstallFile(TReporter& reporter, TIDFTextFile& uninstall, const std::string& path) {
    const std::string file = SystemPath(path);
    if (!FileExists(file)) return true;
    std::string russian, english;
    try {
        if (uninstall.LoadFromFile(file)) {
            Log(" loading file" + path);
            return true;
        }
        if (!FileExists(file)) return true;  // gone meanwhile: nothing is recorded
        russian = "это не файл описания";
        english = "it is not a description file";
    } catch (const Exception& e) {
        russian = english = e.what();
    }
    Log(" error loading file" + path);
    const std::string shown = AnsiToUtf8(path);
    reporter.Bilingual("Не могу прочитать файл " + shown + ": " + russian, "Cannot read file " + shown + ": " + english,
                       "", kErrorFlags);
    return false;
}

// The step's body; false ends it without saving the uninstall file.
bool ExtractArchives(TStepContext& context, TIDFTextFile& uninstall) {
    TProgress& progress = context.Progress;
    TSetupUnZip& unzipper = *context.Unzipper;
    const std::string& installDir = context.Choices.InstallDir;

    TArchiveList archives;
    CollectArchives(context.Choices.InstallTree, archives, false);
    Log(" get list of archive files");

    for (int i = 0; i < archives.Count(); ++i) {
        TArchive& archive = *archives.GetArchive(i);
        const std::string name(TrimControl(archive.Name));
        if (name.empty()) {
            Log(" archive file name is empty");
            if (!progress.ReportAgain()) return false;
            continue;
        }
        TSysNode* first = archive.GetNode(0);
        std::string shortName = first ? first->Info.ShortName : std::string();
        {
            TProgressSnapshot now = progress.Snapshot();
            std::string text =
                (CurrentLanguage == 0 ? "Копирование файлов подсистемы \"" : "Copy files of subsystem \"") +
                AnsiToUtf8(shortName) + "\"";
            if (!progress.SetProgress(now.Position, text, now.ProgressExtra)) return false;
        }

        TIDFSection* recorded = uninstall.SectionByName(name);
        if (recorded) {
            if (TIDFParam* uses = recorded->ParamByName("UsesCount"))
                uses->SetInteger(uses->AsInteger() + archive.Count());
            else if (TIDFParam* inserted = recorded->InsertParam("UsesCount", 0))
                inserted->SetInteger(archive.Count());
            Log(" increment uninstall file");
            if (RecordedFilesPresent(*recorded)) continue;
            // A removal cancelled half-way leaves the record but not all of its files: the
            // archive is written again, and its files recorded afresh.
            Log(" files of " + name + " are missing, extracting again");
            ForgetRecordedFiles(*recorded);
        }
        TIDFSection& section = recorded ? *recorded : *uninstall.AddSection(name);
        if (!recorded) section.AddParam("UsesCount")->SetInteger(archive.Count());
        if (!progress.ReportAgain()) return false;

        bool complete = false;
        TFolderWatch folders(installDir);
        // An addition that fails takes back the files it wrote where none was: those that were
        // there are another archive's or the user's, and stay.
        const bool addition = context.Choices.ActionMode == amAddRemove;
        std::set<std::string> existing;
        // What the reader wrote is this run's, however the extraction ended.
        auto noteCreated = [&] {
            for (const std::string& folder : folders.Made()) context.Created.Folders.push_back(folder);
            for (int index : unzipper.WrittenMembers()) {
                std::string path = unzipper.InstalledPath(installDir, index);
                if (!existing.contains(path)) context.Created.Files.push_back(std::move(path));
            }
        };
        try {
            unzipper.SetZipName(name);
            unzipper.ReadDirectory();
            unzipper.DoAll = true;
            unzipper.SetDestDir(NormalizeDir(installDir));
            unzipper.RetainAttributes = true;
            unzipper.FilesList.assign(1, "*.*");
            // Only a directory that was there before keeps a list of the folders made in it, and
            // only an addition takes back what it made when it fails.
            if (context.DirRecord || addition)
                for (int index = 0; index < unzipper.MemberCount(); ++index) {
                    const std::string path = unzipper.InstalledPath(installDir, index);
                    folders.Expect(path);
                    if (addition && FileExists(SystemPath(path))) existing.insert(path);
                }
            complete = unzipper.ExtractAll();
        } catch (const EFOpenError&) {
            std::string shown = AnsiToUtf8(name);
            context.Reporter.Bilingual("Не могу открыть архив " + shown, "the open error of archive " + shown, "",
                                       kErrorFlags);
            return false;
        } catch (...) {
            noteCreated();
            throw;
        }
        noteCreated();
        // Only what the reader wrote and checked is recorded, at the path it wrote it to: a
        // refused or failed member would otherwise be deleted later where it never was.
        for (int index : unzipper.WrittenMembers()) {
            std::string path = unzipper.InstalledPath(installDir, index);
            section.AddParam(path);
            Log(" add to uninstall file " + path);
        }
        if (!complete) {
            std::string shown = AnsiToUtf8(name);
            context.Reporter.Bilingual("Плохой архив " + shown, "Invalid archive " + shown, "", kErrorFlags);
            return false;
        }
    }
    return true;
}

}  // namespace

bool EXTRACTCOMPONENTSFILES(TStepContext& context) {
    // Two lines per extracted file: kept open, the log costs a write per line, not an open,
    // a write and a close.
    TLogBurst burst(AppLog.get());
    Log(" IN funtion EXTRACTCOMPONENTSFILES");
    bool result = false;
    try {
        context.Progress.SetPosition(0);  // the cancellation is seen at the next report
        ApplyInstallerSettings(*context.Unzipper, NormalizeDir(context.Choices.InstallDir));
        context.Unzipper->BindHandlers();

        TIDFTextFile uninstall;
        const std::string uninstallPath = UninstallFilePath(context.Choices.InstallDir);
        if (LoadUninstallFile(context.Reporter, uninstall, uninstallPath) && context.Progress.ReportAgain()) {
            // A directory that existed before the first installation keeps its record, with the
            // folders each run makes in it added.
            if (!context.DirRecord) context.DirRecord = ReadInstallRecord(uninstall);
            // A change of an installed system whose uninstall file is gone (or older than the
            // record) takes the mark from the system's key, so the file it writes keeps it.
            if (!context.DirRecord && context.Choices.ActionMode != amInstall &&
                context.Choices.Registered.ExistedBefore == true)
            {
                context.DirRecord.emplace();
                context.DirRecord->ExistedBefore = true;
            }
            if (ExtractArchives(context, uninstall)) {
                if (context.DirRecord) {
                    for (const std::string& folder : context.Created.Folders)
                        context.DirRecord->Folders.push_back(folder);
                    WriteInstallRecord(uninstall, *context.DirRecord);
                }
                if (context.Choices.ActionMode == amInstall && !context.SourceDigests.empty())
                    WriteSourceDigests(uninstall, context.SourceDigests);
                // A first installation's uninstall file is the run's own, taken back with its files.
                const bool newFile = !FileExists(SystemPath(uninstallPath));
                if (!SaveInstallationRecord(uninstall, uninstallPath, context.Choices.InstallDir))
                    throw EFCreateError("Cannot create file \"" + AnsiToUtf8(uninstallPath) + "\"");
                if (newFile && context.Choices.ActionMode == amInstall) context.Created.Files.push_back(uninstallPath);
                result = true;
            }
        }
        Log(" OUT funtion EXTRACTCOMPONENTFILES");
    } catch (...) {
        Log(" OUT funtion EXTRACTCOMPONENTFILES");
        if (!context.Progress.Terminated()) {
            auto [className, message] = ErrorClassAndMessage(std::current_exception());
            context.Reporter.Plain(className + " : " + message, "", kErrorFlags);
        }
        result = false;
    }
    // The uninstall file was not saved: what a failed addition wrote is recorded nowhere and
    // would stay for good. (A first installation takes back its whole run itself.)
    if (!result && context.Choices.ActionMode == amAddRemove) RemoveRunCreations(context.Created, context.Choices.InstallDir);
    return result;
}

}  // namespace kor
