// setupcheck: runs a registered command (see Commands.h) on a description or an archive.
#include <iostream>
#include <map>

#include "Commands.h"
#ifdef _WIN32
#include "platform/SystemLibraries.h"
#endif

namespace kor::check {
namespace {

struct TEntry {
    std::string Usage;
    TCommand Command;
};

// A function-local static, so registrations made by static objects in other translation units find
// the map already constructed, whatever their initialization order.
std::map<std::string, TEntry>& Registry() {
    static std::map<std::string, TEntry> registry;
    return registry;
}

}  // namespace

TCommandRegistration::TCommandRegistration(std::string word, std::string usage, TCommand command) {
    // A later registration with the same word replaces the earlier entry.
    Registry()[std::move(word)] = TEntry{std::move(usage), std::move(command)};
}

}  // namespace kor::check

int main(int argc, char** argv) {
#ifdef _WIN32
    kor::LimitLibrarySearchToSystem();
#endif
    using namespace kor::check;
    return RunGuarded(
        [&] {
            // Without a known command word, this prints every usage line in word order (the map is
            // sorted) and returns 2.
            if (argc >= 2) {
                auto it = Registry().find(argv[1]);
                if (it != Registry().end()) {
                    // The command sees only the arguments after its word.
                    std::vector<std::string> args(argv + 2, argv + argc);
                    return it->second.Command(args, std::cout);
                }
            }
            std::cerr << "usage:\n";
            for (const auto& [word, entry] : Registry()) std::cerr << "  setupcheck " << entry.Usage << "\n";
            return 2;
        },
        std::cerr);
}
