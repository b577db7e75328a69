// Extraction step benchmark: the installer's whole extraction step (reader, handlers, progress
// reports, log, uninstall file) against the bare reader on the same archive in the same run,
// and both against a floor: a loop that only creates the same files in the same folders with
// the calls every extracted file needs (create, write, set the time, close, set attributes).
// Builds for Linux and for Windows, so the same figures can be taken under Wine.
// Usage: extract_bench WORKDIR [FILES [FOLDERS [ROUNDS]]]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "archive/InstZip.h"
#include "engine/StepContext.h"
#include "engine/Steps.h"
#include "model/RunValues.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A benchmark waits on nobody: a message goes to standard error and is answered OK.
class TQuietReporter : public kor::TReporter {
public:
    int Report(const kor::TMessageRequest& request) override {
        std::fprintf(stderr, "%s\n", request.Text.c_str());
        return kor::kIdOk;
    }
};

// --- A small ZIP writer (deflated members, one central directory) -------------------------

void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); }
void Put32(std::string& out, std::uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

std::string RawDeflate(const std::string& data) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

struct TFileSpec {
    std::string Name;  // "/"-separated
    std::size_t Size;
};

class TZipWriter {
public:
    explicit TZipWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    void Add(const std::string& name, const std::string& data) {
        std::string packed = RawDeflate(data);
        std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        std::string header;
        Put32(header, 0x04034B50), Put16(header, 20), Put16(header, 0), Put16(header, 8), Put32(header, 0x5A2B6C3D);
        Put32(header, crc), Put32(header, static_cast<std::uint32_t>(packed.size()));
        Put32(header, static_cast<std::uint32_t>(data.size())), Put16(header, static_cast<unsigned>(name.size()));
        Put16(header, 0);
        std::string& c = central_;
        Put32(c, 0x02014B50), Put16(c, 20), Put16(c, 20), Put16(c, 0), Put16(c, 8), Put32(c, 0x5A2B6C3D), Put32(c, crc);
        Put32(c, static_cast<std::uint32_t>(packed.size())), Put32(c, static_cast<std::uint32_t>(data.size()));
        Put16(c, static_cast<unsigned>(name.size())), Put16(c, 0), Put16(c, 0), Put16(c, 0), Put16(c, 0);
        Put32(c, 0x20), Put32(c, offset_);
        c += name;
        out_ << header << name << packed;
        offset_ += static_cast<std::uint32_t>(header.size() + name.size() + packed.size());
        ++count_;
    }
    void Finish() {
        std::string end;
        Put32(end, 0x06054B50), Put16(end, 0), Put16(end, 0), Put16(end, count_), Put16(end, count_);
        Put32(end, static_cast<std::uint32_t>(central_.size())), Put32(end, offset_), Put16(end, 0);
        out_ << central_ << end;
    }

private:
    std::ofstream out_;
    std::string central_;
    std::uint32_t offset_ = 0;
    unsigned count_ = 0;
};

std::string Text(std::size_t size, std::uint32_t& seed) {
    static const char* kWords[] = {"install ",  "archive ", "subsystem ", "the ",      "of ",       "directory ",
                                   "registry ", "value ",   "file ",      "library\n", "shortcut ", "path "};
    std::string out;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += kWords[(seed >> 16) % 12];
    }
    out.resize(size);
    return out;
}

// --- The three contenders -------------------------------------------------------------------

std::string Native(std::string path) {
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

void ExtractBare(const std::string& archive, const std::string& out) {
    kor::TZipReader reader;
    kor::ApplyInstallerSettings(reader, out);
    reader.SetZipName(archive);
    reader.Extract();
}

void ExtractStep(const std::string& archive, const std::string& out, const std::string& log) {
    if (!log.empty()) {  // without a log, what the step itself costs
        kor::AppLog = std::make_unique<kor::TLogFile>();
        kor::AppLog->SetFileName(log);
    }
    kor::TInstallChoices choices;
    choices.InstallDir = out;
    auto node = std::make_unique<kor::TSysNode>();
    node->Info.Number = 1;
    node->Info.ShortName = "Bench";
    node->Info.Archive = archive;
    node->Info.Marked = false;
    choices.InstallTree.AddChild(std::move(node));
    TQuietReporter quiet;
    kor::TStepContext context(choices, quiet);
    kor::TSetupUnZip unzipper(quiet, [&context](int percent) { return context.Progress.SetPosition(percent); });
    context.Unzipper = &unzipper;
    fs::create_directories(Native(out));
    bool ok = kor::EXTRACTCOMPONENTSFILES(context);
    kor::AppLog.reset();
    if (!ok) throw std::runtime_error("the extraction step failed");
}

// Creates each file as the reader must, in the archive's order: the folder when new (a floor
// knows which folders it made), then create, write, set the time, close, set attributes.
void Floor(const std::vector<TFileSpec>& files, const std::string& out) {
    std::string content(1 << 16, 'x');
    std::set<std::string> made;
    for (const TFileSpec& file : files) {
        std::string path = out + "/" + file.Name;
        for (std::size_t slash = out.size() + 1; (slash = path.find('/', slash)) != std::string::npos; ++slash) {
            std::string dir = Native(path.substr(0, slash));
            if (!made.insert(dir).second) continue;
#ifdef _WIN32
            std::replace(dir.begin(), dir.end(), '/', '\\');
            CreateDirectoryA(dir.c_str(), nullptr);
#else
            ::mkdir(dir.c_str(), 0755);
#endif
        }
        if (content.size() < file.Size) content.resize(file.Size, 'x');
#ifdef _WIN32
        std::replace(path.begin(), path.end(), '/', '\\');
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(h, content.data(), static_cast<DWORD>(file.Size), &written, nullptr);
        FILETIME local, utc;
        DosDateTimeToFileTime(0x5A2B, 0x6C3D, &local);
        LocalFileTimeToFileTime(&local, &utc);
        SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
#else
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, content.data(), file.Size) < 0) throw std::runtime_error("write failed");
        struct timespec times[2] = {{0, UTIME_OMIT}, {1736602438, 0}};
        ::futimens(fd, times);
        ::close(fd);
        ::chmod(path.c_str(), 0644);
#endif
    }
}

struct TContender {
    const char* Name;
    std::function<void(const std::string& out)> Work;
    double Best = 1e30;
};

// Runs the contenders in turn, round after round, each round starting with the next one, so that
// a burst of load on the machine hits them alike, and keeps each one's best time. Every run
// writes into a new folder under outRoot: clearing the last run's files between runs takes far
// longer than a run under Wine. KOR_BENCH_ONLY=NAME runs only that contender, e.g. under a
// profiler.
void RunRounds(const std::string& outRoot, std::vector<TContender>& contenders, int rounds, int& runs) {
    const char* only = std::getenv("KOR_BENCH_ONLY");
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            TContender& contender = contenders[(turn + round) % contenders.size()];
            if (only && std::string(only) != contender.Name) continue;
            const std::string out = outRoot + "/" + std::to_string(++runs);
            fs::create_directories(Native(out));
            auto start = std::chrono::steady_clock::now();
            contender.Work(out);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            contender.Best = std::min(contender.Best, seconds);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: extract_bench WORKDIR [FILES [FOLDERS [ROUNDS]]]\n");
        return 2;
    }
    try {
        kor::ResetRunValues();
        fs::path work = fs::absolute(argv[1]);
        int fileCount = argc > 2 ? std::stoi(argv[2]) : 20000;
        int folderCount = argc > 3 ? std::stoi(argv[3]) : 2221;
        int rounds = argc > 4 ? std::stoi(argv[4]) : 3;
        fs::create_directories(work);
        fs::current_path(work);

        const auto began = std::chrono::steady_clock::now();
        auto since = [&began] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
        std::uint32_t seed = 7;
        std::vector<TFileSpec> files;
        {
            TZipWriter zip((work / "many.zip").string());
            for (int i = 0; i < fileCount; ++i) {
                int folder = i % folderCount;
                std::string name = "d" + std::to_string(folder / 100) + "/f" + std::to_string(folder) + "/file" +
                                   std::to_string(i) + ".txt";
                seed = seed * 1103515245u + 12345u;
                std::size_t size = 512 + (seed >> 8) % 15872;  // 8 KiB on average
                zip.Add(name, Text(size, seed));
                files.push_back({name, size});
            }
            zip.Finish();
        }
        {
            TZipWriter zip((work / "large.zip").string());
            zip.Add("large.bin", Text(std::size_t(100) << 20, seed));
            zip.Finish();
        }

        const std::string out = (work / "out").string();
        int runs = 0;
        const std::string log = std::getenv("KOR_BENCH_LOG") ? std::getenv("KOR_BENCH_LOG") : (work / "korinst.log").string();
        std::printf("best of %d rounds; step = the whole extraction step with its log, floor = only creating the "
                    "same files\n",
                    rounds);
        std::printf("%-10s %9s %9s %11s %13s %14s %9s %12s\n", "archive", "reader s", "step s", "step/reader",
                    "no-log step s", "no-log/reader", "floor s", "reader/floor");
        for (const char* archive : {"many.zip", "large.zip"}) {
            const bool many = std::string(archive) == "many.zip";
            std::vector<TContender> contenders = {
                {"reader", [&](const std::string& to) { ExtractBare(archive, to); }},
                {"step", [&](const std::string& to) { ExtractStep(archive, to, log); }},
                {"no-log step", [&](const std::string& to) { ExtractStep(archive, to, std::string()); }},
            };
            if (many) contenders.push_back({"floor", [&](const std::string& to) { Floor(files, to); }});
            std::fprintf(stderr, "[%.1f s] %s: %zu contenders, %d rounds\n", since(), archive, contenders.size(),
                         rounds);
            RunRounds(out, contenders, rounds, runs);
            double bare = contenders[0].Best, step = contenders[1].Best, quiet = contenders[2].Best;
            std::printf("%-10s %9.3f %9.3f %11.3f %13.3f %14.3f", archive, bare, step, step / bare, quiet,
                        quiet / bare);
            if (many) std::printf(" %9.3f %12.2f", contenders[3].Best, bare / contenders[3].Best);
            std::printf("\n");
            std::fflush(stdout);
            fs::remove(log);
        }
        std::fprintf(stderr, "[%.1f s] done\n", since());
        fs::current_path(work.parent_path());
        // KOR_BENCH_KEEP=1: the caller removes the work folder (natively, much faster than Wine).
        if (!std::getenv("KOR_BENCH_KEEP")) fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "extract_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
