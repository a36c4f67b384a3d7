// SPDX-License-Identifier: MIT
// orb-bench: how fast Orb draws the demo world.
//
// For each of the four views it renders every camera of the fixed path as a benchmark case of its own,
// beside two baselines on the same frame and window: memset of the window rows, and a column-order
// fill that writes every window pixel once from a 256-byte texel table, bottom to top, the least any
// column renderer must do. It also times UpdateRays, loading (repeated in this process, and once in a
// fresh process as the demo does at start-up, also with the skip bounds built after it), checking and
// building the demo world, and building the skip bounds.
// At the end it prints summary lines for scripts, per view one for each thread count T (1, 2, 4, 8, ...
// up to --threads):
//   view=N threads=T median_ms=... fps=... ns_per_pixel=... fill_ratio=... worst_ratio=... speedup=...
// and the same in view 0 for two more cases, each line prefixed by its name: case=sky (the demo world
// from z 2046, level: frames of sky alone) and case=terrain (a 1024 x 1024 terrain of gentle relief the
// benchmark builds itself, heights 0..126, seen from 16 low poses across it; see tools/bench_path.h).
// measured in the same run (each camera's median over 21 frames in three rounds over the path; the
// fill's median over fills timed between those frames; speedup: the one-thread median over this one).
//
// Options: --world FILE (default SWORLD1.DAT), --summary-only, --view N (the summary lines of view N
// only, for quick comparisons), --threads N (default: the machine's threads, at most 8), --time-one-load
// (loads the world once, then builds its skip bounds, and prints the nanoseconds of each and the threads
// of the build: the child of the fresh-process loads), --no-terrain, --count-frames CASE (each camera of
// the case drawn once, for callgrind; with --hash-frames, each frame's hash too), and every
// Google Benchmark option (--benchmark_*=...), which is passed through to Google Benchmark.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/demo/demo_world.h"
#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "cp/fnv1a.h"
#include "cp/installed_data.h"
#include "cp/readable_file.h"
#include "cp/usable_cpus.h"
#include "render/render_frame.h"
#include "render/skip_bounds.h"
#include "render/threaded_renderer.h"
#include "tools/bench_path.h"
#include "tools/loader_messages.h"
#include "tools/relief_world.h"

namespace {

alignas(64) uint8_t Frame[640 * 480];
std::optional<Orb> World;
std::string WorldFile = "SWORLD1.DAT";
int OnlyView = -1;                 // --view=N: the summary of that view only (-1: all four)
bool NoSkip = false;               // --no-skip: frames drawn without the skip bounds
std::optional<SkipBounds> Bounds;  // the skip bounds of World, built when it is loaded
int Threads = DefaultThreads();    // --threads N: the most threads the summary draws frames on
const std::vector<BenchCamera> Path = BenchPath();
// The terrain case's image stands in the middle of the world: its top-left pixel on cell
// (kTerrainOrigin, kTerrainOrigin + kReliefSide - 1).
constexpr int32_t kTerrainOrigin = (kWorldSize - kReliefSide) / 2;

// The skip bounds the frames are drawn with: null with --no-skip.
const SkipBounds* FrameBounds() {
    return Bounds ? &*Bounds : nullptr;
}

void SetUpView(int view) {
    const ViewMode& v = ViewModeTable[view];
    World->ViewSetup(Frame, ViewModeWidth(v), ViewModeHeight(v), v.hVideo_Start, v.hVideo_End, v.vVideo_Start,
                     v.vVideo_End, v.Distance, v.vScale);
}

void SetUpCamera(const BenchCamera& c) {
    World->Place(c.X, c.Y, c.Z, 4);
    World->SetDirection(c.XAng, c.YAng, 0);
    if (c.Turn != 0) World->Turn(c.Turn);
}

double WindowPixels() {
    return double(World->hVideo_Range) * double(World->vVideo_Range);
}

// Writes every window pixel once, column by column, bottom to top, from a 256-byte texel table: the
// same stores a column renderer makes, with none of its work.
void ColumnFill(uint32_t seed) {
    static uint8_t texels[256];
    for (int i = 0; i < 256; ++i) texels[i] = static_cast<uint8_t>(40 + (i * 7 + seed) % 216);
    const int32_t pitch = World->hVideo_Size;
    uint8_t* bottom = World->Video_Origin;
    for (int32_t c = 0; c < World->hVideo_Range; ++c) {
        uint8_t* p = bottom + c;
        uint32_t t = seed + static_cast<uint32_t>(c);
        for (int32_t r = 0; r < World->vVideo_Range; ++r, p -= pitch) *p = texels[(t + r) & 255];
    }
}

void MemsetWindow(uint8_t value) {
    uint8_t* bottom = World->Video_Origin;
    for (int32_t r = 0; r < World->vVideo_Range; ++r)
        std::memset(bottom - r * World->hVideo_Size, value, World->hVideo_Range);
}

void SetFrameCounters(benchmark::State& state) {
    using benchmark::Counter;
    state.counters["fps"] = Counter(1.0, Counter::kIsIterationInvariantRate);
    state.counters["s_per_frame"] = Counter(1.0, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["s_per_pixel"] =
        Counter(WindowPixels(), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void BM_Frame(benchmark::State& state) {
    SetUpView(static_cast<int>(state.range(0)));
    SetUpCamera(Path[static_cast<size_t>(state.range(1))]);
    RenderFrame(*World, FrameBounds());  // warm-up
    for (auto _ : state) {
        RenderFrame(*World, FrameBounds());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

void BM_ColumnFill(benchmark::State& state) {
    SetUpView(static_cast<int>(state.range(0)));
    uint32_t seed = 0;
    for (auto _ : state) {
        ColumnFill(seed++);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

void BM_Memset(benchmark::State& state) {
    SetUpView(static_cast<int>(state.range(0)));
    uint8_t value = 0;
    for (auto _ : state) {
        MemsetWindow(value++);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

void BM_UpdateRays(benchmark::State& state) {
    SetUpView(0);
    SetUpCamera(Path[0]);
    int32_t turn = 8;
    for (auto _ : state) {
        World->Turn(turn);  // one turn: the direction step and a full UpdateRays
        turn = -turn;
    }
}

// Loads `file` as World, with its skip bounds unless --no-skip.
void LoadWorld(const std::string& file) {
    const LoaderMessages quiet(false);  // loads in the benchmarks would flood the report
    Bounds.reset();
    World.reset();
    World.emplace();
    World->Load(file.c_str());
    if (!NoSkip) Bounds.emplace(*World);
}

void ReloadWorld() {
    LoadWorld(WorldFile);
}

void BM_LoadWorld(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        World.reset();
        World.emplace();
        state.ResumeTiming();
        const LoaderMessages quiet(false);  // loads in the benchmarks would flood the report
        World->Load(WorldFile.c_str());
    }
}

// The load a fresh process makes (the demo's case: nothing of the arena mapped yet), timed inside a
// child `orb-bench --time-one-load` that prints its load time and then the time of building the skip
// bounds right after it, in nanoseconds, and the threads the build took. Returns false on failure.
struct FreshLoad {
    double LoadSeconds = 0;
    double BoundsSeconds = 0;
    int BoundsThreads = 0;
};
bool TimeFreshProcessLoad(FreshLoad& times) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string worldArg = "--world=" + WorldFile;
    char self[] = "/proc/self/exe";
    char mode[] = "--time-one-load";
    char* const argv[] = {self, mode, const_cast<char*>(worldArg.c_str()), nullptr};
    pid_t child;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    char* rest = nullptr;
    times.LoadSeconds = std::strtod(text.c_str(), &rest) * 1e-9;
    times.BoundsSeconds = std::strtod(rest, &rest) * 1e-9;
    times.BoundsThreads = static_cast<int>(std::strtol(rest, nullptr, 10));
    return true;
}

// The fresh process's load alone (WithBounds: with the skip bounds built after it).
template <bool WithBounds>
void BM_LoadWorldFreshProcess(benchmark::State& state) {
    double boundsSeconds = 0;
    int boundsThreads = 0;
    for (auto _ : state) {
        FreshLoad times;
        if (!TimeFreshProcessLoad(times)) {
            state.SkipWithError("the child process could not load the world");
            break;
        }
        state.SetIterationTime(times.LoadSeconds + (WithBounds ? times.BoundsSeconds : 0));
        boundsSeconds += times.BoundsSeconds;
        boundsThreads = times.BoundsThreads;
    }
    if (WithBounds) {
        state.counters["bounds_ms"] = boundsSeconds * 1e3 / static_cast<double>(state.iterations());
        state.counters["bounds_threads"] = boundsThreads;
    }
}

// --time-one-load: loads the world once, as the demo starts, then builds its skip bounds, and prints
// the nanoseconds each took and the threads the bounds were built on.
int TimeOneLoad() {
    std::optional<r3D> world;
    world.emplace();
    const auto t0 = std::chrono::steady_clock::now();
    {
        const LoaderMessages quiet(false);  // loads in the benchmarks would flood the report
        world->Load(WorldFile.c_str());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const SkipBounds bounds(*world);
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bounds.Bytes());
    std::printf("%lld %lld %d\n", static_cast<long long>(std::chrono::nanoseconds(t1 - t0).count()),
                static_cast<long long>(std::chrono::nanoseconds(t2 - t1).count()), SkipBuildThreads(*world));
    return 0;
}

void BM_BuildSkipBounds(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const SkipBounds bounds(*World);
        bytes = bounds.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_CheckWorld(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(World->CheckTables());
}

void BM_BuildDemoWorld(benchmark::State& state) {
    // Installed, the textures are in share/orb/textures; run from the build folder, in the source tree.
    const std::string installed = orb::InstalledDataFolder();
    const std::string textures = installed.empty() ? std::string(ORB_TEXTURE_DIR) : installed + "/textures";
    for (auto _ : state) {
        state.PauseTiming();
        World.reset();
        state.ResumeTiming();
        {
            r3D built;
            orb::demo::DemoWorldFigures figures;
            const std::string error = orb::demo::BuildDemoWorld(built, textures, figures);
            if (!error.empty()) state.SkipWithError(error.c_str());
        }
    }
    ReloadWorld();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs f `repetitions` times and appends the time of each run to `times`.
template <typename F>
void TimeEach(std::vector<double>& times, int repetitions, F&& f) {
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
}

// The thread counts of the summary: 1, 2, 4, 8, ... below `threads`, and `threads` itself.
std::vector<int> SummaryThreadCounts(int threads) {
    std::vector<int> counts;
    for (int t = 1; t < threads; t *= 2) counts.push_back(t);
    counts.push_back(threads);
    return counts;
}

// The per-view figures of the summary lines: for each thread count T, each camera's median frame on T
// threads, and the column fill's median, all from the same run.
// The path is measured in three rounds, each camera's 21 frames per thread count (7 a round, after two
// warm-up frames) spread over them, so that a burst of load on a shared machine spoils one round of a
// camera rather than its whole figure; the thread counts take turns at every camera, so that a drift of
// the machine's load touches them alike.
// The fill is timed between the timed frames, one fill before each: it finds the frame in the cache as
// the frame left it, and the frame finds it as the fill left it, so that the two are measured under the
// same cache conditions and their ratio does not depend on what ran before.
// The lines of one case in one view: `prefix` (e.g. "case=terrain ") before each.
std::string CaseLines(const std::string& prefix, const std::vector<BenchCamera>& cameras, int view,
                      const std::vector<int>& counts,
                      const std::vector<std::unique_ptr<ThreadedRenderer>>& renderers) {
    constexpr int kRounds = 3;
    constexpr int kFramesPerRound = 7;
    std::string lines;
    SetUpView(view);
    uint32_t seed = 0;
    std::vector<double> fillTimes;
    // frameTimes[t][camera]: the times of that camera's frames on counts[t] threads.
    std::vector<std::vector<std::vector<double>>> frameTimes(
        counts.size(), std::vector<std::vector<double>>(cameras.size()));
    for (int round = 0; round < kRounds; ++round) {
        for (size_t camera = 0; camera < cameras.size(); ++camera) {
            SetUpCamera(cameras[camera]);
            for (size_t t = 0; t < counts.size(); ++t) {
                ThreadedRenderer& renderer = *renderers[t];
                renderer.RenderFrame(*World);
                renderer.RenderFrame(*World);
                for (int i = 0; i < kFramesPerRound; ++i) {
                    TimeEach(fillTimes, 1, [&] { ColumnFill(++seed); });
                    TimeEach(frameTimes[t][camera], 1, [&] { renderer.RenderFrame(*World); });
                }
                // Its pool sleeps while the other renderers draw, as it would in a program that
                // turns to other work, rather than spinning beside their frames.
                renderer.Rest();
            }
        }
    }
    const double fill = Median(fillTimes);
    double oneThread = 0;
    for (size_t t = 0; t < counts.size(); ++t) {
        std::vector<double> frames;
        for (const std::vector<double>& times : frameTimes[t]) frames.push_back(Median(times));
        const double median = Median(frames);
        const double worst = *std::max_element(frames.begin(), frames.end());
        if (t == 0) oneThread = median;
        char line[256];
        std::snprintf(line, sizeof line,
                      "%sview=%d threads=%d median_ms=%.4f fps=%.0f ns_per_pixel=%.3f fill_ratio=%.2f "
                      "worst_ratio=%.2f speedup=%.2f\n",
                      prefix.c_str(), view, counts[t], median * 1e3, 1.0 / median,
                      median * 1e9 / WindowPixels(), median / fill, worst / median, oneThread / median);
        lines += line;
    }
    return lines;
}

// The renderers of the summary, one per thread count, with the skip bounds of the world loaded now.
std::vector<std::unique_ptr<ThreadedRenderer>> SummaryRenderers(const std::vector<int>& counts) {
    std::vector<std::unique_ptr<ThreadedRenderer>> renderers;
    for (int t : counts) {
        renderers.push_back(std::make_unique<ThreadedRenderer>(t));
        renderers.back()->UseSkipBounds(FrameBounds());
    }
    return renderers;
}

// The summary of the demo world: the path in every view (or in --view), and the sky case in view 0.
std::string Summary(int threads) {
    const std::vector<int> counts = SummaryThreadCounts(threads);
    const auto renderers = SummaryRenderers(counts);
    std::string lines;
    for (int view = 0; view < kViewModeCount; ++view) {
        if (OnlyView >= 0 && view != OnlyView) continue;
        lines += CaseLines("", Path, view, counts, renderers);
    }
    if (OnlyView <= 0) lines += CaseLines("case=sky ", SkyPoses(), 0, counts, renderers);
    return lines;
}

// A scratch folder of this process for the terrain case's files; removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orb-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) Path_ = pattern;
    }
    ~ScratchFolder() {
        if (!Path_.empty()) std::filesystem::remove_all(Path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return Path_; }  // empty: none could be made

  private:
    std::string Path_;
};

// Builds the terrain case's world (unshaded, in the world's middle) into the world file `worldFile`,
// through a grey PNG in `folder`. Returns "" or the error.
std::string BuildTerrainWorld(const std::string& folder, const std::string& worldFile) {
    World.reset();
    Bounds.reset();
    return BuildReliefWorld(folder, worldFile, kTerrainOrigin, kTerrainOrigin, orb::authoring::Shading::None);
}

// The terrain case's lines in view 0 (after them the demo world is loaded again), or "" with a message
// on standard error when its world cannot be built.
std::string TerrainSummary(int threads) {
    const ScratchFolder folder;
    const std::string worldFile = folder.Path() + "/terrain.dat";
    const std::string error = folder.Path().empty() ? std::string("cannot make a scratch folder")
                                                    : BuildTerrainWorld(folder.Path(), worldFile);
    std::string lines;
    if (!error.empty()) {
        std::fprintf(stderr, "orb-bench: the terrain case: %s\n", error.c_str());
    } else {
        LoadWorld(worldFile);
        const std::vector<int> counts = SummaryThreadCounts(threads);
        lines = CaseLines("case=terrain ", TerrainPoses(kTerrainOrigin, kTerrainOrigin), 0, counts,
                          SummaryRenderers(counts));
    }
    LoadWorld(WorldFile);
    return lines;
}

// --count-frames: each camera of the case drawn once in the view on the calling thread with RenderFrame,
// for an instruction count (valgrind --tool=callgrind --toggle-collect='RenderFrame(*': the frames
// alone, without the camera's set-up).
// With `camera` at 0 or more, only that camera of the case is drawn (one frame's count per run). With
// `hashes`, each frame's FNV-1a hash is printed after it is drawn, so that two builds' pictures can be
// compared case by case, with and without skipping.
int CountFrames(const std::string& which, int view, int camera, bool hashes) {
    std::vector<BenchCamera> cameras = which == "terrain"   ? TerrainPoses(kTerrainOrigin, kTerrainOrigin)
                                       : which == "sky"     ? SkyPoses()
                                       : which == "heights" ? HeightSweep()
                                                            : Path;
    if (camera >= static_cast<int>(cameras.size()))
        return orb::Fail("orb-bench", "--camera " + std::to_string(camera) + ": the " + which + " case has " +
                                          std::to_string(cameras.size()) + " cameras");
    if (camera >= 0) cameras = {cameras[static_cast<size_t>(camera)]};
    const ScratchFolder scratch;
    if (which == "terrain") {
        const std::string worldFile = scratch.Path() + "/terrain.dat";
        const std::string error = scratch.Path().empty() ? std::string("cannot make a scratch folder")
                                                         : BuildTerrainWorld(scratch.Path(), worldFile);
        if (!error.empty()) return orb::Fail("orb-bench", "the terrain case: " + error);
        LoadWorld(worldFile);
    } else {
        ReloadWorld();
    }
    SetUpView(view);
    for (size_t i = 0; i < cameras.size(); ++i) {
        SetUpCamera(cameras[i]);
        RenderFrame(*World, FrameBounds());
        if (hashes) {
            std::printf("%s camera=%zu hash=%016llx\n", which.c_str(), camera >= 0 ? size_t(camera) : i,
                        static_cast<unsigned long long>(orb::Fnv1a(Frame, sizeof Frame)));
        }
    }
    std::printf("%s view=%d frames=%zu\n", which.c_str(), view, cameras.size());
    return 0;
}

void RegisterBenchmarks() {
    for (int view = 0; view < kViewModeCount; ++view) {
        benchmark::RegisterBenchmark("Memset", BM_Memset)->ArgNames({"view"})->Arg(view);
        benchmark::RegisterBenchmark("ColumnFill", BM_ColumnFill)->ArgNames({"view"})->Arg(view);
        for (size_t camera = 0; camera < Path.size(); ++camera)
            benchmark::RegisterBenchmark("Frame", BM_Frame)
                ->ArgNames({"view", "camera"})
                ->Args({view, static_cast<int64_t>(camera)})
                ->MinTime(0.02);
    }
    benchmark::RegisterBenchmark("UpdateRays", BM_UpdateRays);
    benchmark::RegisterBenchmark("BuildSkipBounds", BM_BuildSkipBounds)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CheckWorld", BM_CheckWorld)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadWorld", BM_LoadWorld)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadWorldFreshProcess", BM_LoadWorldFreshProcess<false>)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7);
    benchmark::RegisterBenchmark("LoadWorldAndSkipBoundsFreshProcess", BM_LoadWorldFreshProcess<true>)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7);
    benchmark::RegisterBenchmark("BuildDemoWorld", BM_BuildDemoWorld)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    bool summaryOnly = false;
    bool timeOneLoad = false;
    bool noTerrain = false;
    std::string countFrames;
    bool hashFrames = false;
    int countCamera = -1;
    CLI::App app{
        "Times how fast Orb draws the demo world: every camera of a fixed path in each view, beside\n"
        "two baselines, and the world's load, check, build and ray figures; then the summary lines\n"
        "of each view, one per thread count.",
        "orb-bench"};
    orb::SetUpCommandLine(app);
    app.footer(
        "Every Google Benchmark option (--benchmark_filter=..., --benchmark_format=json, ...) is passed\n"
        "through; see --benchmark_list_tests for the cases.\n\n"
        "Exit status: 0 on success, 1 on a failure (named with its file), 2 on a bad command line.");
    // Arguments CLI11 does not know are kept, in order, for Google Benchmark, which refuses the ones it
    // does not know either.
    app.allow_extras();
    app.add_option("--world", WorldFile, "The world file (default SWORLD1.DAT)")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--view", OnlyView, "Print the summary lines of view N (0..3) only")
        ->type_name("N")
        ->check(orb::InRange(0, kViewModeCount - 1, "a view number"));
    app.add_option("--threads", Threads,
                   "Draw the summary's frames on 1, 2, 4, 8, ... up to N threads\n"
                   "(N from " +
                       orb::ThreadRangeText() + ";\ndefault: the machine's threads, at most 8)")
        ->type_name("N")
        ->check(orb::InRange(1, orb::MostThreads(), "a thread count"));
    app.add_flag("--no-skip", NoSkip, "Draw every walk step: no skip bounds (for comparisons)");
    app.add_flag("--summary-only", summaryOnly, "Print the summary lines only, without the benchmark cases");
    app.add_flag("--no-terrain", noTerrain,
                 "Leave the terrain case out of the summary (its world takes seconds to build)");
    app.add_option("--count-frames", countFrames,
                   "Draw each camera of the case (path, terrain, sky or heights) once\n"
                   "in --view on one thread, for an instruction count under callgrind")
        ->type_name("CASE")
        ->check(CLI::IsMember({"path", "terrain", "sky", "heights"}));
    app.add_option("--camera", countCamera, "With --count-frames: draw camera N of the case only (from 0)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--hash-frames", hashFrames,
                 "With --count-frames: print each frame's hash, to compare the\n"
                 "pictures of two builds")
        ->needs("--count-frames");
    app.add_flag("--time-one-load", timeOneLoad,
                 "Load the world once, then build its skip bounds, and print the\n"
                 "nanoseconds of each and the threads of the build (the child of\n"
                 "the fresh-process loads)");
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;
    std::vector<std::string> passed = app.remaining();
    for (const std::string& arg : passed) {
        if (arg.rfind("--benchmark_", 0) != 0 && arg.rfind("--v=", 0) != 0) {
            std::fprintf(stderr,
                         "orb-bench: The following argument was not expected: %s (see orb-bench --help)\n",
                         arg.c_str());
            return orb::kExitUsage;
        }
    }
    bool json = false;
    std::vector<char*> args{argv[0]};
    for (std::string& arg : passed) {
        if (arg == "--benchmark_format=json") json = true;
        args.push_back(arg.data());
    }
    int benchArgc = static_cast<int>(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return orb::kExitUsage;
    if (const std::string why = orb::WhyUnreadable(WorldFile); !why.empty()) {
        return orb::Fail("orb-bench", WorldFile + ": cannot open the world file: " + why);
    }
    try {
        if (timeOneLoad) return TimeOneLoad();
        if (!countFrames.empty())
            return CountFrames(countFrames, std::max(OnlyView, 0), countCamera, hashFrames);
        ReloadWorld();
        std::string summary = Summary(Threads);
        if (!noTerrain && OnlyView <= 0) summary += TerrainSummary(Threads);
        if (!summaryOnly) {
            RegisterBenchmarks();
            benchmark::RunSpecifiedBenchmarks();
        }
        // With JSON on standard output the summary goes to standard error, so both stay readable.
        std::fputs(summary.c_str(), json ? stderr : stdout);
    } catch (const std::exception& e) {
        return orb::Fail("orb-bench", WorldFile + ": " + orb::ErrorMessage(e));
    }
    benchmark::Shutdown();
    return 0;
}
