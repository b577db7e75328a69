// The subsystem library loader: loads the extension library of every top-level subsystem of
// one work tree, drives the libraries through their fixed protocol of exports, callbacks and
// tree buffers, and unloads them again. One loader serves one library run of the installation
// thread (Win32 only).
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korlib.h"
#include "model/LibraryMode.h"
#include "model/SysTree.h"
#include "platform/Errors.h"
#include "platform/Handles.h"
#include "platform/Messages.h"

namespace kor {

// A library broke the call protocol in a way the installer contained at the call boundary
// (a fault inside the call, an unbalanced stack). The message names the library and the call.
KOR_DECLARE_ERROR(ELibraryFault, Exception);

// The twelve exports a library is handed its settings through, looked up once per library by
// SETALL (kLibraryEntryNames in Instload.cpp names them in this order). Each is called through
// the call boundary (LibraryCall.h) with the argument type of korlib.h.
enum TLibraryEntry : std::size_t {
    leSetIUGRegim,
    leSetPath,
    leSetClientNumber,
    leSetExternalParameter,
    leSetProgressCallBack,
    leSetTreePointer,
    leSetQuestionsLevel,
    leSetSessionName,
    leSetLogCallBack,
    leSetHideProgressCallBack,
    leSetShowProgressCallBack,
    leSetUnattended,
    leEntryCount
};
// A library's exports by TLibraryEntry; null where it exports none of the name.
using TLibraryEntries = std::array<FARPROC, leEntryCount>;

// One record per top-level subsystem, in the order of the tree's children.
struct THndlRec {
    // The loaded library; empty when the subsystem names none. Owned: a record that goes away
    // without UNLOADDLLS (an error path) still releases its library.
    TModuleHandle LibHandle;
    TSysNode* SysNode = nullptr;  // the subsystem's node in the loader's tree; not owned
    // Filled by SETALL on the installation thread. AskQuestions, Perform, UserAbort,
    // UserSuspendThread and UserResumeThread are not kept here but looked up afresh where they
    // are called, into locals: SUSPENDALL runs on another thread than PERFORMALL, and neither
    // may write what the other reads.
    TLibraryEntries Entries{};
};

// Results of SETALL and PERFORMALL, and the values of AskResult.
enum : std::uint8_t { lrError = 0, lrDone = 1, lrAbort = 2 };

class TCustomDLLLoader {
public:
    // The loader's messages and questions go to the reporter, which must outlive the loader.
    explicit TCustomDLLLoader(TReporter& reporter);
    virtual ~TCustomDLLLoader();
    TCustomDLLLoader(const TCustomDLLLoader&) = delete;
    TCustomDLLLoader& operator=(const TCustomDLLLoader&) = delete;

    // --- Settings, set by the caller after creation ---
    TKorProgressCallback ProgressProc = nullptr;
    TKorLogCallback LogProc = nullptr;  // the loader's own lines go through it too
    TKorHideProgressCallback HideProgressProc = nullptr;
    TKorShowProgressCallback ShowProgressProc = nullptr;
    std::int32_t ClientNumber = 0;
    // True while ASKALL runs on the UI thread; set and cleared by the caller, read by Cancel.
    std::atomic<bool> AskingQuestions{false};
    std::uint8_t Language = 0;        // which text of a loader message is shown
    std::uint8_t QuestionsLevel = 1;  // 1 default parameters, 2 detailed
    // Nobody is at the screen: the libraries are told to take their defaults without a window.
    bool Unattended = false;
    std::string LogPrefix;
    std::string InstallPath;
    std::string SessionName;
    TSysTree* Tree = nullptr;  // not owned
    // The folders the libraries are looked for in, in order (UTF-8, see LibraryFolders in
    // model/LibraryPlaces.h); a library in none of them is not loaded. Each is loaded by its full
    // path, so neither the current directory nor the PATH can lend another DLL of its name.
    std::vector<std::string> SearchFolders;

    void SetMode(TLibraryMode mode) { Mode_ = mode; }
    TLibraryMode Mode() const { return Mode_; }
    // Outcome of ASKALL: lrDone go on, lrAbort abort requested, lrError an error.
    std::uint8_t AskResult = lrDone;

    bool LoadDlls();
    bool UNLOADDLLS();

    void AddRecord(TModuleHandle handle, TSysNode* node);
    // Null when the index is outside the list.
    THndlRec* GetRecord(int index);
    int RecordCount() const { return static_cast<int>(Records.size()); }
    void ClearRecords();

    // One log line through LogProc: " " + LogPrefix + ": " + text (ANSI bytes).
    void LoaderLog(std::string_view text) const;
    // Logs the English text, then reports the text of Language (UTF-8) to the reporter; a
    // language other than 0 or 1 reports nothing and answers 1.
    int LoaderMessage(std::string_view russian, std::string_view english, std::string_view caption,
                      unsigned flags, const char* question = nullptr) const;
    int LoaderPlainMessage(std::string_view text, std::string_view caption, unsigned flags) const;

    // The protocol steps (TDllLoader).
    virtual void ASKALL() = 0;
    virtual std::uint8_t PERFORMALL() = 0;
    virtual std::uint8_t SETALL() = 0;

protected:
    // Records in child order. Stable from LoadDlls to UNLOADDLLS, so SUSPENDALL and RESUMEALL
    // on the UI thread can walk them while the installation thread calls the libraries.
    std::vector<THndlRec> Records;

    // Looks up the twelve exports of the record's library into its Entries (all null for a
    // record without one).
    static void GetFunctions(THndlRec& record);

private:
    TReporter& reporter_;
    TLibraryMode Mode_ = TLibraryMode::Install;
    // The message for a name that holds a path, which is refused (UTF-8).
    void RefuseLibraryName(const std::string& name) const;  // 1 installation, 2 uninstallation
};

class TDllLoader : public TCustomDLLLoader {
public:
    explicit TDllLoader(TReporter& reporter) : TCustomDLLLoader(reporter) {}
    ~TDllLoader() override;

    void ASKALL() override;
    std::uint8_t PERFORMALL() override;
    std::uint8_t SETALL() override;
    // Hands the library of record index its settings, each through the export for it; false
    // when one it cannot do without (the parameter, the mode) is refused or a call fails.
    bool SETPARAMS(int index);
    void ABORT();
    void SUSPENDALL();
    void RESUMEALL();
    // Copies the state bytes the libraries left in their tree buffers back into the tree.
    void ApplyResults();

    // Entry k is the tree buffer handed to the library of record k, or empty. Each block stays
    // where it is until the loader is destroyed (libraries may keep its address).
    const std::vector<std::unique_ptr<std::vector<std::uint8_t>>>& TreeBuffers() const { return treeBuffers_; }

private:
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> treeBuffers_;

    // " was not installated..." / " не была установлена..." by mode: the abort question.
    bool AskAbortAfterFailure(const std::string& shortName);
    // The message for a setting the library refused that the subsystem cannot do without (only
    // SetExternalParameter and SetIUGRegim are answered).
    void ReportRefusedSetting(TLibraryEntry entry, const TSubsystemInfo& info) const;
};

}  // namespace kor
