// SPDX-License-Identifier: MIT
#include "authoring/scene/world_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cp/atomic_file.h"
#include "cp/dynvect/dvect_error.h"
#include "cp/fnv1a.h"
#include "cp/readable_file.h"
#include "orb_version.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace fs = std::filesystem;

namespace {

// The first line of a camera file; a file without it is no camera of this cache.
constexpr const char* kCameraTag = "orb-camera 1";

// The length goes in ahead of the characters so that neighbouring texts cannot run together: "ab"
// then "c" hashes other input than "a" then "bc".
uint64_t HashText(uint64_t h, const std::string& text) {
    h = Fnv1aWord(h, static_cast<uint32_t>(text.size()));
    return Fnv1a(text.data(), text.size(), h);
}

// h continued over a file's length and bytes, read without waiting on anything but a regular file.
bool HashFile(uint64_t& h, const std::string& path, std::string& error) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) {
        error = path + ": cannot read the file: " + why;
        return false;
    }
    // A fixed 64 KiB block keeps memory use constant however large the input file is.
    std::vector<char> buffer(1 << 16);
    uint64_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A signal may interrupt a read before any byte arrives; that is not a failure, so the
        // read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": cannot read the file: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        // A read may return less than was asked for. The hash simply continues over the bytes
        // received, so where the blocks are cut does not affect the result.
        h = Fnv1a(buffer.data(), static_cast<size_t>(got), h);
        length += static_cast<uint64_t>(got);
    }
    ::close(fd);
    // The length follows the bytes because it is known only once the end is reached. It is fed in
    // as its low and then its high 32 bits, so lengths over 4 GiB still count in full.
    h = Fnv1aWord(Fnv1aWord(h, static_cast<uint32_t>(length)), static_cast<uint32_t>(length >> 32));
    return true;
}

// Swaps the extension, so a world KEY.dat has its camera beside it as KEY.camera. Find,
// StoreCamera and Trim all rely on this pairing.
std::string CameraPath(const std::string& world) {
    return fs::path(world).replace_extension(".camera").string();
}

}  // namespace

std::string DefaultCacheFolder() {
    // A relative XDG_CACHE_HOME is invalid and ignored, as the base directory rules say.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // The fallback when XDG_CACHE_HOME gives no absolute path; if HOME gives none either, the
    // result is empty.
    const char* home = std::getenv("HOME");
    if (cache != nullptr && cache[0] == '/') return (fs::path(cache) / "orb").string();
    if (home != nullptr && home[0] == '/') return (fs::path(home) / ".cache" / "orb").string();
    return "";
}

std::string ContentKey(const OpenedContent& content, std::string& error) {
    // The program's version begins the key, so worlds built by another version are not found again
    // but built anew.
    uint64_t h = HashText(kFnv1aBasis, "orb " ORB_VERSION);
    h = HashText(h, content.Reader != nullptr ? content.Reader->Name : "");
    // The options that change what is built, in a fixed spelling.
    char options[64];
    // Seventeen significant digits tell any two doubles apart, so even the smallest change of the
    // height scale gives another key.
    std::snprintf(options, sizeof options, "%.17g %d %d %d", content.Options.HeightScale,
                  content.Options.Scale, content.Options.Shade ? 1 : 0, content.Options.Repeat ? 1 : 0);
    h = HashText(h, options);
    // Records only that there is a colour image. Its contents are hashed below with the other
    // files, and its name does not count.
    h = HashText(h, content.Options.ColourFile.empty() ? "" : "colour image");
    std::vector<std::string> files = content.Inputs;
    if (!content.Options.ColourFile.empty()) files.push_back(content.Options.ColourFile);
    // Files count by their contents and their order, not by their paths: moving an input keeps the
    // key, editing it changes the key.
    for (const std::string& file : files) {
        if (!HashFile(h, file, error)) return "";
    }
    // Sixteen hexadecimal digits, padded with zeros, and the closing NUL. A real key is thus never
    // empty, which lets "" stand for failure.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(h));
    return key;
}

std::string WorldCache::WorldPath(const std::string& key) const {
    return (fs::path(Folder_) / "worlds" / (key + ".dat")).string();
}

std::string WorldCache::Prepare() const {
    if (Folder_.empty()) return "no folder for built worlds: neither XDG_CACHE_HOME nor HOME is set";
    const fs::path worlds = fs::path(Folder_) / "worlds";
    std::error_code ec;
    fs::create_directories(worlds, ec);
    // The folder's presence decides, not the error code: one that existed already is just as good
    // as a new one.
    if (!fs::is_directory(worlds)) {
        return worlds.string() + ": cannot create the folder for built worlds" +
               (ec ? ": " + ec.message() : "");
    }
    return "";
}

bool WorldCache::Find(const std::string& key, StartCamera& camera) const {
    const std::string world = WorldPath(key);
    std::error_code ec;
    if (!fs::is_regular_file(world, ec)) return false;
    std::ifstream in(CameraPath(world));
    std::string tag;
    // Read into a local copy so that the caller's camera stays unchanged when the file is missing
    // or incomplete.
    StartCamera c = kStartCamera;
    // OpenWorld stores the camera after saving the world, so a first build that stopped midway has
    // no camera file and is not taken for a finished world.
    if (!std::getline(in, tag) || tag != kCameraTag || !(in >> c.X >> c.Y >> c.Z >> c.XAng >> c.YAng))
        return false;
    camera = c;
    // A use makes the world the newest: the cache keeps the ones used last.
    fs::last_write_time(world, fs::file_time_type::clock::now(), ec);
    return true;
}

std::string WorldCache::StoreCamera(const std::string& key, const StartCamera& camera) const {
    AtomicFile file(CameraPath(WorldPath(key)));
    if (!file.IsOpen()) return CameraPath(WorldPath(key)) + ": " + file.Error();
    // The tag line and five numbers parted by spaces are exactly what Find reads back; the two
    // must change together.
    std::fprintf(file.Stream(), "%s\n%d %d %d %d %d\n", kCameraTag, camera.X, camera.Y, camera.Z, camera.XAng,
                 camera.YAng);
    if (!file.Commit()) return CameraPath(WorldPath(key)) + ": " + file.Error();
    // Trimming waits until the new entry is complete. Its own failures are not reported, as the
    // world just stored is usable without it.
    Trim();
    return "";
}

void WorldCache::Trim() const {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> worlds;
    for (const auto& entry : fs::directory_iterator(fs::path(Folder_) / "worlds", ec)) {
        if (entry.path().extension() != ".dat" || !entry.is_regular_file(ec)) continue;
        worlds.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (worlds.size() <= Keep_) return;
    // Newest first, by times read once above. Since Find renews the time of a world it returns,
    // this is the order of last use.
    std::sort(worlds.begin(), worlds.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // With Keep_ at 3 and five worlds, entries 3 and 4 are removed, the two unused for longest,
    // each together with its camera.
    for (size_t i = Keep_; i < worlds.size(); ++i) {
        fs::remove(worlds[i].second, ec);
        fs::remove(CameraPath(worlds[i].second.string()), ec);
    }
}

std::string OpenWorld(const std::string& path, const ContentOptions& options, const WorldCache& cache,
                      OpenedWorld& opened, const char* what,
                      const std::function<void(const std::string&)>& building) {
    opened = OpenedWorld{};
    std::string error = ReadContent(path, options, opened.Content, nullptr, what);
    if (!error.empty()) return error;
    // Content whose reader has no Read function needs no building: the file is opened as the world
    // itself, and neither the cache nor a stored camera comes into it.
    if (opened.Content.Reader->Read == nullptr) {
        opened.WorldFile = path;
        return "";
    }
    const std::string key = ContentKey(opened.Content, error);
    if (key.empty()) return error;
    opened.WorldFile = cache.WorldPath(key);
    opened.HasCamera = true;
    // A hit ends here, with Built still false and without a call to building.
    if (cache.Find(key, opened.Camera)) return "";
    // Done before the build, so that a folder that cannot be created is reported at once and not
    // after the work.
    if (!(error = cache.Prepare()).empty()) return error;
    if (building) building(opened.WorldFile);
    try {
        r3D world;
        SceneFigures figures;
        if (!(error = BuildContent(world, opened.Content, figures)).empty()) return error;
        world.Save(opened.WorldFile.c_str());
    } catch (const WorldError& e) {
        return opened.WorldFile + ": " + e.Message();
    } catch (const DVectError& e) {
        return opened.WorldFile + ": " + e.Message();
    } catch (const std::exception& e) {
        return opened.WorldFile + ": " + e.what();
    }
    opened.Camera = SceneCamera(opened.Content.Described);
    opened.Built = true;
    // Storing the camera comes last because it is what makes Find accept the world. An error here
    // is returned even though the world file has been saved.
    return cache.StoreCamera(key, opened.Camera);
}

}  // namespace orb::authoring
