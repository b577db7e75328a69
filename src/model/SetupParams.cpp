// Reading the description's "Params" section.
#include "model/SetupParams.h"

#include "platform/Errors.h"
#include "model/ChoiceRules.h"
#include "platform/TextUtil.h"

namespace kor {

// The keys ReadSetupParams looks up below; a key read there belongs here too, with the array's
// size raised.
const char* const kSetupParamKeys[10] = {"System name", "System path",  "Program Group", "Company URL", "Company Name",
                                         "Logo file",   "Install type", "OnlyNewDir",    "SetupType",   "Version"};

TSetupParams ReadSetupParams(const TIDFTextFile& description) {
    TSetupParams result;
    const TIDFSection* params = description.SectionByName("Params");
    if (!params) return result;
    auto raw = [&](std::string_view key) -> std::optional<std::string> {
        if (const TIDFParam* param = params->ParamByName(key)) return param->AsString();
        return std::nullopt;
    };
    auto trimmed = [&](std::string_view key) -> std::optional<std::string> {
        if (auto value = raw(key)) return WithoutTrailingBackslash(*value);
        return std::nullopt;
    };
    result.SystemName = raw("System name");
    result.SystemPath = trimmed("System path");
    result.ProgramGroup = trimmed("Program Group");
    result.CompanyUrl = trimmed("Company URL");
    result.CompanyName = trimmed("Company Name");
    result.LogoFile = raw("Logo file");
    // A Version that trims to nothing stays unset.
    if (auto version = raw("Version"); version && !TrimControl(*version).empty())
        result.Version = std::string(TrimControl(*version));
    // Any value but "0", an empty one included, keeps the system registered; without the key it
    // stays true.
    if (auto type = trimmed("Install type")) result.Registered = TrimControl(*type) != "0";
    if (auto only = trimmed("OnlyNewDir")) result.OnlyNewDir = TrimControl(*only) == "1";
    // Needs Registered set first: with "Install type" 0, a SetupType of 1 is ignored.
    if (auto type = trimmed("SetupType"); type && result.Registered) {
        try {
            result.SetupType = StrToInt(TrimControl(*type));
        } catch (const EConvertError&) {
            // A value that is not a number is no setting.
        }
    }
    return result;
}

}  // namespace kor
