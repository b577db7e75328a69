// A scripted reporter that is the windows' reporter for its lifetime, so start-up's messages
// are answered and recorded as the engine's are (Win32 only).
#pragma once

#include <vector>

#include "TestSupport.h"
#include "wizard/BoxReporter.h"

namespace kor::test {

class TWindowScript : public TScriptedMessages {
public:
    explicit TWindowScript(std::vector<int> answers = {})
        : TScriptedMessages(std::move(answers)), previous_(SetWindowReporter(this)) {}
    ~TWindowScript() override { SetWindowReporter(previous_); }
    TWindowScript(const TWindowScript&) = delete;
    TWindowScript& operator=(const TWindowScript&) = delete;

private:
    TReporter* previous_;
};

}  // namespace kor::test
