// The library loader and the protocol steps it runs over its records.
#include "libs/Instload.h"

#include <array>
#include <exception>
#include <optional>
#include <span>

#include "libs/LibraryCall.h"
#include "libs/LibraryFiles.h"
#include "model/LibraryPlaces.h"
#include "model/TreeBuffer.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/Window.h"

namespace kor {

// The mode goes to the libraries as the byte their header names.
static_assert(static_cast<int>(TLibraryMode::Install) == KORLIB_MODE_INSTALL &&
              static_cast<int>(TLibraryMode::Removal) == KORLIB_MODE_UNINSTALL);

namespace {

// These flag sets go with the loader's messages. All three are task-modal and differ only in their
// icon. Only the question set asks for a yes/no answer, and callers compare that answer with
// kIdYes.
constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;                   // 0x2010
constexpr unsigned kQuestionFlags = kMbTaskModal | kMbIconQuestion | kMbYesNo;  // 0x2024
constexpr unsigned kWarningFlags = kMbTaskModal | kMbIconExclamation;           // 0x2030

// "class name : message" of the error being handled, as ANSI bytes for the log.
std::string CurrentErrorLine(const char* separator) {
    // ErrorClassAndMessage reads the exception being handled, so this helper only has meaning
    // inside a catch block, which is where every caller here uses it. The result is converted to
    // ANSI because LoaderLog is handed ANSI text throughout this file.
    auto [className, message] = ErrorClassAndMessage(std::current_exception());
    return Utf8ToAnsi(className + separator + message);
}

// Every node below a node: a library-less subsystem's whole subtree is set up by the
// installer itself, and nothing else would ever mark it.
void MarkSubtree(TSysNode& node) {
    // The node is marked before its children, and the recursion goes as deep as the subtree does.
    node.Info.Marked = true;
    for (int i = 0; i < node.ChildCount(); ++i) MarkSubtree(*node.GetChild(i));
}

// Arg and ArgFn turn data and function pointers into the single unsigned integer that CallLibrary
// hands to an export. ArgFn goes through void* on the way.
std::uintptr_t Arg(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }
template <typename F>
std::uintptr_t ArgFn(F* function) {
    return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(function));
}

}  // namespace

// --- TCustomDLLLoader ---

TCustomDLLLoader::TCustomDLLLoader(TReporter& reporter) : Language(CurrentLanguage), reporter_(reporter) {}

// ClearRecords makes no FreeLibrary call of its own and reports nothing. UNLOADDLLS is the step
// that frees the modules and shows failures.
TCustomDLLLoader::~TCustomDLLLoader() { ClearRecords(); }

// LoadDlls adds one record per child of the tree, in order, including children without a library.
// A record's index therefore matches both the child's position and its slot in treeBuffers_.
void TCustomDLLLoader::AddRecord(TModuleHandle handle, TSysNode* node) {
    Records.push_back(THndlRec{std::move(handle), node});
}

// An out-of-range index gives null. SETPARAMS turns that into an exception and logs it.
THndlRec* TCustomDLLLoader::GetRecord(int index) {
    if (index < 0 || index >= RecordCount()) return nullptr;
    return &Records[static_cast<std::size_t>(index)];
}

// Records are dropped from the back, so they are destroyed in the reverse of their load order.
void TCustomDLLLoader::ClearRecords() {
    while (!Records.empty()) Records.pop_back();
}

// Nothing is written without LogProc. With LogPrefix "inst" and text "IN function LoadDlls", the
// line is " inst: IN function LoadDlls".
void TCustomDLLLoader::LoaderLog(std::string_view text) const {
    if (!LogProc) return;
    std::string line = " ";
    if (!LogPrefix.empty()) line += LogPrefix + ": ";
    line += text;
    LogProc(line.c_str());
}

// The English text is always logged. Language 0 shows the Russian text and 1 shows the English
// one. Any higher value shows nothing and returns 1 without asking anyone.
int TCustomDLLLoader::LoaderMessage(std::string_view russian, std::string_view english, std::string_view caption,
                                    unsigned flags, const char* question) const {
    LoaderLog(Utf8ToAnsi(english));
    if (Language > 1) return 1;
    return reporter_.Report({std::string(Language == 0 ? russian : english), std::string(caption), flags, question});
}

// This works like LoaderMessage for a single text, which is shown unchanged in either of the two
// shown languages.
int TCustomDLLLoader::LoaderPlainMessage(std::string_view text, std::string_view caption, unsigned flags) const {
    LoaderLog(Utf8ToAnsi(text));
    if (Language > 1) return 1;
    return reporter_.Report({std::string(text), std::string(caption), flags});
}

// Only the tree's direct children are walked, and a null Tree gives true with no records. The
// first refused or unloadable library stops the walk with false. Records added before that stay,
// so UNLOADDLLS still frees them.
bool TCustomDLLLoader::LoadDlls() {
    LoaderLog("IN function LoadDlls");
    bool result = true;
    try {
        for (int i = 0; Tree && i < Tree->ChildCount(); ++i) {
            TSysNode* node = Tree->GetChild(i);
            const std::string& library = node->Info.Library;
            // A child without a library gets a record with an empty handle, which keeps indices
            // aligned. Its whole subtree is marked as done here.
            if (library.empty()) {
                AddRecord(TModuleHandle(), node);
                MarkSubtree(*node);
                continue;
            }
            const std::string name = AnsiToUtf8(library);
            // A name holding a path is refused before any search, so only SearchFolders decide
            // where a library is taken from.
            if (!IsPlainLibraryName(name)) {
                RefuseLibraryName(name);
                result = false;
                break;
            }
            TModuleHandle handle;
            // FindLibrary tries SearchFolders with LibraryFileExists. A path that is found but
            // fails to load is logged with the system's error text and then handled like a missing
            // library.
            if (const std::optional<std::string> path = FindLibrary(name, SearchFolders, LibraryFileExists)) {
                LoaderLog("library " + library + " found at " + Utf8ToAnsi(*path));
                handle = LoadLibraryByPath(*path);
                if (!handle)
                    LoaderLog("library " + library + " cannot be loaded: " + Utf8ToAnsi(LastSystemErrorText()));
            } else {
                std::string places;
                // The folders are joined as "A, B"; an empty list is logged as "none".
                for (const std::string& folder : SearchFolders) places += (places.empty() ? "" : ", ") + folder;
                LoaderLog("library " + library + " is in none of the installer's folders: " +
                          Utf8ToAnsi(places.empty() ? std::string("none") : places));
            }
            if (handle) {
                AddRecord(std::move(handle), node);
                LoaderLog("library " + library + " loaded successful");
                continue;
            }
            // The message follows the mode: removal speaks of the uninstallation being aborted,
            // and install of the installation.
            if (Mode() == TLibraryMode::Removal)
                LoaderMessage("Не удалось загрузить " + name + ". Денсталяция будет прервана.",
                              "not load lybrary  " + name + ".Unnstallation will be aborted", "", kErrorFlags);
            else
                LoaderMessage("Не удалось загрузить " + name + ". Инсталляция будет прервана.",
                              "not load lybrary  " + name + ".Installation will be aborted", "", kErrorFlags);
            result = false;
            break;
        }
    } catch (...) {
        // Any exception while loading is shown as "class: message" and makes the result false.
        // Records already added are kept.
        auto [className, message] = ErrorClassAndMessage(std::current_exception());
        LoaderPlainMessage(className + ": " + message, "", kErrorFlags);
        result = false;
    }
    LoaderLog("OUT function LoadDlls");
    return result;
}

// This only builds and shows the bilingual refusal in the current mode's words. Stopping the load
// is left to LoadDlls.
void TCustomDLLLoader::RefuseLibraryName(const std::string& name) const {
    const std::string russian =
        "Имя библиотеки " + name + " содержит путь (\\, / или :), а библиотека указывается только именем файла. ";
    const std::string english =
        "The library name " + name + " holds a path (\\, / or :); a library is named by its file name alone. ";
    if (Mode() == TLibraryMode::Removal)
        LoaderMessage(russian + "Деинсталляция будет прервана.", english + "Uninstallation will be aborted.", "",
                      kErrorFlags);
    else
        LoaderMessage(russian + "Инсталляция будет прервана.", english + "Installation will be aborted.", "",
                      kErrorFlags);
}

// Only records holding a handle are freed, each through the handle that Release hands over. A
// failed FreeLibrary is shown by the subsystem's short name and makes the result false, yet the
// remaining libraries are still freed and every record is cleared.
bool TCustomDLLLoader::UNLOADDLLS() {
    LoaderLog("IN function UNLOADDLLS");
    bool result = true;
    for (THndlRec& record : Records) {
        if (!record.LibHandle) continue;
        if (!FreeLibrary(record.LibHandle.Release())) {
            const std::string name = AnsiToUtf8(record.SysNode->Info.ShortName);
            LoaderMessage("Не удалось выгрузить библиотеку " + name, "do not unload library " + name, "", kErrorFlags);
            result = false;
        }
    }
    ClearRecords();
    LoaderLog("OUT function UNLOADDLLS");
    return result;
}

namespace {

// The exports' names by TLibraryEntry.
constexpr std::array<const char*, leEntryCount> kLibraryEntryNames = {
    "SetIUGRegim",
    "SetPath",
    "SetClientNumber",
    "SetExternalParameter",
    "SetProgressCallBack",
    "SetTreePointer",
    "SetQuestionsLevel",
    "SetSessionName",
    "SetLogCallBack",
    "SetHideProgressCallBack",
    "SetShowProgressCallBack",
    "SetUnattended",
};

}  // namespace

// Each entry is looked up by the name at the same index in kLibraryEntryNames. A record without a
// module gets only null entries, and a missing export stays null, which SETPARAMS skips.
void TCustomDLLLoader::GetFunctions(THndlRec& record) {
    HMODULE module = record.LibHandle.Get();
    for (std::size_t entry = 0; entry < leEntryCount; ++entry)
        record.Entries[entry] = module ? GetProcAddress(module, kLibraryEntryNames[entry]) : nullptr;
}

// --- TDllLoader ---

TDllLoader::~TDllLoader() { treeBuffers_.clear(); }

// The words follow the mode, and the function returns true only when the answer equals kIdYes.
bool TDllLoader::AskAbortAfterFailure(const std::string& shortName) {
    const std::string name = AnsiToUtf8(shortName);
    int answer;
    if (Mode() == TLibraryMode::Removal)
        answer = LoaderMessage("Система " + name + " не была удалена.\r\nПрервать деинсталляцию?",
                               "subsystem " + name + " was not uninstallated.\r\nTo abort uninstallation?", "",
                               kQuestionFlags, question::kAbortAfterLibraryFailure);
    else
        answer =
            LoaderMessage("Система " + name + " не была установлена.\r\nПрервать инсталляцию?",
                          "subsystem " + name + " was not installated.\r\nTo abort installation?", "",
                          kQuestionFlags, question::kAbortAfterLibraryFailure);
    return answer == kIdYes;
}

// Libraries are worked through in record order. Each gets its exports looked up, then the log
// callback, then its serialized subtree, then its settings through SETPARAMS. A record without a
// library still gets a null buffer slot, so treeBuffers_ stays index-aligned with Records for
// ApplyResults. On a failure the person is asked whether to abort: yes returns lrAbort at once,
// while no goes on with the failed subsystem left unmarked.
std::uint8_t TDllLoader::SETALL() {
    LoaderLog("IN function SETALL");
    treeBuffers_.clear();
    std::uint8_t result = lrDone;
    try {
        for (int k = 0; k < RecordCount(); ++k) {
            THndlRec& record = Records[static_cast<std::size_t>(k)];
            if (!record.LibHandle) {
                treeBuffers_.push_back(nullptr);
                continue;
            }
            TSubsystemInfo& info = record.SysNode->Info;
            const std::string& library = info.Library;
            LoaderLog("get functions addesses : " + info.ShortName);
            GetFunctions(record);
            LoaderLog("set all : " + info.ShortName);
            // The log callback is handed over first, so the library's later calls can already log.
            if (FARPROC setLogCallBack = record.Entries[leSetLogCallBack]) {
                LoaderLog("call SETLOGCALLBACK");
                CallLibrary(library, "SetLogCallBack", setLogCallBack, ArgFn(LogProc));
            }
            bool outcome = true;
            if (FARPROC setTreePointer = record.Entries[leSetTreePointer]) {
                LoaderLog("call SETTREEPOINTER");
                // The buffer is sized for this node's subtree and kept in treeBuffers_ after the
                // call, because the library holds its address. ApplyResults later reads it back
                // into the node.
                auto block = std::make_unique<std::vector<std::uint8_t>>(TreeBufferSize(*record.SysNode));
                WriteTreeBuffer(*record.SysNode, *block);
                std::uint8_t* address = block->data();
                treeBuffers_.push_back(std::move(block));
                outcome = CallLibrary(library, "SetTreePointer", setTreePointer, Arg(address)) != 0;
            } else {
                treeBuffers_.push_back(nullptr);
            }
            // A library without a SetTreePointer export still goes on to SETPARAMS. Only a tree
            // the library refused is reported and skips the settings.
            if (outcome)
                outcome = SETPARAMS(k);
            else
                LoaderMessage("Ошибка при передаче дерева подсистем", "error of transmission of tree of subsystems", "",
                              kErrorFlags);
            // Marked decides which subsystems ASKALL and PERFORMALL go on to handle.
            info.Marked = outcome;
            if (outcome) continue;
            LoaderLog("error sending subsystems params : " + info.ShortName);
            const bool removal = Mode() == TLibraryMode::Removal;
            const int answer =
                removal ? LoaderMessage("Прервать деинсталляцию?", "To abort uninstallation?", "", kQuestionFlags,
                                        question::kAbortAfterLibraryFailure)
                        : LoaderMessage("Прервать инсталляцию?", "To abort installation?", "", kQuestionFlags,
                                        question::kAbortAfterLibraryFailure);
            if (answer == kIdYes) {
                LoaderLog(removal ? "user abort uninstalling" : "user abort installing");
                return lrAbort;
            }
        }
    } catch (...) {
        // An exception ends the loop with lrError. Records after it get no buffer slot, which
        // ApplyResults allows for by bounding on both sizes.
        LoaderLog(CurrentErrorLine(" : "));
        result = lrError;
    }
    LoaderLog("OUT function SETALL");
    return result;
}

// Each setting is called in the table's order, and a missing export is skipped. The result is
// false on an exception, or when a required setting is refused, which is shown first.
bool TDllLoader::SETPARAMS(int index) {
    LoaderLog("IN function SETPARAMS");
    bool result = false;
    THndlRec* record = GetRecord(index);
    try {
        if (!record) throw Exception("No library record " + std::to_string(index));
        const TSubsystemInfo& info = record->SysNode->Info;
        // In the order the libraries are handed them. A refusal counts only for the settings a
        // subsystem cannot do without; the others answer nothing worth reading.
        struct TSetting {
            TLibraryEntry Entry;
            const char* Call;  // the log's name of the call
            std::uintptr_t Argument;
            bool Required;
        };
        // The mode goes as its byte and Unattended as 1 or 0. Strings go as pointers to this
        // loader's InstallPath and SessionName and to the subsystem's Parameter, and callbacks go
        // through ArgFn.
        const TSetting settings[] = {
            {leSetExternalParameter, "SETEXTERNALPARAMETER", Arg(info.Parameter.c_str()), true},
            {leSetIUGRegim, "SETUIGREGIM", static_cast<std::uint8_t>(Mode()), true},
            {leSetQuestionsLevel, "SETQUESTIONSLEVEL", QuestionsLevel, false},
            {leSetUnattended, "SETUNATTENDED", Unattended ? 1u : 0u, false},
            {leSetPath, "SETPATH", Arg(InstallPath.c_str()), false},
            {leSetClientNumber, "SETCLIENTNUMBER", static_cast<std::uint32_t>(ClientNumber), false},
            {leSetProgressCallBack, "SETPROGRESSCALLBACK", ArgFn(ProgressProc), false},
            {leSetSessionName, "SETSESSIONNAME", Arg(SessionName.c_str()), false},
            {leSetHideProgressCallBack, "SETHIDEPROGRESSCALLBACK", ArgFn(HideProgressProc), false},
            {leSetShowProgressCallBack, "SETSHOWPROGRESSCALLBACK", ArgFn(ShowProgressProc), false},
        };
        for (const TSetting& setting : settings) {
            FARPROC entry = record->Entries[setting.Entry];
            // An older library cannot be told: whatever its questions show waits for a person.
            if (!entry && setting.Entry == leSetUnattended && Unattended)
                LoaderLog("library " + info.Library + " does not export SetUnattended");
            if (!entry) continue;
            LoaderLog(std::string("call ") + setting.Call);
            // Any nonzero return counts as accepted.
            const bool accepted =
                CallLibrary(info.Library, kLibraryEntryNames[setting.Entry], entry, setting.Argument) != 0;
            if (setting.Required && !accepted) {
                ReportRefusedSetting(setting.Entry, info);
                return false;
            }
        }
        result = true;
    } catch (...) {
        // The step's answer stays false; the line says which library failed and how.
        LoaderLog(CurrentErrorLine(" : "));
    }
    LoaderLog("OUT function SETPARAMS");
    return result;
}

// Only the two required settings have messages; any other entry shows nothing. The parameter
// refusal names the section as an error. The mode refusal names both the library and the section,
// as a warning.
void TDllLoader::ReportRefusedSetting(TLibraryEntry entry, const TSubsystemInfo& info) const {
    const std::string& library = info.Library;
    const bool removal = Mode() == TLibraryMode::Removal;
    if (entry == leSetExternalParameter) {
        const std::string section = AnsiToUtf8(info.SectionName);
        if (removal)
            LoaderMessage("Неверный параметр. Система " + section + "не будет удалена",
                          "Invalid parameter. Subsystem " + section + "does not uninstalling", "",
                          kErrorFlags);
        else
            LoaderMessage("Неверный параметр. Система " + section + "не будет установлена",
                          "Invalid parameter. Subsystem " + section + "does not installing", "",
                          kErrorFlags);
    } else if (entry == leSetIUGRegim) {
        const std::string name = AnsiToUtf8(library);
        const std::string section = AnsiToUtf8(info.SectionName);
        const std::string russian = "Библиотека " + name + " не поддерживает режим инсталляции.\r\nСистема " + section;
        const std::string english = "library " + name + " do not have install regim.\r\nSubsystem " + section;
        if (removal)
            LoaderMessage(russian + " не будет удалена", english + " not will be uninstalled", "",
                          kWarningFlags);
        else
            LoaderMessage(russian + " не будет установлена", english + " not will be installed", "",
                          kWarningFlags);
    }
}

// Only loaded, marked libraries are asked, and progress is hidden before each one. Marked is
// cleared before the call and set again only on lrDone. A subsystem with no AskQuestions export,
// or one answering error or abort, stays unmarked, so PERFORMALL skips it. After an error a yes
// answer stops the loop with lrAbort. A library's own lrAbort sets AskResult while the loop goes
// on to the libraries after it.
void TDllLoader::ASKALL() {
    LoaderLog("IN procedure ASKALL");
    AskResult = lrDone;
    try {
        for (THndlRec& record : Records) {
            TSubsystemInfo& info = record.SysNode->Info;
            if (!record.LibHandle || !info.Marked) continue;
            LoaderLog("before calling AskQuestions :" + info.ShortName);
            info.Marked = false;
            if (HideProgressProc) HideProgressProc();
            FARPROC ask = GetProcAddress(record.LibHandle.Get(), "AskQuestions");
            if (!ask) continue;
            const std::uint8_t answer = CallLibrary(info.Library, "AskQuestions", ask);
            if (answer == lrDone) {
                LoaderLog("AskQuestions = TRUE  :" + info.ShortName);
                info.Marked = true;
            } else if (answer == lrError) {
                LoaderLog("AskQuestions = FALSE  :" + info.ShortName);
                if (AskAbortAfterFailure(info.ShortName)) {
                    LoaderLog("user abort installation");
                    AskResult = lrAbort;
                    break;
                }
            } else if (answer == lrAbort) {
                LoaderLog("abort installation");
                AskResult = lrAbort;
            }
        }
    } catch (...) {
        LoaderLog(CurrentErrorLine(" : "));
        AskResult = lrError;
    }
    LoaderLog("OUT procedure ASKALL");
}

// Records without a library are marked as done with no call. A loaded, marked one is unmarked, its
// Perform is called, and it is marked again on lrDone, or on lrAbort in install mode. Progress is
// reported after each library; a cancel returns the result so far at once. An exception thrown by
// the progress callback counts as going on.
std::uint8_t TDllLoader::PERFORMALL() {
    LoaderLog("IN procedure PERFORMALL");
    std::uint8_t result = lrDone;
    // The report after each library: false means the run is being cancelled.
    auto goOn = [this]() {
        try {
            return !ProgressProc || ProgressProc(100, "", 0) != 0;
        } catch (...) {
            return true;
        }
    };
    try {
        for (THndlRec& record : Records) {
            TSubsystemInfo& info = record.SysNode->Info;
            if (!record.LibHandle) {
                info.Marked = true;
                continue;
            }
            if (!info.Marked) continue;
            LoaderLog("before calling Perform :" + info.ShortName);
            info.Marked = false;
            if (FARPROC perform = GetProcAddress(record.LibHandle.Get(), "Perform")) {
                const std::uint8_t answer = CallLibrary(info.Library, "Perform", perform);
                // A library that has Perform is checked for cancellation twice: here, right after
                // its call, and again at the end of the loop.
                if (!goOn()) return result;
                if (answer == lrDone) {
                    LoaderLog("Perform = TRUE  :" + info.ShortName);
                    info.Marked = true;
                } else if (answer == lrError) {
                    LoaderLog("Perform = FALSE  :" + info.ShortName);
                    if (AskAbortAfterFailure(info.ShortName)) {
                        LoaderLog("user abort installation");
                        result = lrAbort;
                        break;
                    }
                } else if (answer == lrAbort) {
                    // In install mode a subsystem whose library aborted still counts as marked; in
                    // removal it stays unmarked.
                    if (Mode() == TLibraryMode::Install) info.Marked = true;
                    result = lrAbort;
                    LoaderLog("abort installation");
                }
            }
            if (!goOn()) return result;
        }
    } catch (...) {
        LoaderLog(CurrentErrorLine(" : "));
        result = lrError;
    }
    LoaderLog("OUT procedure PERFORMALL");
    return result;
}

// Every loaded library exporting UserAbort is called, and its answer is ignored. An exception
// stops the calls to the remaining libraries and is logged.
void TDllLoader::ABORT() {
    LoaderLog("IN procedure ABORT");
    try {
        for (THndlRec& record : Records) {
            if (!record.LibHandle) continue;
            if (FARPROC abort = GetProcAddress(record.LibHandle.Get(), "UserAbort"))
                CallLibrary(record.SysNode->Info.Library, "UserAbort", abort);
        }
    } catch (...) {
        LoaderLog(CurrentErrorLine(" : "));
    }
    LoaderLog("OUT procedure ABORT");
}

namespace {

// SUSPENDALL and RESUMEALL differ only in their words.
void CallEveryLibrary(const TCustomDLLLoader& loader, std::vector<THndlRec>& records, const char* step,
                      const char* exportName) {
    // As in ABORT, only loaded libraries with the export are called and their answers are ignored.
    // An exception stops the remaining calls and is logged.
    loader.LoaderLog(std::string("IN procedure ") + step);
    try {
        for (THndlRec& record : records) {
            if (!record.LibHandle) continue;
            loader.LoaderLog(std::string("before calling ") + exportName + " :" + record.SysNode->Info.ShortName);
            if (FARPROC function = GetProcAddress(record.LibHandle.Get(), exportName))
                CallLibrary(record.SysNode->Info.Library, exportName, function);
        }
    } catch (...) {
        loader.LoaderLog(CurrentErrorLine(" : "));
    }
    loader.LoaderLog(std::string("OUT procedure ") + step);
}

}  // namespace

void TDllLoader::SUSPENDALL() { CallEveryLibrary(*this, Records, "SUSPENDALL", "UserSuspendThread"); }
void TDllLoader::RESUMEALL() { CallEveryLibrary(*this, Records, "RESUMEALL", "UserResumeThread"); }

// Each kept buffer is read back into the node of the record at the same index. The slots are
// aligned with Records as SETALL built them, and the bound on both sizes covers a SETALL that was
// cut short. A null slot, for a record with no library or no SetTreePointer, is skipped.
void TDllLoader::ApplyResults() {
    for (std::size_t k = 0; k < treeBuffers_.size() && k < Records.size(); ++k) {
        if (!treeBuffers_[k]) continue;
        try {
            ReadTreeBuffer(*Records[k].SysNode, std::span<const std::uint8_t>(*treeBuffers_[k]));
        } catch (...) {
            // One library's buffer does not stop the others.
        }
    }
}

}  // namespace kor
