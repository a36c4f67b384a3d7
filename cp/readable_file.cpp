// SPDX-License-Identifier: MIT
#include "cp/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orb {

namespace {

std::string NotRegular(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    return "not a regular file";
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string& why) {
    if (path.find('\0') != std::string::npos) {
        why = "the name holds a NUL character";
        return -1;
    }
    // O_NONBLOCK: opening a FIFO that has no writer, or a terminal, returns at once instead of
    // waiting; the file is then refused by its type before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        why = NotRegular(info.st_mode);
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag is cleared so that readers see the usual descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    why.clear();
    return fd;
}

std::FILE* OpenRegularStream(const std::string& path, std::string& why) {
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

std::string WhyUnreadable(const std::string& path) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd >= 0) ::close(fd);
    return why;
}

std::string SizeText(size_t bytes) {
    if (bytes != 0 && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes != 0 && bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string ReadTextFile(const std::string& path, size_t maxBytes, std::string& text) {
    text.clear();
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return why;
    const std::string tooLarge = "larger than " + SizeText(maxBytes) + ", the most this file may hold";
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge;
    }
    // The size may change while the file is read: the limit holds for what is read, not for what
    // fstat said.
    text.resize(static_cast<size_t>(info.st_size));
    size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (have > maxBytes) break;
            text.resize(have + 4096 > maxBytes + 1 ? maxBytes + 1 : have + 4096);
            if (have == text.size()) break;
        }
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            text.clear();
            return why;
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(have);
    if (have > maxBytes) {
        text.clear();
        return tooLarge;
    }
    return {};
}

}  // namespace orb
