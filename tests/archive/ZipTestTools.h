// Archives for the reader's tests: a builder that writes ZIP files member by member (with
// knobs for damaged and hostile layouts), encoders that produce valid shrunk, reduced and
// imploded streams, and a way to run the zip tool, also from the Windows build under Wine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kor::test {

std::uint32_t Crc32Of(const std::string& data);
// The CRC and a raw deflate stream of size copies of one byte, without holding them: the
// stream repeats one independently decodable block, so a member of gigabytes costs a few
// megabytes.
std::uint32_t Crc32OfRepeated(char byte, std::uint64_t size);
std::string DeflateRepeated(char byte, std::uint64_t size);
std::string Deflate(const std::string& data);
std::string Shrink(const std::string& data);
std::string Reduce(const std::string& data, int factor);
std::string Implode(const std::string& data, std::uint16_t flags);
// Data that exercises the decoders: text with repeats, zero runs, DLE bytes and noise.
std::string MixedData(std::size_t size, unsigned seed);

struct TMemberSpec {
    std::string Name;          // stored bytes, "/" separated
    std::string Data;          // uncompressed contents
    std::uint16_t Method = 0;  // 0 stored, 8 deflated; others need Compressed
    std::string Compressed;    // used when not empty (or when Method is not 0 or 8)
    bool UseCompressed = false;
    std::uint16_t Flags = 0;
    std::uint32_t DosDateTime = 0x5A2B6C3D;  // 2025-01-11 13:33:58
    std::uint32_t Attributes = 0x20;
    bool OverrideCrc = false;
    std::uint32_t Crc = 0;
    bool OverrideSize = false;
    std::uint64_t UncompressedSize = 0;
    // ZIP64: sizes (and in the central record the offset) as all ones, the values in the
    // ZIP64 extra field; Zip64ExtraCut bytes are cut from the central one to damage it.
    bool Zip64 = false;
    std::size_t Zip64ExtraCut = 0;
    std::string Extra;          // further extra field blocks, in both records
    std::uint64_t ZeroRun = 0;  // stored data of this many zero bytes (BuildZipFile only)
};

// A stored member.
TMemberSpec Stored(std::string name, std::string data);

struct TBuildOptions {
    std::string Prefix;           // bytes before the archive (offsets not adjusted)
    bool ReverseCentral = false;  // central records in reverse order
    std::int64_t CentralOffsetDelta = 0;
    int DuplicateCentral = -1;  // index of a central record written twice
    std::string Comment;
    std::uint16_t ThisDisk = 0, CentralStartDisk = 0;
    int EndEntries = -1;  // the end record's counts (-1: the real count)
    // A ZIP64 end record and locator, the end record's counts, size and offset all ones.
    bool Zip64End = false;
    std::int64_t LocatorOffsetDelta = 0;
    std::uint64_t Zip64Entries = 0;  // the ZIP64 record's counts (0: the real count)
    std::uint32_t Zip64Disk = 0;     // the ZIP64 record's disk numbers, when not 0 (end record: 0xFFFF)
};

std::string BuildZip(const std::vector<TMemberSpec>& members, const TBuildOptions& options = {});
// The same written to a file, where zero runs become holes (a sparse file where the file
// system allows): archives beyond 4 GiB without writing gigabytes.
void BuildZipFile(const std::string& path, const std::vector<TMemberSpec>& members, const TBuildOptions& options = {});

// The directory's path as a Unix program sees it.
std::string UnixPath(const std::string& path);
// Runs a POSIX shell script (natively, or as a Unix process under Wine); its exit code.
int RunShell(const std::string& script, const std::string& scratchDir);
// Makes a directory link at link pointing to target (a directory in a scratch directory); false
// where the system cannot. Under Wine it is a link made on the Unix side, which Wine shows as a
// directory reparse point and cannot remove (CreateSymbolicLink answers TRUE and makes nothing,
// std::filesystem's links are not implemented): RemoveDirectoryLink removes it from there.
bool MakeDirectoryLink(const std::string& link, const std::string& target);
void RemoveDirectoryLink(const std::string& link, const std::string& scratchDir);

}  // namespace kor::test
