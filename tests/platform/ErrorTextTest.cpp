// The text of errors is UTF-8: a file name from the system (ANSI bytes) and the system's own
// error text, in the language the system speaks, arrive intact in the "class : message" box
// and, in the ANSI code page, in the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/TextConv.h"
#include "platform/Window.h"

namespace kor {
namespace {

std::string SystemText(DWORD code) {
    wchar_t buffer[512] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512,
                             nullptr);
    std::wstring text(buffer, n);
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return WideToUtf8(text);
}

bool HasCyrillic(const std::string& utf8) {
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
        if (utf8[i] == '\xD0' || utf8[i] == '\xD1') return true;
    return false;
}

TEST(ErrorText, NamesAndSystemTextsShowAndLogIntact) {
    const char* expectedAcp = std::getenv("KOR_EXPECT_ACP");
    if (expectedAcp) {
        ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expectedAcp)));
    }
    const bool russian = GetACP() == 1251;
    const std::string utf8Name = russian ? "Документы\\отчёт.txt" : "Dossiers\\été.txt";
    test::TScratchDir dir;
    const std::string path = dir / Utf8ToAnsi(utf8Name);
    ASSERT_EQ(AnsiToUtf8(path), AnsiToUtf8(dir.Path()) + "\\" + utf8Name) << "code page " << GetACP();

    AppLog = std::make_unique<TLogFile>();
    AppLog->WriteHeader = false;
    AppLog->FormatString = false;
    AppLog->SetFileName(dir / "korinst.log");
    std::string shown;  // what the window layer's handler shows
    try {
        TFile::OpenOrThrow(path, TOpenMode::Read);  // its folder does not exist
        FAIL() << "opened a file in a missing folder";
    } catch (...) {
        auto [className, message] = ErrorClassAndMessage(std::current_exception());
        shown = className + " : " + message;
        HandleApplicationError(std::current_exception());
    }
    AppLog.reset();

    const std::string systemText = SystemText(ERROR_PATH_NOT_FOUND);
    if (russian) {
        // Wine answers in the language of its locale: a Russian text proves the conversion.
        EXPECT_TRUE(HasCyrillic(systemText)) << systemText;
    }
    const std::string expected =
        "EFOpenError : Cannot open file \"" + AnsiToUtf8(dir.Path()) + "\\" + utf8Name + "\". " + systemText;
    EXPECT_EQ(shown, expected);
    const std::string logged = test::ReadFile(dir / "korinst.log");
    EXPECT_EQ(logged, " AppExcept    " + Utf8ToAnsi(expected) + "\r\n");
    EXPECT_EQ(AnsiToUtf8(logged), " AppExcept    " + expected + "\r\n");  // nothing became '?'
}

}  // namespace
}  // namespace kor
