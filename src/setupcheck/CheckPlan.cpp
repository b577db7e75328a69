// setupcheck plan DIR [OPTIONS]: what a first installation of the description in DIR would do
// (see InstallPlan.h), as text or as tab-separated records. Scripts read the records: keep
// their kinds and fields stable.
#include <iostream>
#include <optional>
#include <sstream>

#include "Commands.h"
#include "InstallPlan.h"
#ifdef _WIN32
#include "platform/Registry.h"
#include "shell/SystemKey.h"
#endif

namespace kor::check {
namespace {

constexpr char kUsage[] =
    "plan DIR [--loadinf=FILE] [--select=NAMES] [--unselect=NAMES] [--dir=PATH] [--group=NAME]\n"
    "      [--format=text|tsv]\n"
    "      what installing the description in DIR would do, without doing it; NAMES are\n"
    "      subsystem numbers, section names or short names separated by \",\"; FILE is an\n"
    "      answer file of setup.exe /LOADINF, the other options standing for its switches";

void AppendNames(const std::string& list, std::vector<std::string>& names) {
    std::istringstream words(list);
    for (std::string word; std::getline(words, word, ',');)
        if (!word.empty()) names.push_back(word);
}

// An empty value leaves the answer file's choice, the description's or the default.
void SetUnlessEmpty(std::optional<std::string>& answer, const std::string& value) {
    if (!value.empty()) answer = value;
}

// The installation directory the system's registry key records; none without a registry.
std::string RegisteredInstallDir() {
#ifdef _WIN32
    TRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSystemKey)) return key.ReadString(kPathValue).value_or("");
#endif
    return {};
}

int PlanCommand(const std::vector<std::string>& args, std::ostream& out) {
    TPlanRequest request;
    // --select, --dir and --group say what /COMPONENTS, /DIR and /GROUP would.
    TRunAnswers switches;
    std::vector<std::string> select;
    std::string answerFile;
    bool tsv = false;
    bool usable = !args.empty() && !args[0].starts_with("--");
    for (std::size_t i = 1; usable && i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t equals = arg.find('=');
        const std::string option = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        if (equals == std::string::npos)
            usable = false;
        else if (option == "--select")
            AppendNames(value, select);
        else if (option == "--unselect")
            AppendNames(value, request.Unselect);
        else if (option == "--dir")
            SetUnlessEmpty(switches.Directory, value);
        else if (option == "--group")
            SetUnlessEmpty(switches.ProgramGroup, value);
        else if (option == "--loadinf" && !value.empty())
            answerFile = value;
        else if (option == "--format" && (value == "text" || value == "tsv"))
            tsv = value == "tsv";
        else
            usable = false;
    }
    if (!usable) {
        std::cerr << "usage: setupcheck " << kUsage << "\n";
        return 2;
    }
    request.DescriptionDir = args[0];
    request.RegisteredInstallDir = RegisteredInstallDir();
    if (!select.empty()) switches.Components = select;
    TInstallPlan plan;
    try {
        TakeRunAnswers(answerFile, switches, request);
        plan = BuildInstallPlan(request);
    } catch (const EPlanError& error) {
        out << "error: " << error.what() << "\n";
        return 1;
    }
    tsv ? WritePlanTsv(plan, out) : WritePlanText(plan, out);
    return 0;
}

const TCommandRegistration kPlan("plan", kUsage, PlanCommand);

}  // namespace
}  // namespace kor::check
