// The installation plan: what a first installation of a description would do with a given
// selection, directory and program group, worked out with the installer's own model, reader
// and shell rules and without touching the machine. setupcheck's "plan" command prints it.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "model/RunSwitches.h"
#include "platform/Errors.h"
#include "shell/LinkItem.h"

namespace kor::check {

// Input the installation would refuse, or a description it cannot be planned from.
KOR_DECLARE_ERROR(EPlanError, Exception);

struct TPlanRequest {
    std::string DescriptionDir;  // holds setup.idf and the archives, as the installer's start directory
    // A custom installation: every shown subsystem is unticked, then these are ticked and the
    // others unticked with the wizard's rules. Each is a number, a section name or a short name.
    bool Custom = false;
    std::vector<std::string> Select;
    std::vector<std::string> Unselect;
    std::string InstallDir;    // empty: the description's "System path" or the wizard's default
    std::string ProgramGroup;  // empty: the description's "Program Group" or the wizard's default
    // The directory the system's registry key records (setupcheck reads it where there is a
    // registry): an uninst.inf left in the chosen directory is taken as an earlier installation's
    // only where this names the directory.
    std::string RegisteredInstallDir;
};

struct TPlannedSubsystem {
    int Depth = 0;
    std::int32_t Number = 0;
    std::string ShortName;
    std::string SectionName;
};

struct TPlannedFile {
    std::string Path;
    std::uint64_t Size = 0;
};

// One archive as the extraction takes it, with the uninst.inf use count it leaves.
struct TPlannedArchive {
    std::string Name;
    int UsesCount = 0;
    std::vector<std::string> Users;  // short names
    std::vector<TPlannedFile> Files;
};

struct TPlannedValue {
    std::string Key;  // under HKEY_LOCAL_MACHINE
    std::string Name;
    std::string Data;
};

struct TPlannedShortcut {
    bool Desktop = false;
    std::string File;  // "<Programs>\group\name.lnk" or "<Desktop>\group\name.lnk"
    TLinkItem Item;    // target made a path under the installation directory
};

struct TPlannedLibrary {
    std::string Name;
    std::string Subsystem;  // short name of the top-level subsystem that brings it
    std::string Parameter;
    std::string FoundAt;  // where the installation would find it; empty when nowhere foreseeable
};

struct TInstallPlan {
    std::string SystemName;
    bool Custom = false;
    std::string InstallDir;
    std::string ProgramGroup;
    bool Registered = true;  // "Install type" not 0: registry, PATH and uninstaller entry
    std::vector<TPlannedSubsystem> Subsystems;
    std::vector<TPlannedArchive> Archives;
    std::vector<std::string> OwnFiles;  // what the installer writes for itself, in the directory
    // The SHA-256 digests uninst.inf records of the files the installation is made from (every
    // archive the description names, the registry file), by file name in upper case: a later
    // addition takes an archive only while it still has its digest.
    std::map<std::string, std::string> SourceDigests;
    // The directory exists: it is installed into as it is. What an earlier installation's
    // uninst.inf there records inside it (and that file) is removed beforehand; nothing else.
    bool DirectoryExists = false;
    std::vector<std::string> RemovedBefore;
    std::vector<TPlannedValue> Registry;
    std::string RegistryImport;            // the registry file imported after the records, when it exists
    std::vector<std::string> PathEntries;  // in the order added
    std::vector<TPlannedShortcut> Shortcuts;
    std::vector<TPlannedLibrary> Libraries;
    // Where every library is looked for, in order: "<setup.exe>" (its folder), then the
    // installation's SYSTEM and USER folders.
    std::vector<std::string> LibraryFolders;
    std::int64_t RequiredK = 0;
    std::int64_t RequiredM = 0;
    std::vector<std::string> Notes;
};

// Raises EPlanError for input the installation would refuse or could not get through.
TInstallPlan BuildInstallPlan(const TPlanRequest& request);

// The choices of an unattended setup.exe put into the request: the answer file (none when
// empty) read with setup.exe's own reader, the switches put over it as setup.exe puts its own
// (MergeAnswers), then the type, directory, program group and selection they give; a selection
// makes the installation custom. Raises EPlanError for a file setup.exe would refuse.
void TakeRunAnswers(const std::string& answerFile, const TRunAnswers& switches, TPlanRequest& request);

// Text for people, or one tab-separated record per line for scripts (the first field names
// the record's kind).
void WritePlanText(const TInstallPlan& plan, std::ostream& out);
void WritePlanTsv(const TInstallPlan& plan, std::ostream& out);

}  // namespace kor::check
