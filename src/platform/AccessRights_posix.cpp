// The POSIX side of protected access lists: the native build installs nothing that an
// elevated Windows process trusts, so no list is wanted and none is applied.
#include "platform/AccessRights.h"

namespace kor {

bool WantsProtectedAccess(const std::string&) { return false; }

bool ApplyProtectedAccess(const std::string&, TAccessTarget, std::string&) { return true; }

}  // namespace kor
