// Which run of the subsystem libraries is meant: setting up the install tree or removing the
// remove tree. The engine chooses it and the loader hands it to every library (SetIUGRegim), so
// the values are the bytes the libraries' protocol fixes.
#pragma once

#include <cstdint>

namespace kor {

enum class TLibraryMode : std::uint8_t { Install = 1, Removal = 2 };

}  // namespace kor
