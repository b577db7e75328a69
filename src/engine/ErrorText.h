// The class name and message of a caught error, as the engine's messages show them; portable,
// so the steps that report errors build natively too.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/Errors.h"

namespace kor {

// ("EFOpenError", "Cannot open ..."); "Exception" for a standard error, "Unknown" for the rest.
inline std::pair<std::string, std::string> ErrorClassAndMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        return {"Exception", e.what()};
    } catch (...) {
        return {"Unknown", "unknown error"};
    }
}

}  // namespace kor
