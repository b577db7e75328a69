// What the engine's tests share: a scratch directory that is the current directory (archive
// names are relative to it), a log there, scripted message boxes, the wizard's choices with
// subsystems to install, and a step context with the installer's archive reader.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "archive/InstZip.h"
#include "engine/InstallChoices.h"
#include "engine/StepContext.h"
#include "model/SysTree.h"

namespace kor::test {

class TEngineFixture {
public:
    TEngineFixture();
    ~TEngineFixture();

    // A top-level subsystem to install (unmarked), or one below parent.
    TSysNode& AddSubsystem(int number, const std::string& shortName, const std::string& archive,
                           TCustomSysNode* parent = nullptr);
    // The log's lines so far, without time stamps.
    std::vector<std::string> LogLines() const;
    // Lines of the log that start with prefix.
    std::vector<std::string> LogLinesStarting(const std::string& prefix) const;
    // A path inside the scratch directory in the system's form.
    std::string operator/(const std::string& name) const { return dir_ / name; }

    TScratchDir dir_;
    TScriptedMessages Messages;
    TInstallChoices Choices;
    TRunSettings Settings;  // a run's settings as start-up leaves them
    std::unique_ptr<TStepContext> Context;
    std::unique_ptr<TSetupUnZip> Unzipper;
    std::string InstallDir;  // dir_/inst

private:
    std::filesystem::path previousDir_;
};

}  // namespace kor::test
