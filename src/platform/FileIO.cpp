// The portable half of the file layer.
#include "platform/FileIO.h"

#include <algorithm>

#include "platform/AccessRights.h"
#include "platform/Errors.h"
#include "platform/FileIOInternal.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

// What the thread's writes may still store while a TScopedWriteLimit lives.
thread_local std::size_t tWriteBudget = 0;
thread_local bool tWriteLimited = false;

// The file beside target that ReplaceFileContent writes first: target's name with the
// extension replaced, as the 9x family's short names allow.
std::string ReplacementFileName(const std::string& target) {
    std::size_t dot = target.rfind('.');
    std::size_t slash = target.find_last_of(std::string("\\") + PathDelimiter());
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? target.substr(0, dot) : target) + ".$$$";
}

}  // namespace

TScopedWriteLimit::TScopedWriteLimit(std::size_t bytes) : previous_(tWriteBudget), hadPrevious_(tWriteLimited) {
    tWriteBudget = bytes;
    tWriteLimited = true;
}

TScopedWriteLimit::~TScopedWriteLimit() {
    tWriteBudget = previous_;
    tWriteLimited = hadPrevious_;
}

std::size_t TFile::Write(const void* buffer, std::size_t count) {
    if (!tWriteLimited) return WriteToSystem(buffer, count);
    std::size_t allowed = std::min(count, tWriteBudget);
    std::size_t done = allowed > 0 ? WriteToSystem(buffer, allowed) : 0;
    tWriteBudget -= done;
    if (done == allowed && allowed < count) errorText_ = "There is not enough space on the disk";
    return done;
}

TFile TFile::OpenOrThrow(const std::string& path, TOpenMode mode) {
    TFile file;
    if (!file.Open(path, mode)) {
        if (mode == TOpenMode::Create || mode == TOpenMode::CreateNew)
            throw EFCreateError("Cannot create file \"" + AnsiToUtf8(path) + "\". " + file.ErrorText());
        throw EFOpenError("Cannot open file \"" + AnsiToUtf8(path) + "\". " + file.ErrorText());
    }
    return file;
}

void TFile::WriteAll(std::string_view bytes) {
    if (Write(bytes.data(), bytes.size()) != bytes.size()) throw EWriteError("Stream write error");
}

void ReplaceFileContent(const std::string& target, std::string_view content, TSaveAccess* access) {
    const std::string temporary = ReplacementFileName(target);
    {
        // A name left by an interrupted save, or prepared by someone who may write the folder
        // (a link to a file elsewhere), is taken away first and never written through: only a
        // file this save creates is written.
        detail::DeleteNameOnly(temporary);
        TFile file = TFile::OpenOrThrow(temporary, TOpenMode::CreateNew);
        // Our handle shares no writing: nobody else holds the file open for writing when its
        // list is cut off from the folder's, and nobody may open it so afterwards.
        if (access && access->Protect) ApplyProtectedAccess(temporary, TAccessTarget::File, access->ProtectionError);
        if (file.Write(content.data(), content.size()) != content.size() || !file.Flush()) {
            std::string reason = file.ErrorText();
            file.Close();
            RemoveFile(temporary);
            throw EWriteError("Cannot write file \"" + AnsiToUtf8(temporary) + "\". " + reason);
        }
    }
    detail::MoveOver(temporary, target);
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

std::string SystemPath(std::string path) {
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

char PathDelimiter() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

}  // namespace kor
