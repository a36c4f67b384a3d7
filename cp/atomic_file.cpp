// SPDX-License-Identifier: MIT
#include "cp/atomic_file.h"
#include "cp/new_file_mode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace orb {

AtomicFile::AtomicFile(std::string path) : Path_(std::move(path)) {
    // A destination that is a symbolic link is written through it, as opening it would: the file it
    // leads to is replaced, and the link stays.
    std::error_code ec;
    if (std::filesystem::is_symlink(Path_, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(Path_, ec);
        if (!ec) Path_ = target.string();
    }
    const size_t slash = Path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : Path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    if (name.empty()) {
        Fail(EISDIR);
        return;
    }
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        Fail(errno);
        return;
    }
    TempPath_ = buffer.data();
    // mkstemp makes the file private (0600); give it the mode the destination has or would get.
    struct stat old;
    const mode_t mode = stat(Path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (fchmod(fd, mode) != 0) {
        Fail(errno);
        close(fd);
        Discard();
        return;
    }
    Stream_ = fdopen(fd, "wb");
    if (Stream_ == nullptr) {
        Fail(errno);
        close(fd);
        Discard();
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Fail(int error) {
    if (Error_.empty()) Error_ = std::strerror(error != 0 ? error : EIO);
}

bool AtomicFile::Commit() {
    if (Stream_ == nullptr) {
        if (Error_.empty()) Error_ = "the file was not open";
        return false;
    }
    // A write that failed earlier left the stream's error flag; errno still holds its cause unless a
    // later call changed it (the ostream path has recorded it already).
    const int earlier = errno;
    bool ok = !std::ferror(Stream_) && Out_.good();
    if (!ok) Fail(earlier);
    if (ok && std::fflush(Stream_) != 0) ok = false, Fail(errno);
    if (ok && fsync(fileno(Stream_)) != 0) ok = false, Fail(errno);
    if (std::fclose(Stream_) != 0 && ok) ok = false, Fail(errno);
    Stream_ = nullptr;
    if (ok && std::rename(TempPath_.c_str(), Path_.c_str()) != 0) ok = false, Fail(errno);
    if (!ok) {
        Discard();
        return false;
    }
    TempPath_.clear();
    return true;
}

void AtomicFile::Discard() {
    if (Stream_ != nullptr) {
        std::fclose(Stream_);
        Stream_ = nullptr;
    }
    if (!TempPath_.empty()) {
        unlink(TempPath_.c_str());
        TempPath_.clear();
    }
}

AtomicFile::StreamBuffer::int_type AtomicFile::StreamBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (File_.Stream_ == nullptr || std::fputc(c, File_.Stream_) == EOF) {
        File_.Fail(errno);
        return traits_type::eof();
    }
    return c;
}

std::streamsize AtomicFile::StreamBuffer::xsputn(const char* s, std::streamsize n) {
    if (File_.Stream_ == nullptr) return 0;
    const size_t written = std::fwrite(s, 1, static_cast<size_t>(n), File_.Stream_);
    if (written != static_cast<size_t>(n)) File_.Fail(errno);
    return static_cast<std::streamsize>(written);
}

}  // namespace orb
