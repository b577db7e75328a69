// Names nobody can know before they are made: a folder or file created under a shared
// temporary folder, where another user could otherwise prepare the name in advance.
#pragma once

#include <cstddef>
#include <string>

namespace kor {

// Lower-case hexadecimal digits of `bytes` bytes from the system's cryptographic generator;
// throws EOSError when the system cannot give any (a predictable name is no way out).
std::string RandomHex(std::size_t bytes);

}  // namespace kor
