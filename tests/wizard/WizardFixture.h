// The wizard under test: a scratch working directory with a description, a licence and
// archives, a scratch registry, a log in a scratch file, scripted message-box answers, and
// the real wizard window driven with the messages a user's clicks produce.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ScratchRegistry.h"
#include "TestSupport.h"
#include "platform/AppWindow.h"
#include "platform/Window.h"
#include "wizard/BackGrnd.h"
#include "wizard/InstDlg.h"

namespace kor::test {

// The description the wizard tests use: Core (1); Viewer (2) with Samples (3) and Docs (5, no
// archive) below it; Tools (4), depending on Core. English when english.
std::string WizardDescription(bool english, const std::vector<std::string>& extraParams = {});

class TWizardTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the description and creates the wizard (shown, as the start timer would).
    void CreateWizard(const std::string& description);
    TfmInstDlg& Wizard() { return *wizard_; }
    HWND Item(int id) { return GetDlgItem(wizard_->Handle(), id); }
    void Click(int id);
    // Clicks Next and returns the page the wizard is on then.
    int Next();
    int Back();
    void SetText(int id, const std::string& utf8);
    std::string Text(int id);
    std::string Caption();
    bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }
    // Marks the system as installed in the scratch registry, with the given subsystems.
    void RecordInstalled(const std::vector<std::string>& names);
    // The texts of the log's lines, without their time stamps.
    std::vector<std::string> LogLines();
    bool Logged(const std::string& line);
    // Dispatches messages until the wizard has closed (false after 10 s).
    bool PumpUntilClosed();
    // The texts of the message boxes shown so far.
    std::vector<std::string> Shown();
    void Answer(std::vector<int> answers);

    TScratchDir dir_;
    TScratchRegistry registry_;
    std::string savedDir_;
    std::unique_ptr<TApplicationWindow> app_;
    std::unique_ptr<TScriptedMessages> messages_;  // the windows' reporter
    TApplicationErrorHandler previousHandler_;
    TWizardServices services_;
    std::int64_t freeSpaceK_ = 1000000;
    std::vector<std::string> urlsOpened_;
    std::unique_ptr<TfmInstDlg> wizard_;
};

}  // namespace kor::test
