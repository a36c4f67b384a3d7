// SPDX-License-Identifier: MIT
// --watch: the world rebuilt whenever its content changes, and swapped in between two frames.
//
// A WorldWatch follows every file a built world was made of (the scene and each texture, image and
// model it names; their folders through the kernel's inotify, so that a file deleted and written
// anew, as editors save, is still seen). After a change and a quiet spell (editors that write a file
// twice cause one build) it reads the content again on its own thread, and builds it with
// orb-mkworld in a process of its own (only one world may exist in a process, and the demo's is on
// screen) into the cache of built worlds. The result, a world file or the error that stopped the build
// ("file:line: reason"), waits for the program's thread, which takes it between two frames
// (SwapInBetweenFrames): a new world replaces the old one with the camera and view kept; an error
// leaves the old world on screen and is said on the terminal and in the window's title. Changes
// during a build cause another build after it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "authoring/scene/world_cache.h"

namespace orb {

class DemoProgram;

class WorldWatch {
  public:
    // What a rebuild ended with: a world file to show, or the error.
    struct Update {
        std::string WorldFile;
        std::string Error;
        std::chrono::steady_clock::time_point Changed{};  // when the change that caused it was seen
    };

    // Watches the content of `opened` (as OpenWorld opened it), building with the program `builder`
    // (orb-mkworld) into `cache`. `wake` is called on the watch's thread when an update is ready.
    WorldWatch(authoring::OpenedWorld opened, authoring::WorldCache cache, std::string builder,
               std::function<void()> wake = {});
    // Stops the thread; a build still running is killed.
    ~WorldWatch();
    WorldWatch(const WorldWatch&) = delete;
    WorldWatch& operator=(const WorldWatch&) = delete;

    // Starts watching; "" or why the files cannot be watched.
    std::string Start();

    // The latest update not taken yet (a later one replaces an earlier); for the program's thread.
    std::optional<Update> Take();
    // Waits until an update is there to take, at most `timeout`; true when one is.
    bool WaitForUpdate(std::chrono::milliseconds timeout);

    // The world file on screen: the one opened, then each one swapped in.
    const std::string& Shown() const { return Shown_; }
    void SetShown(std::string file) { Shown_ = std::move(file); }

    // The builder next to the running program: $ORB_MKWORLD when set, else orb-mkworld in the
    // folder of the program's own executable.
    static std::string DefaultBuilder();

  private:
    void Run();
    void Rebuild();
    // Watches the folders of the content's files; false with `error` when one cannot be watched.
    bool WatchFolders(std::string& error);
    // Reads the watch's events; true when one concerns a file of the content.
    bool ReadEvents();
    // Runs the builder; "" or its error. Changes seen meanwhile set Pending_.
    std::string Build(const std::string& worldFile);
    void Publish(Update update);

    authoring::OpenedWorld Opened_;
    authoring::WorldCache Cache_;
    std::string Builder_;
    std::function<void()> Wake_;
    std::string Shown_;

    int Notify_ = -1;                     // the inotify descriptor
    int Stop_[2] = {-1, -1};              // a pipe whose end written to stops the thread
    std::map<int, std::string> Folders_;  // watch descriptor -> folder
    std::vector<std::string> Files_;      // the content's files, absolute
    bool Pending_ = false;                // a change not yet built (the watch's thread only)
    std::chrono::steady_clock::time_point LastChange_{}, FirstChange_{};

    std::mutex Mutex_;
    std::condition_variable Ready_;
    std::optional<Update> Latest_;  // under Mutex_
    std::thread Thread_;
};

// Between two frames (the host's read observer): takes the watch's update; a new world replaces the
// program's (DemoProgram::ReplaceWorld) and the host line is cleared, an error is printed on standard
// error ("orb: " + error) and shown as the host line through `showLine` (the window's title).
void SwapInBetweenFrames(WorldWatch& watch, DemoProgram& program,
                         const std::function<void(const std::string&)>& showLine);

}  // namespace orb
