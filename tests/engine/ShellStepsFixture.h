// The common ground of the registry, PATH, shortcut and uninstaller step tests: a step
// context built by the test, a scratch registry and folder, a log in the scratch folder
// written without time stamps, and scripted message boxes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScratchRegistry.h"
#include "TestSupport.h"
#include "engine/StepContext.h"
#include "model/RunValues.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"

namespace kor::test {

class ShellStepsTest : public testing::Test {
protected:
    ShellStepsTest() : context_(choices_, messages_) {}
    void SetUp() override {
        AppLog = std::make_unique<TLogFile>();
        AppLog->SetFileName(dir_ / "korinst.log");
        AppLog->WriteHeader = false;
        AppLog->FormatString = false;
    }
    void TearDown() override {
        AppLog.reset();
        ResetRunValues();
        CurrentLanguage = 0;
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::string text = FileExists(dir_ / "korinst.log") ? ReadFile(dir_ / "korinst.log") : "";
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }

    // Adds a subsystem node below parent with the given marks.
    static TSysNode* AddNode(TCustomSysNode& parent, const std::string& shortName, bool marked, bool savedMark = true) {
        auto node = std::make_unique<TSysNode>();
        node->Info.ShortName = shortName;
        node->Info.Marked = marked;
        node->Info.SavedMark = savedMark;
        return parent.AddChild(std::move(node));
    }

    TScratchRegistry registry_;
    TScratchDir dir_;
    TScriptedMessages messages_;
    TInstallChoices choices_;
    TStepContext context_;
};

}  // namespace kor::test
