// The window layer's reporter: every message and question as a message box owned by the
// application window. Start-up makes one and hands it to the windows and the installation
// thread; tests hand them a script instead.
#pragma once

#include "platform/Messages.h"

namespace kor {

class TBoxReporter : public TReporter {
public:
    int Report(const TMessageRequest& request) override;
};

}  // namespace kor
