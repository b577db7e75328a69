// The steps of the installation thread, called by its mode procedures in a fixed order. Each
// reports its outcome, logs its entry and exit lines, reports through SetProgress and stops
// when the run is cancelled. Every step runs on the installation thread.
//
// The steps' names are fixed: the log names them and the libraries' protocol knows them.
//   INSTALL                 a first installation up to the libraries (ModeSteps.h)
//   INSTALLCONTINUE         its second half: the libraries, records, shortcuts, uninstaller
//   ADDCOMP / DELCOMP       adds the chosen subsystems / removes the chosen subsystems
//   UNINSTALL               takes the whole system away
//   SEARCHFILES             warns of files of a check file's name on the program search path
//   FINDREQFILES            finds the files the new subsystems require (the archives)
//   MAKEDIRSTRUCT           makes the installation directory's skeleton
//   EXTRACTCOMPONENTSFILES  extracts the subsystems' archives and records them in uninst.inf
//   WRITEREG                writes the system's key: directory, program group, the folder
//                           installed from
//   REGISTERCOMP            records the installed subsystems in the registry
//   ADDDELREGCOMP           records the added subsystems, or strikes out the removed ones
//   REGISTERCOMPONENTPATH   puts the installation's SYSTEM and USER directories on the PATH
//   DELPATH                 takes them off the PATH again
//   MAKEPRGGRPHOLDER        records and creates the set-up subsystems' shortcuts in the
//                           program group
//   DELPRGGRPHOLDER         deletes the removed subsystems' shortcuts and their records
//   UNINSTALLCOPY           registers the uninstaller and the entry among installed programs
//   PROCDLLS                drives the subsystems' libraries and applies what they did
//   DELNOTSETSYSTEMS        after the libraries: deletes what they did not set up, asks about
//                           the subsystems depending on it
//   DELCOMPFILES            gives back archive uses, deleting files no subsystem uses any more
//   MAKESAVEINT             on the 9x family: saves the run's state for after the restart
// The library loader's own steps (libs/Instload.h): LoadDlls loads the libraries, SETALL hands
// each its tree and settings (SETPARAMS), ASKALL asks their questions, PERFORMALL has them do
// their work, ABORT tells them the run is given up, SUSPENDALL and RESUMEALL hold them while the user
// answers the Cancel question, UNLOADDLLS unloads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/StepContext.h"
#include "model/LibraryMode.h"

namespace kor {

using TLinkList = std::vector<std::string>;

// What a step that can be cancelled reports: its work done, failed (the step has said why), or
// ended early because the run was cancelled.
enum class TStepResult { Done, Failed, Cancelled };

// How the mode procedures take a step's result; a failed step always stops them. Most steps
// leave a cancellation to the step after them, whose first report sees it and ends the run
// there: NotFailed. Where going on would change something the cancelled step was to prepare
// (the PATH before the libraries run, the PATH before an uninstallation deletes the program
// group and the records), the cancellation stops the procedure itself: WasDone.
[[nodiscard]] constexpr bool NotFailed(TStepResult result) { return result != TStepResult::Failed; }
[[nodiscard]] constexpr bool WasDone(TStepResult result) { return result == TStepResult::Done; }

// --- Directory skeleton and extraction (DirSteps.cpp, ExtractSteps.cpp) ---
[[nodiscard]] TStepResult MAKEDIRSTRUCT(TStepContext& context, const std::string& installDir);
[[nodiscard]] bool EXTRACTCOMPONENTSFILES(TStepContext& context);

// --- The digests of the files installed from (SourceDigests.cpp) ---
// A first installation: notes in SourceDigests the digest of every archive the description names
// and of the registry file, as found where the run reads them; the extraction records them.
void NoteSourceDigests(TStepContext& context);
// True when the file still has the digest the installation recorded for name (or none were
// recorded: an older installation's); else says which file was refused, with the message.
[[nodiscard]] bool SourceUnchanged(TStepContext& context, const std::string& name, const std::string& path);
// An addition: true when every archive it is to extract still has its recorded digest.
[[nodiscard]] bool ArchivesUnchanged(TStepContext& context);

// --- Registry records (RegSteps.cpp) ---
[[nodiscard]] TStepResult WRITEREG(TStepContext& context);
[[nodiscard]] TStepResult REGISTERCOMP(TStepContext& context);
// registerMode true registers the added subsystems, false unregisters the removed ones.
TStepResult ADDDELREGCOMP(TStepContext& context, bool registerMode);
// Deletes the system's key, reporting "change of the registry"; a cancelled run's key goes too,
// and the cancellation is reported after.
TStepResult ClearRegistry(TStepContext& context);
// The installation directory the system's key records; empty when there is no key or value.
[[nodiscard]] std::string ReadInstallPath();
// The installation directory the system's key records, and whether it says the directory was
// there before the first installation (nothing when there is no key or it does not say, as in an
// older installation's).
[[nodiscard]] TRegisteredInstallation ReadRegisteredInstallation();
// The message of a machine-wide registry record that cannot be written (a key that cannot be
// opened for writing, a value refused).
void ShowRegistryChangeError(TReporter& reporter);

// --- PATH (PathSteps.cpp) ---
[[nodiscard]] TStepResult REGISTERCOMPONENTPATH(TStepContext& context, const std::string& installDir);
[[nodiscard]] TStepResult DELPATH(TStepContext& context, const std::string& installDir);
// Puts the installation's EXE, SYSTEM and USER directories in front of the process's PATH.
void AddProcessPath(const std::string& installDir);

// --- Shortcut lists and program group (LinkSteps.cpp) ---
void RemoveCommonLinks(TLinkList& a, const TLinkList& b);
void PrefixLinks(const TStepContext& context, TLinkList& links);
void MAKEPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu);
void DELPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu);
// At uninstallation: the shortcuts the installation made in the recorded group's folders, then
// each folder when nothing else is left in it.
void DeleteProgramGroup(TStepContext& context);

// --- Uninstaller registration (UninstallerSteps.cpp) ---
[[nodiscard]] bool UNINSTALLCOPY(TStepContext& context);
void WriteUninstallSystemName(const std::string& systemName);
// After a change of the subsystems: the entry's size as the installation directory now holds.
void RefreshUninstallEntrySize(TStepContext& context);
// Removes the system's entry from the Windows list of installed programs (once the system is gone).
void DeleteUninstallEntry(const std::string& systemName);

// --- The libraries' run inside PROCDLLS (libs) ---
// The libraries' part of PROCDLLS: loads the libraries of the mode's tree, drives them through
// the protocol and applies their results; Exited is true when the run left through the
// clean-ups without the follow-up (cancelled).
struct TLibraryRunResult {
    bool Result = false;
    bool Exited = false;
};
[[nodiscard]] TLibraryRunResult RunLibraries(TStepContext& context, TLibraryMode mode);

// --- Removal, conflict checks, save and restart (RemoveSteps.cpp, SearchSteps.cpp, RestartSteps.cpp) ---
bool UNINSTALL(TStepContext& context);
// Deletes the recorded install directory; true in every case. What cannot be deleted is
// passed over and every path that remains is logged.
bool DeleteInstallDir(TStepContext& context);
// Removes the unmarked subsystems of the remove tree; true when there was nothing to remove
// or the removal ran to its end.
[[nodiscard]] bool DELCOMP(TStepContext& context);
// Gives back the uses of RemovalArchives in the uninstall file, deleting the files no
// subsystem uses any more; true when the file was saved.
[[nodiscard]] bool DELCOMPFILES(TStepContext& context);
// After an installation's libraries ran: deletes the files of the subsystems they left
// unmarked and removes the dependents the user agrees to remove.
bool DELNOTSETSYSTEMS(TStepContext& context);
// Moves the unmarked subsystems of the install tree into NotSetTree and asks about each set-up
// subsystem depending on them; those confirmed are merged, unmarked, into the remove tree and
// their numbers appended to confirmed.
void CollectNotSetSystems(TStepContext& context, std::vector<std::int32_t>& confirmed);
[[nodiscard]] bool SEARCHFILES(TStepContext& context);
[[nodiscard]] bool FINDREQFILES(TStepContext& context);
[[nodiscard]] bool MAKESAVEINT(TStepContext& context);
void RebootMessage(TReporter& reporter);
void ReadSavedInfo(TStepContext& context);
// The system's name and the language a saved state holds ("Sysname" and "Language" of
// "Params"); language becomes 0 (Russian) when none is saved, the name stays when none is.
// Start-up reads them before the first window of a continuation, so every window speaks them.
void ReadSavedNameAndLanguage(const TIDFTextFile& state, std::string& systemName, std::uint8_t& language);

}  // namespace kor
