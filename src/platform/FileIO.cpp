// The portable half of the file layer.
#include "platform/FileIO.h"

#include "platform/Errors.h"
#include "platform/TextConv.h"

namespace kor {

TFile TFile::OpenOrThrow(const std::string& path, TOpenMode mode) {
    TFile file;
    if (!file.Open(path, mode)) {
        if (mode == TOpenMode::Create)
            throw EFCreateError("Cannot create file \"" + AnsiToUtf8(path) + "\". " + file.ErrorText());
        throw EFOpenError("Cannot open file \"" + AnsiToUtf8(path) + "\". " + file.ErrorText());
    }
    return file;
}

void TFile::WriteAll(std::string_view bytes) {
    if (Write(bytes.data(), bytes.size()) != bytes.size()) throw EWriteError("Stream write error");
}

std::string ReadWholeFile(const std::string& path) {
    TFile file = TFile::OpenOrThrow(path, TOpenMode::Read);
    std::int64_t size = file.Size();
    auto readError = [&] { return EReadError("Cannot read file \"" + AnsiToUtf8(path) + "\". " + file.ErrorText()); };
    if (size < 0) throw readError();
    std::string contents;
    contents.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        std::size_t n = file.Read(buffer, sizeof buffer);
        if (n == 0) break;
        contents.append(buffer, n);
    }
    if (!file.ErrorText().empty()) throw readError();
    return contents;
}

std::string IncludeTrailingBackslash(const std::string& dir) {
    if (!dir.empty() && (dir.back() == PathDelimiter() || dir.back() == '\\')) return dir;
    return dir + PathDelimiter();
}

char PathDelimiter() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

}  // namespace kor
