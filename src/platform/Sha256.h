// SHA-256 of bytes and of files: what a first installation records of the files it was installed
// from, so a later run can tell the same file from one put in its place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kor {

class TSha256 {
public:
    TSha256();
    void Update(const void* data, std::size_t size);
    // The digest of everything given; the object is spent afterwards.
    std::array<std::uint8_t, 32> Final();
    // The same as 64 lower-case hexadecimal digits.
    std::string FinalHex();

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
// The file's digest so; nothing when it cannot be opened or read to its end.
std::optional<std::string> FileSha256Hex(const std::string& path);

}  // namespace kor
