// Extraction benchmark: makes its archives (one large mixed file, 20,000 small files in a
// tree, one large stored file), then times extracting each with setupcheck (the reader), with
// unzip, with bsdtar and with a minimal extractor (this program again: the central directory,
// raw inflate or a copy, the CRC, the file and its time, nothing else), best of several runs, and
// prints the reader's time against the faster of unzip and bsdtar and against the minimal one.
// With a Wine command it also times the Windows build of setupcheck.
// Usage: zip_bench WORKDIR SETUPCHECK [WINE SETUPCHECK.EXE]
//        zip_bench --minimal ARCHIVE OUTDIR     (the minimal extractor alone)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rounds per command in Time; each command's figure is the lowest of these five wall times.
constexpr int kRuns = 5;

// Deterministic data: text-like runs (compress well), noise (does not) and zeros.
class TGenerator {
public:
    // The seed is scrambled and 1 is added, so equal seeds give equal data; seed 42 always yields
    // the same archives.
    explicit TGenerator(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // One xorshift step with shifts 13, 7 and 17 on the 64-bit state; every value that Text, Noise
    // and Mixed draw comes from here.
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Appends exactly size bytes of words picked at random; the last word is cut short when fewer
    // bytes are left than it has.
    void Text(std::string& out, std::size_t size) {
        static const char* kWords[] = {"install ",  "archive ", "subsystem ", "the ",      "of ",       "directory ",
                                       "registry ", "value ",   "file ",      "library\n", "shortcut ", "path "};
        while (size > 0) {
            std::string_view word = kWords[Next() % 12];
            std::size_t n = std::min(size, word.size());
            out.append(word.data(), n);
            size -= n;
        }
    }
    // Appends size bytes, eight per drawn value, with the last value cut short; size 20 takes
    // three draws and appends 8, 8 and 4 bytes.
    void Noise(std::string& out, std::size_t size) {
        for (std::size_t i = 0; i < size; i += 8) {
            std::uint64_t v = Next();
            out.append(reinterpret_cast<const char*>(&v), std::min<std::size_t>(8, size - i));
        }
    }
    // Grows out until its total length, not just the appended part, reaches size. Each chunk is
    // 4,096 to 69,631 bytes and is cut to what is still missing. A quarter of the chunks are
    // noise, a quarter are zeros and half are text.
    void Mixed(std::string& out, std::size_t size) {
        while (out.size() < size) {
            std::size_t chunk = std::min<std::size_t>(size - out.size(), 4096 + Next() % 65536);
            switch (Next() % 4) {
            case 0: Noise(out, chunk); break;
            case 1: out.append(chunk, '\0'); break;
            default: Text(out, chunk);
            }
        }
    }

private:
    std::uint64_t state_;
};

// Truncates any existing file and throws if the stream failed at any point, so a full disk stops
// the benchmark.
void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs the command through the shell. A command killed by a signal gives -1, which Time reports as
// a failure like any nonzero exit code.
int Run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Best wall times of the commands (each extracts into out), in seconds: kRuns rounds, each
// running every command once, starting with the next one each round, so that a burst of load on
// the machine hits them alike.
std::vector<double> Time(const std::vector<std::string>& commands, const fs::path& out) {
    // Starts at 1e30 so that the first successful run always replaces it.
    std::vector<double> best(commands.size(), 1e30);
    for (int run = 0; run < kRuns; ++run) {
        for (std::size_t turn = 0; turn < commands.size(); ++turn) {
            // Rotates the starting command: with four commands, run 2 goes 2, 3, 0, 1.
            const std::size_t which = (turn + static_cast<std::size_t>(run)) % commands.size();
            // Each command gets a fresh, empty output folder, and the clearing is left out of the
            // timing.
            fs::remove_all(out);
            fs::create_directories(out);
            // Flushes earlier writes to disk first, so they are not charged to the next command's
            // time.
            Run("sync");
            auto start = std::chrono::steady_clock::now();
            int code = Run(commands[which]);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Any failed run throws and ends the whole benchmark, so a crashing extractor cannot
            // post a fast time.
            if (code != 0) throw std::runtime_error("failed (" + std::to_string(code) + "): " + commands[which]);
            best[which] = std::min(best[which], seconds);
        }
    }
    fs::remove_all(out);
    return best;
}

// --- The minimal extractor -------------------------------------------------------------------

std::uint32_t Le(const unsigned char* p, int bytes) {
    // Reads bytes as little-endian, the ZIP byte order: the bytes 0x50, 0x4B read with bytes = 2
    // give 0x4B50.
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void ReadAt(int fd, std::uint64_t offset, unsigned char* to, std::size_t size) {
    while (size > 0) {
        // pread may return fewer bytes than asked, so the loop continues. A return of 0 at end of
        // file also throws, because the archive ended early.
        ssize_t got = ::pread(fd, to, size, static_cast<off_t>(offset));
        if (got <= 0) throw std::runtime_error("minimal: short read");
        to += got, offset += static_cast<std::uint64_t>(got), size -= static_cast<std::size_t>(got);
    }
}

void WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put <= 0) throw std::runtime_error("minimal: write failed");
        data += put, size -= static_cast<std::size_t>(put);
    }
}

// Extracts every member of a ZIP file without ZIP64, spanning or encryption (what the bench's
// archives are) into out; throws on anything else or a CRC mismatch.
void ExtractMinimal(const std::string& archive, const fs::path& out) {
    int zip = ::open(archive.c_str(), O_RDONLY);
    if (zip < 0) throw std::runtime_error("minimal: cannot open " + archive);
    const std::uint64_t size = static_cast<std::uint64_t>(::lseek(zip, 0, SEEK_END));
    // The end record is 22 bytes, and a trailing comment can add up to 65,535 more, so the last
    // 65,557 bytes always hold it.
    std::vector<unsigned char> tail(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65557)));
    ReadAt(zip, size - tail.size(), tail.data(), tail.size());
    // Starts at the last spot where a whole 22-byte record fits and scans back one byte at a time
    // for its signature.
    std::size_t end = tail.size() - 22;
    while (Le(&tail[end], 4) != 0x06054B50)
        if (end-- == 0) throw std::runtime_error("minimal: no end of central directory");
    // Bytes 12 and 16 of the end record give the central directory's size and offset; the whole
    // directory is read in one call.
    std::vector<unsigned char> directory(Le(&tail[end + 12], 4));
    ReadAt(zip, Le(&tail[end + 16], 4), directory.data(), directory.size());

    constexpr std::size_t kBlock = 256 * 1024;
    std::vector<unsigned char> in(kBlock), inflated(kBlock);
    std::size_t at = 0;
    // Byte 10 of the end record holds the total entry count, which bounds the walk through the
    // directory.
    for (std::uint32_t n = Le(&tail[end + 10], 2); n > 0; --n) {
        const unsigned char* entry = &directory[at];
        // The fields are read from the central entry: method at 10, CRC at 16, compressed size at
        // 20 and name length at 28. The name itself starts at 46.
        const std::uint32_t method = Le(entry + 10, 2), crc = Le(entry + 16, 4), packed = Le(entry + 20, 4);
        const std::uint32_t nameLength = Le(entry + 28, 2);
        const std::string name(reinterpret_cast<const char*>(entry + 46), nameLength);
        // Moves to the next entry past the name, extra field and comment before this member is
        // handled, so the continue for folders keeps the walk aligned.
        at += 46 + nameLength + Le(entry + 30, 2) + Le(entry + 32, 2);
        const fs::path target = out / name;
        // A name ending in a slash is a folder entry; it only creates the folder.
        if (name.back() == '/') {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        unsigned char local[30];
        std::uint64_t offset = Le(entry + 42, 4);
        ReadAt(zip, offset, local, 30);
        // The local header has its own name and extra lengths, which can differ from the central
        // ones, so the data's start is taken from the local header.
        offset += 30 + Le(local + 26, 2) + Le(local + 28, 2);

        int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) throw std::runtime_error("minimal: cannot create " + target.string());
        z_stream stream{};
        // Method 8 is deflate; negative window bits select raw inflate, because ZIP members carry
        // no zlib header. Method 0 is copied as is.
        if (method == 8) inflateInit2(&stream, -MAX_WBITS);
        uLong check = crc32(0, nullptr, 0);
        for (std::uint32_t left = packed; left > 0;) {
            const std::size_t chunk = std::min<std::size_t>(left, kBlock);
            ReadAt(zip, offset, in.data(), chunk);
            offset += chunk, left -= static_cast<std::uint32_t>(chunk);
            if (method == 0) {
                check = crc32(check, in.data(), static_cast<uInt>(chunk));
                WriteAll(file, in.data(), chunk);
                continue;
            }
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(chunk);
            // A completely filled output block may mean more output is pending from the same
            // input, so inflating repeats until a call leaves room.
            do {
                stream.next_out = inflated.data();
                stream.avail_out = static_cast<uInt>(kBlock);
                const int result = inflate(&stream, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END) throw std::runtime_error("minimal: bad data in " + name);
                const std::size_t made = kBlock - stream.avail_out;
                check = crc32(check, inflated.data(), static_cast<uInt>(made));
                WriteAll(file, inflated.data(), made);
            } while (stream.avail_out == 0);
        }
        if (method == 8) inflateEnd(&stream);
        // Leaves the access time unchanged and sets every file's modification time to the same
        // fixed value.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1736602438, 0}};
        ::futimens(file, times);
        ::close(file);
        // The CRC is compared only after the file is written and closed, so a mismatch throws but
        // leaves the file on disk.
        if (check != crc) throw std::runtime_error("minimal: CRC mismatch in " + name);
    }
    ::close(zip);
}

struct TArchive {
    std::string Label;
    fs::path Path;
};

std::vector<TArchive> MakeArchives(const fs::path& work) {
    fs::path source = work / "src";
    std::vector<TArchive> archives;
    // Runs zip inside the source folder, so the stored names are relative to it; -q is quiet and
    // -r recursive.
    auto zip = [&](const std::string& label, const std::string& options, const std::string& what) {
        fs::path archive = work / (label + ".zip");
        fs::remove(archive);
        if (Run("cd " + Quote(source) + " && zip -q -r " + options + " " + Quote(archive) + " " + what) != 0)
            throw std::runtime_error("zip failed for " + label);
        archives.push_back({label, archive});
    };
    TGenerator random(42);

    fs::remove_all(source);
    fs::create_directories(source);
    std::string data;
    // Reserving 300 MiB up front keeps Mixed from reallocating while the buffer grows.
    data.reserve(300u << 20);
    random.Mixed(data, 300u << 20);
    WriteFile(source / "mixed.bin", data);
    zip("large-mixed-300MiB-deflated", "-6", "mixed.bin");
    // The same file goes into a second archive at level 0, stored with no compression.
    zip("large-300MiB-stored", "-0", "mixed.bin");
    // The large file and its buffer are dropped before the small files are made, so the "."
    // archive holds only the small-file tree.
    fs::remove(source / "mixed.bin");
    data.clear();
    data.shrink_to_fit();

    // Builds 100 folders, ten under each of dir0 to dir9, with 200 text files of 200 to 8,199
    // bytes in each: 20,000 files.
    for (int d = 0; d < 100; ++d) {
        fs::path dir = source / ("dir" + std::to_string(d / 10)) / ("sub" + std::to_string(d));
        fs::create_directories(dir);
        for (int f = 0; f < 200; ++f) {
            std::string small;
            random.Text(small, 200 + random.Next() % 8000);
            WriteFile(dir / ("file" + std::to_string(f) + ".txt"), small);
        }
    }
    zip("20000-small-files-deflated", "-6", ".");
    fs::remove_all(source);
    // Reorders the list from deflated, stored, small to deflated, small, stored.
    std::swap(archives[1], archives[2]);
    return archives;
}

}  // namespace

int main(int argc, char** argv) {
    // Only exactly these three arguments run the extractor alone; main uses this mode when it
    // reruns the program as a contender.
    if (argc == 4 && std::string(argv[1]) == "--minimal") {
        try {
            ExtractMinimal(argv[2], argv[3]);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "zip_bench: " << e.what() << "\n";
            return 1;
        }
    }
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: zip_bench WORKDIR SETUPCHECK [WINE SETUPCHECK.EXE]\n";
        return 2;
    }
    try {
        fs::path work = fs::absolute(argv[1]);
        fs::create_directories(work);
        std::string setupcheck = fs::absolute(argv[2]).string();
        // The running program's own path, so the minimal extractor runs as a separate process
        // through the shell, like the other three.
        const std::string minimal = fs::read_symlink("/proc/self/exe").string();
        fs::path out = work / "out";
        std::vector<TArchive> archives = MakeArchives(work);
        std::printf("%-30s %10s %10s %10s %14s %10s %15s\n", "archive", "reader s", "unzip s", "bsdtar s",
                    "reader/faster", "minimal s", "reader/minimal");
        for (const TArchive& a : archives) {
            const std::vector<double> t =
                Time({"'" + setupcheck + "' zip extract " + Quote(a.Path) + " " + Quote(out) + " >/dev/null",
                      "unzip -q -o " + Quote(a.Path) + " -d " + Quote(out),
                      "bsdtar -xf " + Quote(a.Path) + " -C " + Quote(out),
                      "'" + minimal + "' --minimal " + Quote(a.Path) + " " + Quote(out)},
                     out);
            // A reader/faster ratio above 1 means the reader was slower than the better of unzip
            // and bsdtar.
            std::printf("%-30s %10.3f %10.3f %10.3f %14.2f %10.3f %15.2f\n", a.Label.c_str(), t[0], t[1], t[2],
                        t[0] / std::min(t[1], t[2]), t[3], t[0] / t[3]);
            std::fflush(stdout);
        }
        // Only with the two extra arguments are the native and Wine builds timed, one against the
        // other on each archive.
        if (argc == 5) {
            std::string wine = argv[3], exe = argv[4];
            std::printf("\n%-30s %10s %10s %14s\n", "archive", "native s", "wine s", "wine/native");
            for (const TArchive& a : archives) {
                const std::vector<double> t =
                    Time({"'" + setupcheck + "' zip extract " + Quote(a.Path) + " " + Quote(out) + " >/dev/null",
                          "'" + wine + "' '" + exe + "' zip extract " + Quote(a.Path) + " " + Quote(out) +
                              " >/dev/null 2>&1"},
                         out);
                const double native = t[0], wined = t[1];
                std::printf("%-30s %10.3f %10.3f %14.2f\n", a.Label.c_str(), native, wined, wined / native);
                std::fflush(stdout);
            }
        }
        // Removes the archives; Time has already removed the output folder, and MakeArchives
        // removed the source.
        for (const TArchive& a : archives) fs::remove(a.Path);
    } catch (const std::exception& e) {
        std::cerr << "zip_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
