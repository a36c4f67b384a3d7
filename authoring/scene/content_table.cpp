// SPDX-License-Identifier: MIT
#include "authoring/scene/content_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "authoring/scene/one_input_scenes.h"
#include "authoring/scene/scene_file.h"
#include "cp/installed_data.h"
#include "cp/readable_file.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace {

// Opens a file as world content: ReadContent looks at its first bytes, picks a row of kReaders,
// lets that row's reader fill a Scene, then lists and checks the files the scene names.
// BuildContent compiles that Scene into a world afterwards. The signature tests run in table order
// and the first match wins, so the loose text test has to stay behind the binary ones. A world
// file has no reader and leaves the Scene empty, so callers must load it themselves instead of
// passing it to BuildContent.
bool IsWorld(std::string_view head) {
    // The world header's magic, little-endian.
    return head.size() >= 4 && static_cast<uint8_t>(head[0]) == (kWorldMagic & 0xFF) &&
           static_cast<uint8_t>(head[1]) == ((kWorldMagic >> 8) & 0xFF) &&
           static_cast<uint8_t>(head[2]) == ((kWorldMagic >> 16) & 0xFF) &&
           static_cast<uint8_t>(head[3]) == ((kWorldMagic >> 24) & 0xFF);
}

bool IsVox(std::string_view head) {
    return head.starts_with("VOX ");
}

bool IsImage(std::string_view head) {
    return head.starts_with("\x89PNG\r\n\x1A\n") || head.starts_with("BM");
}

// A scene is text: no control character but tab, line feed, form feed and carriage return.
bool IsText(std::string_view head) {
    // An empty file therefore matches no row and is taken as a world file.
    if (head.empty()) return false;
    for (const char ch : head) {
        // Bytes from 0x80 up count as text, so UTF-8 passes. Without the cast they would be
        // negative where char is signed, and fail the test below.
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
        if (c == 0x7F) return false;
    }
    return true;
}

std::string ReadScene(const std::string& path, const ContentOptions& options, Scene& scene) {
    const std::string error = ReadSceneFile(path, scene);
    // Set after the read, so that the option's folder stands whatever the read leaves in the
    // scene.
    scene.LibraryFolder = options.LibraryFolder;
    return error;
}

std::string ReadModel(const std::string& path, const ContentOptions& options, Scene& scene) {
    return ModelScene(path, options.Scale, scene, {options.Shade, false});
}

std::string ReadHeightmap(const std::string& path, const ContentOptions& options, Scene& scene) {
    return HeightmapScene(path, options.ColourFile, options.HeightScale, scene,
                          {options.Shade, options.Repeat});
}

// The world row must stay first, because ReaderOf falls back to kReaders[0]. Pointers to these
// rows are handed out and kept in OpenedContent, which is fine as the table lives as long as the
// program.
constexpr ContentReader kReaders[] = {
    {ContentKind::World, "world", "--world", "the world file", "FILE", "A world file (its header's magic)",
     IsWorld, nullptr},
    {ContentKind::Model, "model", "--vox", "the model", "MODEL.vox",
     "Build a world of this MagicaVoxel model, at the world's centre", IsVox, ReadModel},
    {ContentKind::Heightmap, "terrain", "--heightmap", "the height image", "FILE",
     "Build a terrain from this height image (8- or 16-bit grey,\nPNG or BMP), centred on the world", IsImage,
     ReadHeightmap},
    {ContentKind::Scene, "scene", "", "the scene file", "SCENE",
     "A scene file (TOML) to build; a .vox model or a height image\nis recognised by its first bytes too",
     IsText, ReadScene},
};

}  // namespace

std::span<const ContentReader> ContentReaders() {
    return kReaders;
}

const ContentReader& ReaderOf(ContentKind kind) {
    for (const ContentReader& r : kReaders) {
        if (r.Kind == kind) return r;
    }
    return kReaders[0];
}

const ContentReader* RecogniseContent(std::string_view head) {
    for (const ContentReader& r : kReaders) {
        if (r.Recognises(head)) return &r;
    }
    return nullptr;
}

std::string WhyNotAFile(const std::string& path) {
    return WhyUnreadable(path);
}

namespace {

// The first bytes of a regular file.
std::string Head(const std::string& path, std::string& head) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return why;
    char bytes[kContentHeadBytes];
    ssize_t got = 0;
    for (;;) {
        // A read broken off by a signal is tried again. Fewer bytes than asked for is no error: a
        // short file gives a short head, an empty one an empty head.
        got = ::read(fd, bytes, sizeof bytes);
        if (got >= 0 || errno != EINTR) break;
    }
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (got < 0) return std::strerror(error);
    // The length is passed because the bytes have no terminator and may contain zeros, as binary
    // headers often do.
    head.assign(bytes, static_cast<size_t>(got));
    return "";
}

}  // namespace

std::string ReadContent(const std::string& path, const ContentOptions& options, OpenedContent& content,
                        const ContentReader* kind, const char* what) {
    content = OpenedContent{};
    content.Path = path;
    content.Options = options;
    std::string head;
    const std::string why = Head(path, head);
    if (!why.empty()) return path + ": cannot open " + (kind != nullptr ? kind->What : what) + ": " + why;
    // A kind given by the caller wins without its signature being tested, and Recognised is then
    // true as well. Recognised is set before the fallback to the world row, so it still tells a
    // matched file from an assumed one.
    content.Reader = kind != nullptr ? kind : RecogniseContent(head);
    content.Recognised = content.Reader != nullptr;
    // What carries no signature is left to the world loader, whose refusal says what is wrong.
    if (content.Reader == nullptr) content.Reader = &ReaderOf(ContentKind::World);
    content.Inputs.push_back(path);
    if (content.Reader->Read == nullptr) return "";
    // Checked before Read, because HeightmapScene opens the colour image itself; this way the
    // message can call it the colour image. The check runs for every kind that has a reader, even
    // one that ignores the option.
    if (!options.ColourFile.empty()) {
        if (const std::string bad = WhyNotAFile(options.ColourFile); !bad.empty())
            return options.ColourFile + ": cannot open the colour image: " + bad;
    }
    std::string error = content.Reader->Read(path, options, content.Described);
    if (!error.empty()) return error;
    for (const std::string& file : SceneFiles(content.Described)) {
        if (file == path) continue;
        content.Inputs.push_back(file);
    }
    // Every file the build will read is a regular file: a folder, a FIFO or a device named in a scene
    // is refused here, before any reader opens it (and might wait on it).
    for (size_t i = 1; i < content.Inputs.size(); ++i) {
        // Counting starts at 1 since entry 0 is the path itself, which Head has already opened as
        // a regular file.
        if (const std::string bad = WhyNotAFile(content.Inputs[i]); !bad.empty()) {
            return path + ": " + content.Inputs[i] + ": cannot open the file: " + bad;
        }
    }
    return "";
}

std::string BuildContent(r3D& world, const OpenedContent& content, SceneFigures& figures,
                         const ScenePhase& phase, const compile::CompileProgress& progress) {
    return CompileScene(world, content.Described, figures, phase, progress);
}

std::string DefaultTextureFolder() {
    const std::string installed = InstalledDataFolder();
    // The source folder is fixed when the program is compiled and serves only when no installed
    // data folder is found.
    return installed.empty() ? std::string(ORB_SOURCE_TEXTURE_DIR) : installed + "/textures";
}

}  // namespace orb::authoring
