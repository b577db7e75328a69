// Message boxes owned by the application window.
#include "wizard/BoxReporter.h"

#include <windows.h>

#include <atomic>

#include "platform/AppWindow.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

TBoxReporter& Boxes() {
    static TBoxReporter boxes;
    return boxes;
}

std::atomic<TReporter*>& Current() {
    static std::atomic<TReporter*> current{nullptr};
    return current;
}

}  // namespace

int TBoxReporter::Report(const TMessageRequest& request) {
    return MessageBoxW(ApplicationWindow(), Utf8ToWide(request.Text).c_str(), Utf8ToWide(request.Caption).c_str(),
                       request.Flags);
}

TReporter& WindowReporter() {
    TReporter* current = Current().load();
    return current ? *current : Boxes();
}

TReporter* SetWindowReporter(TReporter* reporter) {
    TReporter* previous = Current().exchange(reporter);
    return previous;
}

}  // namespace kor
