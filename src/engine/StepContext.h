// What the installation thread's steps share: the wizard's choices, the run's settings, the
// progress record with its cancellation point, the reporter of their messages, and the thread's
// own fields that several steps read and write. The thread (TProgressThread) owns one context
// for its run and hands it to every step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archives.h"
#include "engine/InstallChoices.h"
#include "engine/InstallRecord.h"
#include "engine/Progress.h"
#include "model/RunValues.h"
#include "model/SysTree.h"
#include "platform/Messages.h"

namespace kor {

class TSetupUnZip;

// The running subsystem libraries as the progress window's Cancel button sees them. It exists
// only while the libraries are loaded; its calls run on the UI thread.
class TLibraryRunControl {
public:
    virtual ~TLibraryRunControl() = default;
    // True while the libraries ask their questions on the UI thread and the engine waits.
    virtual bool AskingQuestions() const = 0;
    virtual void SuspendAll() = 0;
    virtual void ResumeAll() = 0;
};

struct TStepContext {
    TStepContext(TInstallChoices& choices, TRunSettings& settings, TReporter& reporter)
        : Choices(choices), Settings(settings), Reporter(reporter) {}
    TStepContext(const TStepContext&) = delete;
    TStepContext& operator=(const TStepContext&) = delete;

    TInstallChoices& Choices;
    // The run's settings; the mode procedures set its RestartRequested.
    TRunSettings& Settings;
    // Every message and question of the steps, the reader and the libraries goes to it; it is
    // the starter's and outlives the run.
    TReporter& Reporter;
    TProgress Progress;

    // The mode procedure's outcome.
    bool Success = false;
    // dwPlatformId of the version record, filled by REGISTERCOMPONENTPATH; 2 is the NT family.
    std::uint32_t PlatformId = 0;

    // The folder the installer's own libraries and the run-time package are looked for in
    // first (ANSI bytes); empty for the folder of the running program, as in every real run.
    std::string ProgramFolder;

    // The archive reader with the installer's handlers; exists from InitProgress to DoneProgress.
    TSetupUnZip* Unzipper = nullptr;
    // The libraries, while PROCDLLS runs (read by Cancel on the UI thread). The Cancel button
    // holds LoaderLock from its SuspendAll to its ResumeAll; whoever clears Loader takes the lock
    // first (SetLoader), so the libraries are never freed under an open Cancel question.
    std::atomic<TLibraryRunControl*> Loader{nullptr};
    std::mutex LoaderLock;
    void SetLoader(TLibraryRunControl* loader) {
        std::lock_guard<std::mutex> lock(LoaderLock);
        Loader = loader;
    }
    // A copy of the install tree taken before the libraries run (PROCDLLS, installation mode).
    std::unique_ptr<TSysTree> SavedInstallTree;
    // Subsystems a library run left unmarked (DELNOTSETSYSTEMS only).
    std::unique_ptr<TSysTree> NotSetTree;
    // The menu and desktop shortcuts of the subsystems DELNOTSETSYSTEMS took out of the install
    // tree: their files are gone, so the shortcuts made after the run leave them out.
    std::vector<std::string> NotSetMenuLinks, NotSetDesktopLinks;
    // DELCOMP's outcome once it has driven the remove tree's libraries in this run. An addition
    // and removal runs the removal inside DELNOTSETSYSTEMS already; tried again afterwards, the
    // libraries would ask their questions and do their work a second time.
    std::optional<bool> RemovalOutcome;
    // Archives whose files DELCOMPFILES removes; set by DELCOMP and DELNOTSETSYSTEMS.
    std::unique_ptr<TArchiveList> RemovalArchives;
    // Subsystems an addition has counted in the uninstall file that are not recorded as
    // installed yet (number -> "Archive" key). ADDCOMP fills it after extracting and gives
    // the uses back when its run fails; the removal steps strike out what they already gave
    // back, so no use is given back twice.
    std::map<std::int32_t, std::string> UnrecordedUses;
    // What this run made in the installation directory (the skeleton and the extraction note
    // it), so a failed first installation takes back exactly that.
    TRunCreations Created;
    // The installation directory's record while the run adds to it: set by the skeleton step of
    // a first installation into a directory that existed, or read by the extraction from the
    // uninstall file of an installed system; none for a directory the installer made.
    std::optional<TInstallRecord> DirRecord;
    // The digests of the files the installation is made from (file name in upper case -> SHA-256):
    // noted by a first installation, read from the uninstall file by a later run.
    TSourceDigests SourceDigests;

    // Hiding and showing the progress window around the libraries' questions; both run the
    // work on the UI thread (directly when called there).
    std::function<void()> HideProgress;
    std::function<void()> ShowProgress;

    // The same-named-file warning (TSearchForm: returns its modal result) and the directory
    // dialog (TDirSelectDlg: true and the chosen directory on OK). Both run the window on the
    // UI thread; they are set by whoever starts the thread (the engine never includes windows).
    std::function<int(const std::string& message)> ShowSearchForm;
    std::function<bool(std::string& directory)> SelectDirectory;
};

}  // namespace kor
