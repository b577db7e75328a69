// Stand-ins for the steps this build does not have yet. Each says so in the log and in an
// error box and fails, so a mode procedure stops at that step instead of passing over it and
// reporting success. Each stand-in goes as the real step arrives.
#include <string>

#include "engine/Steps.h"
#include "platform/Messages.h"

namespace kor {
namespace {

void NotAvailable(const std::string& name) {
    ShowBilingualMessage("Шаг " + name + " недоступен в этой сборке",
                         name + ": this step is not available in this build", MessageCaption,
                         kMbTaskModal | kMbIconError);
}

}  // namespace

bool UNINSTALL(TStepContext&) { return NotAvailable("UNINSTALL"), false; }
bool DELCOMP(TStepContext&) { return NotAvailable("DELCOMP"), false; }
bool DELNOTSETSYSTEMS(TStepContext&) { return NotAvailable("DELNOTSETSYSTEMS"), false; }

}  // namespace kor
