// The system's cryptographic generator: RtlGenRandom under Windows (in ADVAPI32, a known
// library of the system, so nothing is looked for beside the program), getrandom natively.
#include "platform/RandomName.h"

#include <vector>

#include "platform/Errors.h"

#ifdef _WIN32
#include <windows.h>
#include <ntsecapi.h>
#else
#include <sys/random.h>
#include <cerrno>
#endif

namespace kor {

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
#ifdef _WIN32
    if (bytes > 0 && !RtlGenRandom(buffer.data(), static_cast<ULONG>(bytes)))
        throw EOSError("The system gives no random numbers: " + LastSystemErrorText());
#else
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n = getrandom(buffer.data() + done, bytes - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EOSError("The system gives no random numbers: " + LastSystemErrorText());
        done += static_cast<std::size_t>(n);
    }
#endif
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (unsigned char byte : buffer) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace kor
