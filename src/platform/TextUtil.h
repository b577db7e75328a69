// Text helpers every layer uses: names compared with the letters a-z folded, the trimming
// of control characters, and the strict integer reading of description values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kor {

inline char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The text with the letters a-z upper-cased and every other byte kept: texts equal without
// regard to the case of a-z have equal results, so it also serves as a look-up key.
std::string UpperAscii(std::string_view text);
// The text with the letters A-Z lower-cased and every other byte kept.
std::string LowerAscii(std::string_view text);
// Equality with the letters a-z compared without regard to case, all other bytes exactly.
bool SameNameAsciiCase(std::string_view a, std::string_view b);
// Wildcard match of a name against a mask ("*" any run, "?" one character), bytes compared
// exactly; "*.*" matches every name, as it does for the system's own file masks.
bool MatchesMask(const std::string& name, const std::string& mask);
// Trims bytes 0..32 at both ends.
std::string_view TrimControl(std::string_view text);
// Reads a decimal 32-bit integer: leading blanks and a sign allowed, nothing after the digits.
// Throws EConvertError otherwise.
std::int32_t StrToInt(std::string_view text);

}  // namespace kor
