// SPDX-License-Identifier: MIT
// orb-world: inspects world files.
//
//   orb-world info FILE                       header, rows and clusters per scale, table levels
//   orb-world cluster FILE S K                DumpCluster(S, K)
//   orb-world position FILE DC DK NC NK       DumpPosition(DC, DK, NC, NK)
//   orb-world check FILE                      every invariant of the world, defect by defect
//
// A file that cannot be loaded gives one line with the file and the error's text and exit status 1;
// bad slot or cluster numbers likewise; `check` exits 1 when it finds defects. A bad command line
// exits 2. Standard output holds the command's output alone: the world loader's own lines go to
// standard error with --verbose, else nowhere.
#include <array>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "authoring/compile/world_invariants.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "cp/dynvect/dvect_error.h"
#include "cp/readable_file.h"
#include "tools/loader_messages.h"
#include "world/r3d.h"

namespace {

// Distinct elements reachable per level, walking the rows by the world's own conventions. Rows and
// list pairs that many slots and clusters share are walked once.
struct Reach {
    std::unordered_set<uint32_t> PatternRows, PatternLists, Patterns, ZRows, ZLists, StartRows, RefRows;
    std::set<std::array<uint32_t, 5>> Profiles;  // {VerZ, VerP, FlatZ, FlatP rows, clusters} walked
    std::unordered_set<uint64_t> ListPairs;      // {z list, pattern list} walked
};

// A prefix width as info shows it.
void PrintWidth(const char* table, int32_t width) {
    if (width < 0) {
        std::printf("\t %-20s = unknown (the element offsets fit no width)\n", table);
    } else {
        std::printf("\t %-20s = %d\n", table, width);
    }
}

void Info(const r3D& world) {
    std::printf("\nHeader\n");
    std::printf("\t %-20s = %d\n", "SizeX", world.SizeX);
    std::printf("\t %-20s = %d\n", "SizeY", world.SizeY);
    std::printf("\t %-20s = %d\n", "MaxScale", world.MaxScale);

    // The writer's choice, as the element offsets of the deepest levels show it.
    const WorldPrefixes widths = LoadedPrefixWidths(world);
    std::printf("\nLength prefixes of the deepest levels (bytes)\n");
    std::printf("\t %-20s = 1 (the pattern mask)\n", "Patterns");
    PrintWidth("ZStarts", widths.ZStarts);
    PrintWidth("HStarts", widths.HStarts);
    PrintWidth("HRefs", widths.HRefs);

    Reach reach;
    std::printf("\nRows and clusters\n\t %5s %12s %8s %10s %12s %8s %10s\n", "scale", "x-rows", "",
                "clusters", "y-rows", "", "clusters");
    int64_t totalClusters = 0;
    for (int32_t d = 0; d <= world.MaxScale; ++d) {
        int32_t filled[2] = {0, 0};
        int64_t clusters[2] = {0, 0};
        for (int32_t o : {XRows, YRows}) {
            for (int32_t r = 0; r < ScaleRowsOf(d); ++r) {
                const int32_t s = RowSlot(o, d, r);
                if (HStarts[s] == 0) continue;
                const int32_t n = world.RowClusterCount(s);
                ++filled[o];
                clusters[o] += n;
                reach.PatternRows.insert(VerPatterns[s]);
                reach.PatternRows.insert(FlatPatterns[s]);
                reach.ZRows.insert(VerZStarts[s]);
                reach.ZRows.insert(FlatZStarts[s]);
                reach.StartRows.insert(HStarts[s]);
                reach.RefRows.insert(HRefsUp[s]);
                reach.RefRows.insert(HRefsDown[s]);
                const std::array<uint32_t, 5> profile{VerZStarts[s], VerPatterns[s], FlatZStarts[s],
                                                      FlatPatterns[s], static_cast<uint32_t>(n)};
                if (!reach.Profiles.insert(profile).second) continue;
                for (int32_t k = 0; k < n; ++k) {
                    for (int flat = 0; flat < 2; ++flat) {
                        if (flat && k == n - 1) break;
                        const uint32_t zl = RowRefs(flat ? FlatZStarts[s] : VerZStarts[s])[k];
                        const uint32_t pl = RowRefs(flat ? FlatPatterns[s] : VerPatterns[s])[k];
                        reach.ZLists.insert(zl);
                        reach.PatternLists.insert(pl);
                        if (!reach.ListPairs.insert(uint64_t{zl} << 32 | pl).second) continue;
                        for (int32_t i = 0; ZList(zl)[i] != kHeightEnd; ++i) {
                            if (PatternList(pl)[i] != 0) reach.Patterns.insert(PatternList(pl)[i]);
                        }
                    }
                }
            }
        }
        totalClusters += clusters[0] + clusters[1];
        std::printf("\t %5d %5d of %4d %10lld %12d of %4d %10lld\n", d, filled[0], ScaleRowsOf(d),
                    static_cast<long long>(clusters[0]), filled[1], ScaleRowsOf(d),
                    static_cast<long long>(clusters[1]));
    }
    std::printf("\t %-20s = %lld\n", "clusters", static_cast<long long>(totalClusters));

    std::printf("\nTable levels (level 0 is the top array)\n\t %-10s %5s %10s %12s\n", "table", "level",
                "elements", "bytes");
    struct Row {
        const char* Table;
        const orb::DVect* Store;
        std::vector<size_t> Elements;
    };
    const Row rows[] = {
        {"Patterns",
         &world.Patterns,
         {1, reach.PatternRows.size(), reach.PatternLists.size(), reach.Patterns.size()}},
        {"ZStarts", &world.ZStarts, {1, reach.ZRows.size(), reach.ZLists.size()}},
        {"HStarts", &world.HStarts, {1, reach.StartRows.size()}},
        {"HRefs", &world.HRefs, {1, reach.RefRows.size()}},
    };
    int64_t totalBytes = 0;
    for (const Row& row : rows) {
        for (int32_t l = 0; l < row.Store->LevelCount(); ++l) {
            const orb::DVectLevel* level = row.Store->Level(l);
            const int64_t bytes = l == 0 ? level->New_Len : level->ROM_Len;
            totalBytes += bytes;
            std::printf("\t %-10s %5d %10zu %12lld\n", row.Table, l, row.Elements[l],
                        static_cast<long long>(bytes));
        }
    }
    std::printf("\t %-20s = %lld\n", "table bytes", static_cast<long long>(totalBytes));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Inspects world files (orb-world COMMAND --help describes each command).", "orb-world"};
    orb::SetUpCommandLine(app, {"info FILE", "cluster FILE S K", "position FILE DC DK NC NK", "check FILE"});
    app.fallthrough();  // the commands inherit it: --verbose before or after the command
    std::string file;
    std::vector<int32_t> args(4, 0);
    CLI::App* info = app.add_subcommand("info",
                                        "The header, the filled rows and clusters per scale and\n"
                                        "orientation, and the elements and bytes of every table level");
    CLI::App* cluster = app.add_subcommand("cluster", "Every table entry of cluster K of the row in slot S");
    CLI::App* position = app.add_subcommand("position",
                                            "A ray position: the clusters DK of row NC and NK of row DC\n"
                                            "(row slots)");
    CLI::App* check = app.add_subcommand("check",
                                         "The world against every invariant the renderer relies on\n"
                                         "(exit status 1 when it finds defects)");
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Show the world loader's own lines, on standard error");
    for (CLI::App* command : {info, cluster, position, check}) {
        command->group("Commands");
        command->add_option("FILE", file, "The world file")->required()->check(orb::NotEmpty("a file name"));
    }
    cluster->add_option("S", args[0], "Row slot")->required();
    cluster->add_option("K", args[1], "Cluster of the row")->required();
    position->add_option("DC", args[0], "Row slot DC")->required();
    position->add_option("DK", args[1], "Cluster DK of row NC")->required();
    position->add_option("NC", args[2], "Row slot NC")->required();
    position->add_option("NK", args[3], "Cluster NK of row DC")->required();
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;

    if (const std::string why = orb::WhyUnreadable(file); !why.empty()) {
        return orb::Fail("orb-world", file + ": cannot open the world file: " + why);
    }
    try {
        r3D world;
        {
            const LoaderMessages loader(verbose);
            world.Load(file.c_str());
        }
        if (*info) {
            Info(world);
        } else if (*cluster) {
            world.DumpCluster(args[0], args[1]);
        } else if (*position) {
            world.DumpPosition(args[0], args[1], args[2], args[3]);
        } else {
            const std::vector<std::string> defects = orb::compile::CheckWorld(world, 50);
            for (const std::string& d : defects) std::printf("%s\n", d.c_str());
            std::printf("%s: %s\n", file.c_str(),
                        defects.empty() ? "every invariant holds" : "DEFECTS FOUND");
            return defects.empty() ? 0 : orb::kExitFailure;
        }
    } catch (const std::exception& e) {
        return orb::Fail("orb-world", file + ": " + orb::ErrorMessage(e));
    }
    return 0;
}
