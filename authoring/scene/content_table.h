// SPDX-License-Identifier: MIT
// The kinds of content a world is made from, told apart by their first bytes, and the one table of
// their readers: a world file (already built), a scene file, a MagicaVoxel model and a height image.
// orb-mkworld takes its inputs through it, and orb and orb-render open any of them directly.
//
// Adding a kind: a row in kReaders (content_table.cpp) with its signature test and a reader into a
// Scene (scene.h); a new kind of part in the scene goes through the compiler's one path of parts
// (ForEachPart in scene_compiler.cpp) and SceneFiles; a fixture in
// tests/authoring/content_table_test.cpp, which builds every row; docs/developing.md has the list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/scene/scene.h"
#include "authoring/scene/scene_compiler.h"

class r3D;

namespace orb::authoring {

enum class ContentKind : uint8_t { World, Scene, Model, Heightmap };

// What a command line says beside the file; each reader takes what applies to it.
struct ContentOptions {
    std::string ColourFile;     // a height image's colour image (--colormap); empty: grey
    double HeightScale = 1.0;   // a height image's units per grey step (--height-scale)
    int32_t Scale = 1;          // a model's cells per voxel (--scale)
    bool Shade = true;          // a height image lit by its slopes, a model by its faces (off: --shade none)
    bool Repeat = false;        // a height image laid edge to edge over the world (--repeat)
    std::string LibraryFolder;  // where a scene's file names not found beside it are looked for
};

// The folder of the installed textures (share/orb/textures), or the source tree's assets/textures for a
// program run from its build folder: a scene's library folder.
std::string DefaultTextureFolder();

struct ContentReader {
    ContentKind Kind;
    const char* Name;         // one word for summaries: "world", "scene", "model", "terrain"
    const char* Option;       // orb-mkworld's option that names such a file ("" for the SCENE argument)
    const char* What;         // how a failure names the file: "the scene file", "the model", ...
    const char* ValueName;    // the option's value in the help: "FILE", "MODEL.vox"
    const char* Description;  // the option's help: what is built of the file
    // True when a file that begins with `head` (its first kContentHeadBytes bytes, or all of a
    // shorter file) is of this kind.
    bool (*Recognises)(std::string_view head);
    // Reads the file into a scene; null for a world file, which needs no building.
    std::string (*Read)(const std::string& path, const ContentOptions& options, Scene& scene);
};

inline constexpr size_t kContentHeadBytes = 16;

// Every kind, in the order their signatures are tried: the binary signatures first, text last.
std::span<const ContentReader> ContentReaders();
const ContentReader& ReaderOf(ContentKind kind);

// The kind whose signature the bytes carry; null when none does.
const ContentReader* RecogniseContent(std::string_view head);

// "" when `path` is a regular file that opens for reading; else the reason ("No such file or
// directory", "Is a directory", "not a regular file (a FIFO)"), as cp/readable_file.h gives it. Never
// waits on a FIFO or a device.
std::string WhyNotAFile(const std::string& path);

// Content read from a file: its kind, the scene it describes (for the kinds that are built) and
// every file the world is made of, the file itself first.
struct OpenedContent {
    const ContentReader* Reader = nullptr;
    std::string Path;
    ContentOptions Options;
    Scene Described;
    std::vector<std::string> Inputs;
    bool Recognised = false;  // false: no kind's signature fits, and it is taken as a world file
};

// Recognises `path` by its first bytes (or takes it as of `kind`, when given) and reads it (and checks that
// every file its scene names is a regular file). A file that no signature fits is taken as a world file,
// whose loader says what is wrong with it. Returns "" or one line naming the file and what is wrong ("FILE:
// cannot open WHAT: REASON", with the kind's What or `what` when the kind is not known yet;
// "FILE:LINE:COLUMN: what").
std::string ReadContent(const std::string& path, const ContentOptions& options, OpenedContent& content,
                        const ContentReader* kind = nullptr, const char* what = "the file");

// Builds content that needs building (not a world file) into `world`, freshly constructed, as
// CompileScene does. The camera that sees it comes with it.
std::string BuildContent(r3D& world, const OpenedContent& content, SceneFigures& figures,
                         const ScenePhase& phase = {}, const compile::CompileProgress& progress = {});

}  // namespace orb::authoring
