// Stand-ins for the steps this build does not have yet. Each says so in the log and in an
// error box and fails, so a mode procedure stops at that step instead of passing over it and
// reporting success. Each stand-in goes as the real step arrives.
#include <string>

#include "engine/Steps.h"
#include "platform/Messages.h"

namespace kor {
namespace {

void NotAvailable(const std::string& name) {
    ShowBilingualMessage("Шаг " + name + " недоступен в этой сборке", name + ": this step is not available in this build",
                         MessageCaption, kMbTaskModal | kMbIconError);
}

}  // namespace

bool WRITEREG(TStepContext&) { return NotAvailable("WRITEREG"), false; }
bool REGISTERCOMP(TStepContext&) { return NotAvailable("REGISTERCOMP"), false; }
bool ADDDELREGCOMP(TStepContext&, bool) { return NotAvailable("ADDDELREGCOMP"), false; }
bool ClearRegistry() { return NotAvailable("ClearRegistry"), false; }
std::string ReadInstallPath() { return NotAvailable("ReadInstallPath"), std::string(); }

bool REGISTERCOMPONENTPATH(TStepContext&, const std::string&) { return NotAvailable("REGISTERCOMPONENTPATH"), false; }
bool DELPATH(TStepContext&, const std::string&) { return NotAvailable("DELPATH"), false; }
void AddProcessPath(const std::string&) { NotAvailable("AddProcessPath"); }

void RemoveCommonLinks(TLinkList&, const TLinkList&) { NotAvailable("RemoveCommonLinks"); }
void PrefixLinks(const TStepContext&, TLinkList&) { NotAvailable("PrefixLinks"); }
void MAKEPRGGRPHOLDER(TStepContext&, const TLinkList&, const TLinkList&) { NotAvailable("MAKEPRGGRPHOLDER"); }
void DELPRGGRPHOLDER(TStepContext&, const TLinkList&, const TLinkList&) { NotAvailable("DELPRGGRPHOLDER"); }
void DeleteProgramGroup(TStepContext&) { NotAvailable("DeleteProgramGroup"); }

bool UNINSTALLCOPY(TStepContext&) { return NotAvailable("UNINSTALLCOPY"), false; }
void WriteUninstallSystemName() { NotAvailable("WriteUninstallSystemName"); }

// Left as a cancelled run (Exited) so the framing reports failure without a follow-up that
// would only add a second stand-in's box.
TLibraryRunResult RunLibraries(TStepContext&, int) { return NotAvailable("RunLibraries"), TLibraryRunResult{false, true}; }

bool UNINSTALL(TStepContext&) { return NotAvailable("UNINSTALL"), false; }
bool DELCOMP(TStepContext&) { return NotAvailable("DELCOMP"), false; }
bool DELNOTSETSYSTEMS(TStepContext&) { return NotAvailable("DELNOTSETSYSTEMS"), false; }
bool SEARCHFILES(TStepContext&) { return NotAvailable("SEARCHFILES"), false; }
bool FINDREQFILES(TStepContext&) { return NotAvailable("FINDREQFILES"), false; }
bool MAKESAVEINT(TStepContext&) { return NotAvailable("MAKESAVEINT"), false; }
void RebootMessage() { NotAvailable("RebootMessage"); }
void ReadSavedInfo(TStepContext&) { NotAvailable("ReadSavedInfo"); }

}  // namespace kor
