// What the portable half of the file layer asks of the system's half.
#pragma once

#include <string>

namespace kor::detail {

// Puts the complete file `from` in the place of `to` (which may exist), keeping to's
// read-only, hidden and system attributes; throws EInOutError with the reason, leaving `to`
// as it was.
void MoveOver(const std::string& from, const std::string& to);

// Deletes the name itself (a link, not what it points to) and changes nothing else: no
// attribute of a file another name shares is touched. False where nothing was deleted.
bool DeleteNameOnly(const std::string& path);

}  // namespace kor::detail
