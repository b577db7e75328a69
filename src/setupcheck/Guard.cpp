// The checker's last line of defence against errors no command handles.
#include <exception>
#include <ostream>

#include "Commands.h"
#include "platform/Errors.h"

namespace kor::check {

int RunGuarded(const std::function<int()>& body, std::ostream& err) {
    try {
        return body();
    } catch (const Exception& error) {
        err << "setupcheck: unexpected error " << error.ClassName() << ": " << error.what() << '\n';
    } catch (const std::exception& error) {
        err << "setupcheck: unexpected error: " << error.what() << '\n';
    } catch (...) {
        err << "setupcheck: unexpected error\n";
    }
    err.flush();
    return 2;
}

}  // namespace kor::check
