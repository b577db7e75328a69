// The libraries' part of PROCDLLS: the container package, the loader with its settings, the
// protocol run with its cancellation checks.
//
// The progress window's Cancel button may reach for the running libraries at any moment. It
// finds them through one process-wide object, TRunningLibraries: the context of the one
// RunLibraries in progress and the loader while its records are stable. RunLibraries sets and
// clears both; it lives for the process, so a pointer the Cancel button holds never dangles.
// The libraries' callbacks (LibraryCallbacks.h) reach the run through the registration that
// RunLibraries holds for its length.
#include <windows.h>

#include <mutex>
#include <optional>
#include <string>

#include "engine/LibraryCallbacks.h"
#include "engine/Steps.h"
#include "korlib.h"
#include "libs/Instload.h"
#include "libs/LibraryFiles.h"
#include "model/LibraryPlaces.h"
#include "model/WorkTrees.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/ScopeGuard.h"

namespace kor {

namespace {

class TRunningLibraries final : public TLibraryRunControl {
public:
    std::atomic<TStepContext*> Context{nullptr};

    void Attach(TDllLoader* loader) {
        std::lock_guard<std::mutex> lock(lock_);
        loader_ = loader;
    }
    // Waits for a SUSPENDALL or RESUMEALL in progress on the UI thread to end.
    void Detach() { Attach(nullptr); }

    bool AskingQuestions() const override {
        std::lock_guard<std::mutex> lock(lock_);
        return loader_ && loader_->AskingQuestions;
    }
    void SuspendAll() override {
        std::lock_guard<std::mutex> lock(lock_);
        if (loader_) loader_->SUSPENDALL();
    }
    void ResumeAll() override {
        std::lock_guard<std::mutex> lock(lock_);
        if (loader_) loader_->RESUMEALL();
    }

private:
    mutable std::mutex lock_;
    TDllLoader* loader_ = nullptr;  // not owned
};

TRunningLibraries& Running() {
    static TRunningLibraries running;
    return running;
}

// Makes the context the running one for the scope: the one run the callbacks reach.
class TRunScope {
public:
    explicit TRunScope(TStepContext& context) : registration_(Claim(context)) {}
    ~TRunScope() { Running().Context = nullptr; }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    static TStepContext& Claim(TStepContext& context) {
        TStepContext* none = nullptr;
        if (!Running().Context.compare_exchange_strong(none, &context))
            throw Exception("Another library run is in progress");
        return context;
    }
    TRunningInstallation registration_;
};

// The optional run-time package the libraries may share: looked for beside the program only,
// loaded by its full path before the loader exists; unloaded on the UI thread after the loader
// is gone.
TModuleHandle LoadContainerPackage(const std::string& programFolder) {
    const std::optional<std::string> path =
        FindLibrary(kContainerPackageName, LibraryFolders(programFolder, ""), LibraryFileExists);
    if (!path) return TModuleHandle();
    Log(std::string(" ") + kContainerPackageName + " found at " + Utf8ToAnsi(*path));
    return LoadLibraryByPath(*path);
}

void UnloadContainerPackage(TModuleHandle& package) {
    if (!package) return;
    if (ApplicationWindow())
        Synchronize([&package] { package.Reset(); });
    else
        package.Reset();
}

// Unloads the package on every way out of the run.
class TContainerPackage {
public:
    explicit TContainerPackage(const std::string& programFolder) : handle_(LoadContainerPackage(programFolder)) {}
    ~TContainerPackage() {
        try {
            UnloadContainerPackage(handle_);
        } catch (...) {
            handle_.Reset();  // no UI thread to hand it to any more
        }
    }
    TContainerPackage(const TContainerPackage&) = delete;
    TContainerPackage& operator=(const TContainerPackage&) = delete;

private:
    TModuleHandle handle_;
};

// The loader published to the Cancel button while its records are stable, and unloaded on
// every way out, errors included.
class TLoadedLibraries {
public:
    TLoadedLibraries(TStepContext& context, TDllLoader& loader) : context_(context), loader_(loader) {}
    void Publish() {
        Running().Attach(&loader_);
        context_.Loader = &Running();
    }
    ~TLoadedLibraries() {
        context_.Loader = nullptr;
        Running().Detach();
        try {
            loader_.UNLOADDLLS();
        } catch (...) {
        }
    }
    TLoadedLibraries(const TLoadedLibraries&) = delete;
    TLoadedLibraries& operator=(const TLoadedLibraries&) = delete;

private:
    TStepContext& context_;
    TDllLoader& loader_;
};

}  // namespace

TLibraryRunResult RunLibraries(TStepContext& context, TLibraryMode mode) {
    TLibraryRunResult run;
    TInstallChoices& choices = context.Choices;
    TProgress& progress = context.Progress;
    // A cancellation check: the current record reported again.
    auto cancelled = [&progress] { return !progress.ReportAgain(); };
    auto exitCancelled = [&run, &context](bool clearSuccess) {
        if (clearSuccess) context.Success = false;
        run.Result = false;
        run.Exited = true;
        return run;
    };

    TRunScope scope(context);
    const std::string programFolder =
        context.ProgramFolder.empty() ? RunningProgramFolder() : AnsiToUtf8(context.ProgramFolder);
    TContainerPackage package(programFolder);
    if (mode == TLibraryMode::Install) context.SavedInstallTree = std::make_unique<TSysTree>();

    if (!progress.SetStep(0, LanguageText("Загрузка необходимых библиотек", "loading of libraries")))
        return exitCancelled(false);

    TDllLoader loader(context.Reporter);
    if (mode == TLibraryMode::Install) {
        loader.Tree = &choices.InstallTree;
        MergeInto(choices.InstallTree, context.SavedInstallTree.get());
    } else {
        loader.Tree = &choices.RemoveTree;
    }
    loader.InstallPath = choices.InstallDir;
    loader.SearchFolders = LibraryFolders(programFolder, AnsiToUtf8(choices.InstallDir));
    loader.SetMode(mode);
    // The kit promises 1 or 2; a removal never passes the type page that decides it.
    loader.QuestionsLevel =
        choices.InstallLevel == KORLIB_LEVEL_DETAILED ? KORLIB_LEVEL_DETAILED : KORLIB_LEVEL_DEFAULTS;
    loader.Unattended = context.Settings.Unattended;
    loader.ProgressProc = ProgressCallback;
    loader.LogProc = LogCallback;
    loader.HideProgressProc = HideProgressCallback;
    loader.ShowProgressProc = ShowProgressCallback;
    loader.LogPrefix = "setup";
    Log(" set loader params");

    TLoadedLibraries loaded(context, loader);
    if (!loader.LoadDlls()) return run;
    loaded.Publish();
    if (cancelled()) return exitCancelled(true);

    if (loader.SETALL() == lrDone) {
        if (cancelled()) return exitCancelled(true);
        Log(" set params successful");
        if (context.HideProgress) context.HideProgress();
        {
            loader.AskingQuestions = true;
            const TScopeGuard asked([&loader] { loader.AskingQuestions = false; });
            Synchronize([&loader] { loader.ASKALL(); });
        }
        if (context.ShowProgress) context.ShowProgress();
        if (cancelled()) {
            loader.ABORT();
            return exitCancelled(true);
        }
        if (loader.AskResult == lrDone) {
            Log(" ask params successful");
            run.Result = loader.PERFORMALL() == lrDone;
            if (cancelled()) {
                loader.ABORT();
                return exitCancelled(true);
            }
            if (!run.Result) loader.ABORT();
        }
        loader.ApplyResults();
    }
    if (cancelled()) return exitCancelled(true);
    return run;
}

}  // namespace kor
