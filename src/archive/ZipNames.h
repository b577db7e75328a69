// Member names: where a member may be written under the destination, and the UTF-8 name an
// extra field may carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kor {

// The directory part of a member without its root: a leading drive ("C:") and leading "\".
std::string StripRoot(const std::string& dirPart);
// The one spelling of a "\"-separated name among those Windows opens as the same file: "."
// components dropped and a run of "\" taken as one ("\.\DATA\\x" is "DATA\x"), a trailing
// "\" kept. The leading run of "\" (a rooted name, a share) stays as written. Recorded names
// are compared in this form, so two spellings of one file are never two files.
std::string CanonicalName(std::string_view name);
// False for a "\"-separated relative name that could land outside the directory it is put
// under or on a device, or that Windows would open under another name: a ".." component (also
// with extra dots or blanks), a component other than "." ending in a dot or a blank (which
// Windows drops: "x." is x), a ":" (a drive or a stream), a NUL byte, or a device name such
// as CON, LPT1 or COM¹ (with an extension too).
bool IsSafeRelativeName(const std::string& name);
// The UTF-8 name of the Info-ZIP Unicode path extra field (0x7075) among the extra field's
// blocks, when there is one of version 1 whose CRC matches the stored name; a stale one (the
// name was changed by a tool that knew nothing of the field) is ignored.
std::optional<std::string> UnicodePathFromExtra(std::string_view extra, std::string_view storedName);

}  // namespace kor
