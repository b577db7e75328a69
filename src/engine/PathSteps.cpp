// The PATH steps of the installation thread: the installation's SYSTEM and USER directories
// go on the machine's PATH at installation and come off at uninstallation.
#include <windows.h>

#include "engine/InstallAccess.h"
#include "engine/Steps.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "shell/PathRules.h"
#include "shell/envpath.h"

namespace kor {

namespace {

constexpr char kPathCaption[] = "Ошибка при прописывании путей";

// The failure of one directory's change; the message is Russian whatever the language.
void ShowPathError(TReporter& reporter, const char* folder, const std::string& errorText) {
    reporter.Plain(std::string("Ошибка при прописывании пути к каталогу ") + folder + "\r\n" + errorText, kPathCaption,
                   kMbTaskModal | kMbIconError);
}

bool Change(TStepContext& context, const std::string& installDir, const char* folder, bool add, bool backup) {
    std::string errorText;
    // Only a first installation announces the change to the running programs.
    bool announce = context.Choices.ActionMode == amInstall;
    if (ChangeSystemPath(InstallPathEntry(installDir, folder), add, backup, errorText, announce)) return true;
    ShowPathError(context.Reporter, folder, errorText);
    return false;
}

// Puts one folder on the machine's PATH. A folder whose access list cannot be protected stays
// off it, and the installation goes on: what any user put there would come first for every
// program an administrator starts. False only when the change itself failed.
bool Add(TStepContext& context, const std::string& installDir, const char* folder, bool backup) {
    const std::string entry = InstallPathEntry(installDir, folder);
    std::string why;
    if (!ProtectPathFolder(installDir, entry, why)) {
        Log(" path " + entry + " not written: its access list cannot be protected: " + why);
        return true;
    }
    if (!Change(context, installDir, folder, true, backup)) return false;
    Log(" write path " + entry);
    return true;
}

}  // namespace

bool REGISTERCOMPONENTPATH(TStepContext& context, const std::string& installDir) {
    Log(" IN function REGISTERCOMPONENTPATH");
    std::string text = CurrentLanguage == 0 ? "Прописывание путей" : "writing path";
    context.PlatformId = CurrentPlatformId();
    if (!context.Progress.SetStep(60, text)) return false;
    if (!Add(context, installDir, kPathSystemFolder, true)) return false;
    context.Progress.AddPosition(80);
    if (!Add(context, installDir, kPathUserFolder, false)) return false;
    if (!context.Progress.SetPosition(100)) return false;
    Log(" OUT function REGISTERCOMPONENTPATH");
    return true;
}

bool DELPATH(TStepContext& context, const std::string& installDir) {
    Log(" IN function DELPATH");
    std::string text = CurrentLanguage == 0 ? "Удаление каталогов" : "Deleting of the directories";
    // The text and position are set here; cancellation is looked at only after both changes.
    context.Progress.SetStep(0, text);
    if (!Change(context, installDir, kPathSystemFolder, false, false)) return false;
    context.Progress.AddPosition(50);
    if (!Change(context, installDir, kPathUserFolder, false, true)) return false;
    if (!context.Progress.SetPosition(50)) return false;
    context.Progress.AddPosition(50);
    Log(" OUT function DELPATH");
    return true;
}

}  // namespace kor
