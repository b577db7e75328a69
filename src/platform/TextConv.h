// Text conversion at the edges. Inside the program, texts from files and the registry are
// bytes in the ANSI code page and are kept unchanged; the program's own message texts are
// UTF-8. Conversion happens only where text is shown (wide APIs) or where a file name is
// put into a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kor {

// ANSI-code-page bytes to UTF-8 (identity on the native build, where names are UTF-8).
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 to ANSI-code-page bytes; characters the code page lacks become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
// OEM-code-page bytes (names in ZIP archives) to ANSI-code-page bytes (identity natively).
std::string ConvertOemToAnsi(std::string_view oem);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// UTF-8 to ANSI-code-page bytes when every character has its own byte form there: nothing
// (no '?', no look-alike "best fit" character) for invalid UTF-8 or a character the code page
// lacks. Natively, where names are UTF-8, valid text comes back unchanged.
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8);
#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
#endif

}  // namespace kor
