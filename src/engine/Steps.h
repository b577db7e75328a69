// The steps of the installation thread, called by its mode procedures in a fixed order. Each
// reports success as a Boolean, logs its entry and exit lines, reports through SetProgress and
// stops when the run is cancelled. Every step runs on the installation thread.
#pragma once

#include <string>
#include <vector>

#include "engine/StepContext.h"

namespace kor {

using TLinkList = std::vector<std::string>;

// --- Directory skeleton and extraction (DirSteps.cpp, ExtractSteps.cpp) ---
bool MAKEDIRSTRUCT(TStepContext& context, const std::string& installDir);
bool EXTRACTCOMPONENTSFILES(TStepContext& context);

// --- Registry records (RegSteps.cpp) ---
bool WRITEREG(TStepContext& context);
bool REGISTERCOMP(TStepContext& context);
// registerMode true registers the added subsystems, false unregisters the removed ones.
bool ADDDELREGCOMP(TStepContext& context, bool registerMode);
// Reports "change of the registry" and stops when the run is cancelled, like every step.
bool ClearRegistry(TStepContext& context);
std::string ReadInstallPath();

// --- PATH (PathSteps.cpp) ---
bool REGISTERCOMPONENTPATH(TStepContext& context, const std::string& installDir);
bool DELPATH(TStepContext& context, const std::string& installDir);
// Puts the installation's EXE, SYSTEM and USER directories in front of the process's PATH.
void AddProcessPath(const std::string& installDir);

// --- Shortcut lists and program group (LinkSteps.cpp) ---
void RemoveCommonLinks(TLinkList& a, const TLinkList& b);
void PrefixLinks(const TStepContext& context, TLinkList& links);
void MAKEPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu);
void DELPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu);
void DeleteProgramGroup(TStepContext& context);

// --- Uninstaller registration (UninstallerSteps.cpp) ---
bool UNINSTALLCOPY(TStepContext& context);
void WriteUninstallSystemName();

// --- The libraries' run inside PROCDLLS (libs) ---
// Steps 2 to 13 of PROCDLLS: loads the libraries of the mode's tree, drives them through the
// protocol and applies their results; Exited is true when the run left through the clean-ups
// without the follow-up (cancelled).
struct TLibraryRunResult {
    bool Result = false;
    bool Exited = false;
};
TLibraryRunResult RunLibraries(TStepContext& context, int mode);

// --- Removal, conflict checks, save and restart (RemoveSteps.cpp, SearchSteps.cpp, RestartSteps.cpp) ---
bool UNINSTALL(TStepContext& context);
bool DELCOMP(TStepContext& context);
bool DELNOTSETSYSTEMS(TStepContext& context);
bool SEARCHFILES(TStepContext& context);
bool FINDREQFILES(TStepContext& context);
bool MAKESAVEINT(TStepContext& context);
void RebootMessage();
void ReadSavedInfo(TStepContext& context);

}  // namespace kor
