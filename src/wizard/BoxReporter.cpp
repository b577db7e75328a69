// Message boxes owned by the application window.
#include "wizard/BoxReporter.h"

#include <windows.h>

#include "platform/AppWindow.h"
#include "platform/TextConv.h"

namespace kor {

int TBoxReporter::Report(const TMessageRequest& request) {
    return MessageBoxW(ApplicationWindow(), Utf8ToWide(request.Text).c_str(), Utf8ToWide(request.Caption).c_str(),
                       request.Flags);
}

}  // namespace kor
