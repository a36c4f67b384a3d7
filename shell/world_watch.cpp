// SPDX-License-Identifier: MIT
#include "shell/world_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "cp/printable_text.h"
#include "shell/demo_program.h"

// Rebuilds the world when its content's files change and hands the result to the demo between two
// frames. Start sets up the folder watches and then the thread, which waits in Run until the
// changes have gone quiet; Rebuild then reads the content, looks for its world in the cache and
// runs the builder on a miss. Publish leaves the outcome in a single slot under a mutex, and
// SwapInBetweenFrames empties it through Take on the demo's side. The destructor writes to the
// stop pipe, which Run and Build both poll, so a running build ends too.
extern char** environ;

namespace orb {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Quiet after a change before the build starts: an editor's second write of a save (a backup, a
// truncate and a write, a rename) comes within it.
constexpr auto kQuiet = std::chrono::milliseconds(60);
// A build that takes longer than this is stopped (a scene can ask for a lot, but not for ever).
constexpr auto kLongestBuild = std::chrono::minutes(5);

// Covers a file written in place as well as one replaced by a rename or deleted and created again.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

// ReadEvents compares paths as plain strings, so they are brought to one form here: in /w,
// "a/../b.txt" becomes "/w/b.txt". Symbolic links are not resolved.
std::string Absolute(const std::string& file) {
    std::error_code ec;
    return fs::absolute(file, ec).lexically_normal().string();
}

// The builder's command line for the content: its file given as its kind's option.
std::vector<std::string> BuilderArguments(const std::string& builder, const authoring::OpenedContent& c,
                                          const std::string& worldFile) {
    std::vector<std::string> args{builder};
    const authoring::ContentReader& kind = *c.Reader;
    if (kind.Option[0] != '\0') args.emplace_back(kind.Option);
    args.push_back(c.Path);
    if (kind.Kind == authoring::ContentKind::Heightmap) {
        if (!c.Options.ColourFile.empty()) args.insert(args.end(), {"--colormap", c.Options.ColourFile});
        if (c.Options.HeightScale != 1.0) {
            char scale[32];
            // 17 significant digits let the builder read back exactly the same double.
            std::snprintf(scale, sizeof scale, "%.17g", c.Options.HeightScale);
            args.insert(args.end(), {"--height-scale", scale});
        }
    }
    if (kind.Kind == authoring::ContentKind::Model && c.Options.Scale != 1) {
        args.insert(args.end(), {"--scale", std::to_string(c.Options.Scale)});
    }
    args.insert(args.end(), {"-o", worldFile});
    return args;
}

// The builder's message without its name: its last line that is not a note.
std::string BuilderError(const std::string& output, const std::string& builder) {
    std::string last;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        // A progress line rewritten in place ends in carriage returns.
        if (const size_t cr = line.rfind('\r'); cr != std::string::npos) line = line.substr(cr + 1);
        const std::string prefix = fs::path(builder).filename().string() + ": ";
        if (line.starts_with(prefix)) line = line.substr(prefix.size());
        if (line.empty() || line.starts_with("note: ")) continue;
        last = line;
    }
    return last.empty() ? "the build failed" : last;
}

}  // namespace

WorldWatch::WorldWatch(authoring::OpenedWorld opened, authoring::WorldCache cache, std::string builder,
                       std::function<void()> wake)
    : Opened_(std::move(opened)),
      Cache_(std::move(cache)),
      Builder_(std::move(builder)),
      Wake_(std::move(wake)) {
    Shown_ = Opened_.WorldFile;
}

WorldWatch::~WorldWatch() {
    // The thread is not joinable when Start failed or was never called. It is joined before the
    // descriptors are closed, since it polls and reads them.
    if (Thread_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(Stop_[1], &stop, 1);
        Thread_.join();
    }
    for (int fd : {Notify_, Stop_[0], Stop_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string WorldWatch::DefaultBuilder() {
    // An empty ORB_MKWORLD counts as unset; otherwise the builder is looked for beside this
    // executable.
    if (const char* named = std::getenv("ORB_MKWORLD"); named != nullptr && named[0] != '\0') return named;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("orb-mkworld") : (self.parent_path() / "orb-mkworld").string();
}

bool WorldWatch::WatchFolders(std::string& error) {
    // Folders are watched instead of files, because a save by rename puts a new file under the
    // name and a watch on the old file would not follow it. The set keeps files that share a
    // folder from asking for it twice.
    std::set<std::string> folders;
    for (const std::string& file : Files_) folders.insert(fs::path(file).parent_path().string());
    for (const std::string& folder : folders) {
        bool known = false;
        // Rebuild calls this again with a new file list, so folders already watched are passed
        // over. Watches are added here and not removed; ReadEvents filters by Files_.
        for (const auto& [wd, f] : Folders_) known = known || f == folder;
        if (known) continue;
        const int wd = ::inotify_add_watch(Notify_, folder.c_str(), kEvents | IN_ONLYDIR);
        if (wd < 0) {
            error = folder + ": cannot watch the folder: " + std::strerror(errno);
            return false;
        }
        Folders_[wd] = folder;
    }
    return true;
}

std::string WorldWatch::Start() {
    Notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Notify_ < 0) return std::string("cannot watch files: ") + std::strerror(errno);
    // On a failure here or below, the descriptors opened so far stay in the members for the
    // destructor to close.
    if (::pipe2(Stop_, O_CLOEXEC) != 0) return std::string("cannot watch files: ") + std::strerror(errno);
    for (const std::string& file : Opened_.Content.Inputs) Files_.push_back(Absolute(file));
    if (!Opened_.Content.Options.ColourFile.empty())
        Files_.push_back(Absolute(Opened_.Content.Options.ColourFile));
    std::string error;
    if (!WatchFolders(error)) return error;
    // Started last, so that Files_ and Folders_ are filled before the thread reads them.
    Thread_ = std::thread([this] { Run(); });
    return "";
}

bool WorldWatch::ReadEvents() {
    bool relevant = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so the loop drains all queued events and ends when read
        // has nothing more to give.
        const ssize_t got = ::read(Notify_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: the name follows the fixed header and takes event->len bytes.
            // The step is taken before the checks below so that their continue still moves on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events were lost: any of them may have been a change of the content.
            if ((event->mask & IN_Q_OVERFLOW) != 0) relevant = true;
            // The overflow event belongs to no watch, so it leaves the loop body here, with
            // relevant already set.
            const auto folder = Folders_.find(event->wd);
            if (folder == Folders_.end() || event->len == 0) continue;
            const std::string path = (fs::path(folder->second) / event->name).string();
            for (const std::string& file : Files_) relevant = relevant || file == path;
        }
    }
    // FirstChange_ keeps the start of a burst, from which the delay is reported, while LastChange_
    // moves with each change and restarts the quiet time.
    if (relevant) {
        const auto now = Clock::now();
        if (!Pending_) FirstChange_ = now;
        LastChange_ = now;
        Pending_ = true;
    }
    return relevant;
}

void WorldWatch::Run() {
    for (;;) {
        int timeout = -1;
        if (Pending_) {
            // Changes at 0 and 40 ms start the build at 100 ms. An overdue build gives a negative
            // remainder, which is raised to 0 because poll takes a negative timeout as waiting
            // without limit.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(LastChange_ + kQuiet - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{Notify_, POLLIN, 0}, {Stop_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) return;
        // Stopping comes before any events or a due rebuild. The byte is left in the pipe, here
        // and in Build, so a stop seen during a build is seen again by the next poll in Run.
        if ((fds[1].revents & POLLIN) != 0) return;
        if ((fds[0].revents & POLLIN) != 0) ReadEvents();
        if (Pending_ && Clock::now() >= LastChange_ + kQuiet) Rebuild();
    }
}

void WorldWatch::Rebuild() {
    // Cleared before the work starts: Build calls ReadEvents, and a change during the build must
    // set it again to bring another rebuild. The start time is copied for the same reason, as that
    // change overwrites FirstChange_.
    Pending_ = false;
    const auto started = FirstChange_;

    authoring::OpenedContent content;
    std::string error = authoring::ReadContent(Opened_.Content.Path, Opened_.Content.Options, content,
                                               Opened_.Content.Reader);
    // Files_ still holds the previous list here, so saving a corrected file starts the next
    // attempt.
    if (!error.empty()) return Publish({"", error, started});
    // The scene may name other files now: those are watched too.
    Files_.clear();
    for (const std::string& file : content.Inputs) Files_.push_back(Absolute(file));
    if (!content.Options.ColourFile.empty()) Files_.push_back(Absolute(content.Options.ColourFile));
    // A folder that cannot be watched is only reported; the world is still rebuilt from what was
    // read.
    if (std::string watchError; !WatchFolders(watchError)) std::cerr << "orb: " << watchError << "\n";
    const std::string key = authoring::ContentKey(content, error);
    if (key.empty()) return Publish({"", error, started});
    StartCamera camera = kStartCamera;
    const std::string world = Cache_.WorldPath(key);
    // Content put back to an earlier state can find its world here and skip the builder.
    if (!Cache_.Find(key, camera)) {
        if (!(error = Cache_.Prepare()).empty()) return Publish({"", error, started});
        if (!(error = Build(world)).empty()) return Publish({"", error, started});
        // Reached only after a successful build, so a failed one stores no camera under the key.
        if (!(error = Cache_.StoreCamera(key, authoring::SceneCamera(content.Described))).empty())
            return Publish({"", error, started});
    }
    Opened_.Content = std::move(content);
    Publish({world, "", started});
}

std::string WorldWatch::Build(const std::string& worldFile) {
    const std::vector<std::string> args = BuilderArguments(Builder_, Opened_.Content, worldFile);
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive and unchanged until the spawn.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::string("cannot start the build: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The builder's messages are taken from its standard error. The duplicate does not inherit
    // close-on-exec, while the pipe's own two descriptors close in the child.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, Builder_.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent gives up its write end right after the spawn; while it held one, the read below
    // would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        ::close(out[0]);
        return Builder_ + ": cannot start the build: " + std::strerror(spawned);
    }
    std::string output;
    const auto deadline = Clock::now() + kLongestBuild;
    bool stopped = false;
    for (;;) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {Notify_, POLLIN, 0}, {Stop_[0], POLLIN, 0}};
        // The wait is cut at one second so that the deadline is checked even when the builder
        // prints nothing.
        const int ready = ::poll(fds, 3, 1000);
        if (ready < 0 && errno != EINTR) break;
        if ((fds[2].revents & POLLIN) != 0 || Clock::now() > deadline) {
            stopped = true;
            break;
        }
        // Draining the events during the build keeps the time of each change accurate for the
        // quiet period that follows.
        if ((fds[1].revents & POLLIN) != 0) ReadEvents();
        // POLLHUP alone also leads to the read, whose 0 at end of file is the normal way out of
        // this loop.
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[1024];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            // Text past the limit is still read but thrown away, so a talkative builder does not
            // block on a full pipe.
            if (output.size() < 65536) output.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(out[0]);
    if (stopped) ::kill(child, SIGKILL);
    int status = 0;
    // The child is waited for in every case, a killed one included, so that no zombie remains; a
    // signal merely restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped) return "the build was stopped";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return BuilderError(output, Builder_);
}

void WorldWatch::Publish(Update update) {
    {
        const std::lock_guard<std::mutex> lock(Mutex_);
        // An update not yet taken is replaced: after two rebuilds between frames, the demo gets
        // just the second.
        Latest_ = std::move(update);
    }
    Ready_.notify_all();
    // Called on the watcher's thread and after the lock is released, so the callback may itself
    // call Take without a deadlock.
    if (Wake_) Wake_();
}

std::optional<WorldWatch::Update> WorldWatch::Take() {
    const std::lock_guard<std::mutex> lock(Mutex_);
    std::optional<Update> update = std::move(Latest_);
    // Moving from an optional leaves it engaged, so without the reset the next Take or
    // WaitForUpdate would find an emptied update.
    Latest_.reset();
    return update;
}

bool WorldWatch::WaitForUpdate(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(Mutex_);
    // The condition is tested before waiting, so an update published earlier returns true at once.
    // It stays in the slot for Take.
    return Ready_.wait_for(lock, timeout, [this] { return Latest_.has_value(); });
}

void SwapInBetweenFrames(WorldWatch& watch, DemoProgram& program,
                         const std::function<void(const std::string&)>& showLine) {
    const std::optional<WorldWatch::Update> update = watch.Take();
    if (!update) return;
    // A scene's messages quote its names and keys: escaped and cut, they stay one readable line.
    std::string error = PrintableText(update->Error, 400);
    // A save that leads to the same world file skips the replacement but is still reported below
    // as shown.
    if (error.empty() && update->WorldFile != watch.Shown()) {
        error = program.ReplaceWorld(update->WorldFile, watch.Shown());
        // Set only after a successful swap, so that after a failure the next attempt still names
        // the world really on show as the current one.
        if (error.empty()) watch.SetShown(update->WorldFile);
    }
    if (!error.empty()) {
        std::cerr << "orb: " << error << "\n";
        if (showLine) showLine(error);
        return;
    }
    // From the change seen to the new world's first frame presented.
    char seconds[32];
    // Changed is the first change of the burst, so the figure includes the quiet time and the
    // build.
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  std::chrono::duration<double>(Clock::now() - update->Changed).count());
    std::cerr << "orb: the world is rebuilt and shown " << seconds << " s after the change\n";
    if (showLine) showLine("");
}

}  // namespace orb
