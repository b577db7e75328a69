// Text of the last system error.
#include "platform/Errors.h"

#include "platform/TextConv.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace kor {

std::string LastSystemErrorText() {
#ifdef _WIN32
    // Read before anything else runs, since later calls may change the thread's last error.
    DWORD code = GetLastError();
    // Wide, then UTF-8: error messages hold UTF-8 whatever the system's ANSI code page.
    wchar_t buffer[512] = {};
    // n is the number of wide characters written, 0 when the system has no text for the code; the
    // buffer holds at most 512.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer / sizeof buffer[0], nullptr);
    std::string text = WideToUtf8(std::wstring_view(buffer, n));
    // System texts end in a period and a line break, e.g. "Access is denied.\r\n" becomes "Access
    // is denied", so callers can put further text after it.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "System error " + std::to_string(code);
    return text;
#else
    return std::strerror(errno);
#endif
}

// Rethrowing finds the dynamic type; Exception must be caught before std::exception, from which it
// derives.
std::pair<std::string, std::string> ErrorClassAndMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        return {"Exception", e.what()};
    } catch (...) {
        return {"Unknown", "unknown error"};
    }
}

}  // namespace kor
