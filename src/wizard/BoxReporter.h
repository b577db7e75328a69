// The window layer's reporter: every message and question as a message box owned by the
// application window. The windows report through WindowReporter, which tests replace with a
// script; the installation thread and start-up are handed a reporter by whoever starts them.
#pragma once

#include "platform/Messages.h"

namespace kor {

class TBoxReporter : public TReporter {
public:
    int Report(const TMessageRequest& request) override;
};

// The reporter of the windows (the wizard, its dialogs, the backdrop): a TBoxReporter unless
// SetWindowReporter put another in place.
TReporter& WindowReporter();
// Puts reporter in place for the windows and returns the previous one (null: the boxes).
TReporter* SetWindowReporter(TReporter* reporter);

}  // namespace kor
