// Bilingual messages, the language setting and the reporter. Every message and question of
// the program goes to a reporter: the window layer shows it as a message box, the checker
// collects it, tests answer it from a script. The layers below the windows are handed the
// reporter by their caller and never show a box themselves.
//
// Texts are UTF-8: the program's own texts as written, names from files and the registry and
// system error texts converted when they are put into a message or an error (see Errors.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kor {

// 0 Russian, 1 English; set once at start-up from the description.
extern std::uint8_t CurrentLanguage;
// The text of CurrentLanguage: russian for 0, english otherwise.
inline const char* LanguageText(const char* russian, const char* english) {
    return CurrentLanguage == 0 ? russian : english;
}

// Standard message-box flags and answers the program uses (values as in the Windows API).
enum : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNo = 0x4,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconExclamation = 0x30,
    kMbSystemModal = 0x1000,
    kMbTaskModal = 0x2000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };
// The answer of a reporter that may not take the question's default (nobody is at the screen and
// the default would delete or overwrite what nobody asked for): it is neither Yes nor OK, so every
// asker takes the answer that changes nothing, and the installation thread ends its run as a
// cancel ends it.
enum : int { kIdStopRun = 100 };

// The questions an answer file can answer, by the names it gives them.
namespace question {
inline constexpr char kExistingDirectory[] = "ExistingDirectory";        // Yes / No
inline constexpr char kExistingProgramGroup[] = "ExistingProgramGroup";  // Yes / No
inline constexpr char kRemoveDependent[] = "RemoveDependent";            // Yes / No
inline constexpr char kSameNamedFile[] = "SameNamedFile";  // Continue / ContinueQuietly / Abort
inline constexpr char kAbortAfterLibraryFailure[] = "AbortAfterLibraryFailure";  // Yes / No
inline constexpr char kInsertDisk[] = "InsertDisk";                              // OK / Cancel
inline constexpr char kCancelInstallation[] = "CancelInstallation";              // Yes / No
}  // namespace question

// What a message box shows; texts are UTF-8. Question names a question an answer file can
// answer (one of the names above); a message or an unnamed question has none.
struct TMessageRequest {
    std::string Text;
    std::string Caption;
    unsigned Flags = 0;
    const char* Question = nullptr;
};

// Shows the program's messages and asks its questions. Report shows one request and returns
// the answer (a kId value) without logging; the two helpers log as every message of the
// program is logged, then report.
class TReporter {
public:
    virtual ~TReporter() = default;
    virtual int Report(const TMessageRequest& request) = 0;

    // Logs " " + English text, then reports the text of CurrentLanguage.
    int Bilingual(std::string_view russian, std::string_view english, std::string_view caption, unsigned flags,
                  const char* question = nullptr);
    // Logs " " + text, then reports it.
    int Plain(std::string_view text, std::string_view caption, unsigned flags, const char* question = nullptr);
};

}  // namespace kor
