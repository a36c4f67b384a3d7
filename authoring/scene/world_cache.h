// SPDX-License-Identifier: MIT
// Built worlds kept for the next time the same content is opened.
//
// A world built from content (content_table.h) is stored under a key made of the content of every
// file it was made from (and the options, the kind and the program's version), never of names or
// times: an edited file gives a new key, an unchanged one the world built before. Each world is
// FOLDER/worlds/KEY.dat with its camera beside it in KEY.camera, both written whole through a
// temporary (a failed or interrupted write leaves no world under the key). The cache keeps the
// kKeptWorlds worlds used last (a use refreshes a world's modification time) and removes older ones
// whenever it stores one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "authoring/scene/content_table.h"
#include "authoring/scene/scene_compiler.h"

namespace orb::authoring {

inline constexpr size_t kKeptWorlds = 8;

// $XDG_CACHE_HOME/orb, or ~/.cache/orb without it; empty when neither can be found.
std::string DefaultCacheFolder();

// The key of the content: 16 hex digits of FNV-1a (64 bits) over the program's version, the kind,
// the options that apply to it and, for every input file in order, its length and bytes. Returns ""
// and sets `error` when an input cannot be read.
std::string ContentKey(const OpenedContent& content, std::string& error);

class WorldCache {
  public:
    explicit WorldCache(std::string folder, size_t keep = kKeptWorlds)
        : Folder_(std::move(folder)), Keep_(keep) {}

    const std::string& Folder() const { return Folder_; }
    // The world file of a key (which need not exist).
    std::string WorldPath(const std::string& key) const;

    // True when the key's world and camera are stored: `camera` is read and the world's time
    // refreshed.
    bool Find(const std::string& key, StartCamera& camera) const;

    // Stores the camera of a world that was just written to WorldPath(key) (the world's own writer
    // writes it whole through a temporary), then removes the worlds beyond the kept number. Returns
    // "" or why the camera could not be written.
    std::string StoreCamera(const std::string& key, const StartCamera& camera) const;

    // Creates the folder of the worlds; "" or why it cannot be made.
    std::string Prepare() const;

    // Removes the least recently used worlds beyond the kept number.
    void Trim() const;

  private:
    std::string Folder_;
    size_t Keep_;
};

// A world ready to be presented: a world file as it was given, or the cached build of other content.
struct OpenedWorld {
    std::string WorldFile;
    bool HasCamera = false;  // a built world's camera (a world file given as it is has none)
    StartCamera Camera = kStartCamera;
    bool Built = false;  // built now (not found in the cache)
    OpenedContent Content;
};

// Opens `path` for showing: reads it (ReadContent); a world file is used as it is, other content is
// looked up in `cache` by ContentKey and built and stored there when it is missing. Returns "" or
// one line naming the file and what went wrong. `building`, when given, is called just before a build
// starts, with the world file it will write. Builds construct an r3D: call it when no other world
// exists.
std::string OpenWorld(const std::string& path, const ContentOptions& options, const WorldCache& cache,
                      OpenedWorld& opened, const char* what = "the file",
                      const std::function<void(const std::string&)>& building = {});

}  // namespace orb::authoring
