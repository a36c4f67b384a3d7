// SPDX-License-Identifier: MIT
#include "cp/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "cp/new_file_mode.h"

namespace orb {

namespace {

// The temporaries alive in this process, for the handler of the signals that end it. Each slot's
// name is written while the slot is claimed and not yet Live; the handler reads only Live slots, and
// uses nothing but unlink, sigaction and raise, which are async-signal-safe.
struct TemporarySlot {
    std::atomic<bool> Claimed{false};
    std::atomic<bool> Live{false};
    char Path[4096];
};
constexpr int kTemporarySlots = 64;
TemporarySlot TemporarySlots[kTemporarySlots];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (TemporarySlot& slot : TemporarySlots) {
        if (slot.Live.load(std::memory_order_acquire)) unlink(slot.Path);
    }
    // End as the signal would have ended the process without this handler.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// The handler is installed only while a temporary lives, for each ending signal that has its default
// action then; a program's own handler (SDL's, say, installed later over the default) or an ignored
// signal is left as it is.
std::mutex HandlerLock;
int LiveTemporaries = 0;  // guarded by HandlerLock

void HandlerFor(bool install) {
    for (const int signal : kEndingSignals) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0) continue;
        struct sigaction next {};
        sigemptyset(&next.sa_mask);
        if (install && now.sa_handler == SIG_DFL) {
            next.sa_handler = RemoveTemporariesAndEnd;
            for (const int other : kEndingSignals) sigaddset(&next.sa_mask, other);
        } else if (!install && now.sa_handler == RemoveTemporariesAndEnd) {
            next.sa_handler = SIG_DFL;
        } else {
            continue;
        }
        sigaction(signal, &next, nullptr);
    }
}

void CountTemporary(int change) {
    const std::lock_guard<std::mutex> lock(HandlerLock);
    LiveTemporaries += change;
    if (change > 0 && LiveTemporaries == 1) HandlerFor(true);
    if (change < 0 && LiveTemporaries == 0) HandlerFor(false);
}

// Claims a slot for `path`; -1 when every slot is taken or the name is too long (the temporary is
// then removed by a later write of its destination instead).
int RegisterTemporary(const std::string& path) {
    if (path.size() >= sizeof TemporarySlots[0].Path) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        bool expected = false;
        if (!TemporarySlots[i].Claimed.compare_exchange_strong(expected, true)) continue;
        std::memcpy(TemporarySlots[i].Path, path.c_str(), path.size() + 1);
        TemporarySlots[i].Live.store(true, std::memory_order_release);
        CountTemporary(+1);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int& slot) {
    if (slot < 0) return;
    TemporarySlots[slot].Live.store(false, std::memory_order_release);
    TemporarySlots[slot].Claimed.store(false, std::memory_order_release);
    slot = -1;
    CountTemporary(-1);
}

// Removes the temporaries ".NAME.PID.XXXXXX" in `folder` whose writer, process PID, has ended
// without removing them (killed outright). A PID that runs again may keep a stale one for longer.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = "." + name + ".";
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        const std::string_view file = entry->d_name;
        if (!file.starts_with(prefix)) continue;
        const std::string_view rest = file.substr(prefix.size());  // PID.XXXXXX
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) continue;
        if (rest.substr(0, dot).find_first_not_of("0123456789") != std::string_view::npos || dot > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(std::string(rest.substr(0, dot)).c_str()));
        if (pid <= 0 || pid == self || kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + std::string(file);
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
}

// Whether the name is one of the system's own files (devices, /dev/stdout, /proc/self/fd/N), which
// are written in place even where they lead to a regular file.
bool SystemName(const std::string& path) {
    return path.starts_with("/dev/") || path.starts_with("/proc/");
}

// The type and permissions of the file `path` leads to; 0 when there is none.
mode_t Mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : Path_(std::move(path)) {
    if (Path_.find('\0') != std::string::npos) {
        Error_ = "the name holds a NUL character";
        return;
    }
    const bool systemName = SystemName(Path_);
    // A destination that is a symbolic link is written through it, as opening it would: the file it
    // leads to is replaced, and the link stays.
    std::error_code ec;
    if (std::filesystem::is_symlink(Path_, ec)) {
        const std::filesystem::path target = std::filesystem::canonical(Path_, ec);
        if (!ec) Path_ = target.string();
    }
    // A device, a FIFO or a system name is written in place: renaming over it would replace it.
    const mode_t existing = Mode(Path_);
    if (systemName || SystemName(Path_) || (existing != 0 && !S_ISREG(existing))) {
        OpenDirect();
        return;
    }
    const size_t slash = Path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : Path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    if (name.empty()) {
        Fail(EISDIR);
        return;
    }
    RemoveStaleTemporaries(folder, name);
    std::string pattern = folder + "." + name + "." + std::to_string(getpid()) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // Signals are held while the temporary is made and registered, so that none ends the process
    // between the two and leaves it behind.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) SignalSlot_ = RegisterTemporary(buffer.data());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        Fail(error);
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

void AtomicFile::OpenDirect() {
    Direct_ = true;
    // Non-blocking, so that a FIFO no process reads refuses at once (ENXIO) instead of waiting.
    // Appending, so that /dev/stdout redirected to a file continues it rather than overwriting what
    // the program wrote there before.
    const int fd = open(Path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENXIO && S_ISFIFO(Mode(Path_))) Error_ = "a FIFO that no process reads";
        Fail(error);
        return;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (Stream_ = fdopen(fd, "wb")) == nullptr) {
        Fail(errno);
        close(fd);
    }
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
    if (ok && !Direct_ && fsync(fileno(Stream_)) != 0) ok = false, Fail(errno);
    if (std::fclose(Stream_) != 0 && ok) ok = false, Fail(errno);
    Stream_ = nullptr;
    if (Direct_) return ok;
    // Once renamed the name is no temporary's: the signal handler must not remove it.
    UnregisterTemporary(SignalSlot_);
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
    UnregisterTemporary(SignalSlot_);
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
