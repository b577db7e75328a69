// The checks before files are extracted: SEARCHFILES warns about files of the same name as the
// subsystems' check files on the program search path; FINDREQFILES makes sure the files the new
// subsystems require are in the directory the system is installed from, lets the user point to
// another one, and makes it the current directory so the archives are found there.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/Steps.h"
#include "model/RunValues.h"
#include "model/WorkTrees.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

// Answers of the same-named-file warning.
constexpr int kContinue = 6;         // go on with the next check file
constexpr int kContinueQuietly = 1;  // stop searching, go on with the installation
constexpr int kAbort = 2;            // stop searching, abort the installation

std::string FoundOnSearchPath(const std::string& name) {
    char buffer[261] = {};
    char* filePart = nullptr;
    DWORD n = SearchPathA(nullptr, name.c_str(), nullptr, sizeof buffer, buffer, &filePart);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// The system's own short date and long time texts of a file time, UTF-8.
std::string DateText(const SYSTEMTIME& time) {
    wchar_t text[128] = {};
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 128))
        throw EConvertError("Cannot format a date: " + LastSystemErrorText());
    return WideToUtf8(text);
}

std::string TimeText(const SYSTEMTIME& time) {
    wchar_t text[128] = {};
    if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, 128))
        throw EConvertError("Cannot format a time: " + LastSystemErrorText());
    return WideToUtf8(text);
}

// The warning's text for a found file, or nothing when its directory entry cannot be read.
bool WarningText(const std::string& path, std::string& message) {
    WIN32_FIND_DATAA entry;
    TFindHandle search(FindFirstFileA(path.c_str(), &entry));
    if (!search) return false;
    FILETIME local;
    SYSTEMTIME time;
    if (!FileTimeToLocalFileTime(&entry.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &time))
        throw EConvertError("Cannot convert the time of " + AnsiToUtf8(path));
    const std::string date = DateText(time), clock = TimeText(time);
    const std::string size =
        std::to_string((static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
    Log("founded file " + path);
    const std::string name = AnsiToUtf8(path);
    if (CurrentLanguage == 0) {
        message = "Найден файл " + name + "\r\nДата: " + date + "  время: " + clock + "  размер: " + size +
                  " байт\r\nНаличие одноименных компонент в пути может привести к " +
                  "неправильному функционированию устанавливаемых подсистем";
    } else {
        message = "The file is retreived " + name + "\r\nDate: " + date + "  Time: " + clock + "  Size: " + size +
                  " bytes\r\nPresence of same components in path can result in incorrect " +
                  "operation of installed subsystems";
    }
    return true;
}

bool FileFound(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool SEARCHFILES(TStepContext& context) {
    Log(" IN procedure SEARCHFILES");
    bool result = true;
    std::vector<std::string> checkFiles;
    CollectCheckFiles(context.Choices.InstallTree, checkFiles);
    const int n = static_cast<int>(checkFiles.size());
    for (int i = 0; i < n; ++i) {
        if (!context.Progress.SetPosition(100 / (n - i) - 1)) return true;
        const std::string found = FoundOnSearchPath(checkFiles[static_cast<std::size_t>(i)]);
        if (found.empty()) continue;
        int answer = kContinue;
        try {
            std::string message;
            if (WarningText(found, message)) {
                if (!context.ShowSearchForm) throw EInOutError("The same-named file warning cannot be shown");
                answer = context.ShowSearchForm(message);
            }
        } catch (const Exception&) {
            context.Reporter.Bilingual("Ошибка конвертирования", "error of converting", "",
                                       kMbTaskModal | kMbIconError);
            answer = kContinue;
        }
        if (answer == kContinueQuietly) {
            Log(" finish search files and continue install");
            break;
        }
        if (answer == kAbort) {
            Log(" finish search files and abort install");
            result = false;
            break;
        }
    }
    Log(" OUT procedure SEARCHFILES");
    return result;
}

bool FINDREQFILES(TStepContext& context) {
    Log(" IN function FINDREQFILES");
    std::vector<std::string> required;
    CollectReqFiles(context.Choices.InstallTree, required);
    for (std::size_t i = 0; i < required.size();) {
        const std::string path = DestDirSetting + "\\" + required[i];
        if (FileFound(path)) {
            ++i;
            continue;
        }
        Log(" file " + path + " not found");
        std::string chosen = DestDirSetting;
        if (!context.SelectDirectory || !context.SelectDirectory(chosen)) return false;
        DestDirSetting = chosen;
        Log(" destination directory is " + DestDirSetting);
        i = 0;  // every required file again, in the new directory
    }
    if (DirectoryExists(DestDirSetting) && !SetCurrentDirectoryA(DestDirSetting.c_str()))
        throw EOSError("Cannot change to the directory \"" + AnsiToUtf8(DestDirSetting) +
                       "\": " + LastSystemErrorText());
    Log(" OUT function FINDREQFILES");
    return true;
}

}  // namespace kor
