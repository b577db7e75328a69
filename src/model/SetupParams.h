// The description's "Params" section, read in one place: start-up, the wizard and
// `setupcheck plan` take the system's name, directory, group, maker's texts and installation
// settings from here, so they cannot read them differently.
#pragma once

#include <optional>
#include <string>

#include "model/InstIDF.h"

namespace kor {

struct TSetupParams {
    std::optional<std::string> SystemName;    // "System name", as written
    std::optional<std::string> SystemPath;    // "System path", without a trailing backslash
    std::optional<std::string> ProgramGroup;  // "Program Group", without a trailing backslash
    std::optional<std::string> CompanyUrl;    // "Company URL", without a trailing backslash
    std::optional<std::string> CompanyName;   // "Company Name", without a trailing backslash
    std::optional<std::string> LogoFile;      // "Logo file", beside setup.exe
    // "Version", trimmed: the product's version shown in the list of installed programs.
    std::optional<std::string> Version;
    // "Install type" other than 0: the system is registered (registry, PATH, uninstaller).
    bool Registered = true;
    bool OnlyNewDir = false;  // "OnlyNewDir" 1: only a directory that does not exist yet
    // "SetupType" where it is a number and the system is registered.
    std::optional<int> SetupType;
};

// Every key of the section that the installer reads (lint reports any other).
extern const char* const kSetupParamKeys[10];

// Reads the section; a description without it gives the defaults. All texts are in the
// description's ANSI code page.
TSetupParams ReadSetupParams(const TIDFTextFile& description);

}  // namespace kor
