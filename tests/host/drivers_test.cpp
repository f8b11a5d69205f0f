// The same command lines through both drivers of a run, the process and the
// page's run (natively, its calls into the page answered here): the same
// lines, the same console text, the same status, refused or played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/web/page_calls.h"
#include "host/web/page_run.h"
#include "tests/support/host_process.h"

// The page as a headless run sees it: no keys, no time passing on its clock,
// slices that end at once.
extern "C" {
void gx_page_slice_end(int) {}
void gx_page_samples(const std::int16_t*, int) {}
int gx_page_next_key() { return 0; }
double gx_page_now() { return 0; }
}

namespace {

using testing_support::GameDir;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome through_process(const GameDir& dir, const std::vector<std::string>& args) {
    const auto r = testing_support::run_game_in(dir, args);
    return {r.status, r.out, dir.read("stderr.txt")};
}

// In the folder of `dir`, as the page's files stand for it.
Outcome through_page(const GameDir& dir, std::vector<std::string> args) {
    std::ifstream font(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
    host::web::page_files()->put("gloob.fnt",
                                 std::string(std::istreambuf_iterator<char>(font), std::istreambuf_iterator<char>()));
    args.insert(args.begin(), "gloobix");
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path(""));
    std::ostringstream err;
    std::streambuf* was = std::cerr.rdbuf(err.rdbuf());
    Outcome o;
    o.status = host::web::run_page(std::move(args));
    std::cerr.rdbuf(was);
    std::filesystem::current_path(here);
    o.out = host::web::page_console();
    o.err = err.str();
    return o;
}

TEST(Drivers, TheProcessAndThePageRefuseAndEndAlike) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--seed=70000"}, 2, "gloobix: --seed=70000: the seed must be a number from 0 to 65535\n"},
        // Help comes before any check of what the run would take in.
        {{"--help", "--cpu=9"}, 0, ""},
        {{"--version", "--cpu-stats=s.txt"}, 0, ""},
        // The seats a --cpu list names must play in the match the switches ask for.
        {{"--cpu=3"},
         2,
         "gloobix: --cpu=3: player 3 does not play; the match has 2 players (/P3 would add the seat)\n"},
        {{"--cpu=1,4:random", "/P3"},
         2,
         "gloobix: --cpu=1,4:random: player 4 does not play; the match has 3 players (/P4 would add the seat)\n"},
        {{"--cpu=3", "-p3"}, 0, ""},
        // The game's own rules: a bad /P leaves the count as it was.
        {{"--cpu=3", "/P3", "/P9"}, 0, ""},
        {{"--cpu=all", "/P2"}, 0, ""},
        {{"--cpu-stats=s.txt"}, 2, "gloobix: --cpu-stats=s.txt: there are no computer players (--cpu=LIST)\n"},
        {{"--shot=500:nodir/a.png"}, 2, "gloobix: --shot=500:nodir/a.png: the folder nodir does not exist\n"},
        {{"--input=missing.keys"}, 2, "gloobix: --input=missing.keys: No such file or directory\n"},
        {{"--record=/dev/full"}, 2, "gloobix: --record=/dev/full: No space left on device\n"},
        {{"--wav=/dev/full"}, 2, "gloobix: --wav=/dev/full: No space left on device\n"},
        {{"--wav=s", "--record=s"},
         2,
         "gloobix: --record=s: the same file as --wav=s; two outputs cannot share one file\n"},
        {{"--shot=1:/tmp"}, 2, "gloobix: --shot=1:/tmp: not a file but a directory\n"},
        {{"--window-shot=10:w.png"},
         2,
         "gloobix: --window-shot=10:w.png: a headless run has no window (--shot saves the shown page)\n"},
        {{"--bogus", "--help"}, 0, ""},
        // Outputs that fail while or after the game runs.
        {{"--shot=500:/dev/full"}, 3, "gloobix: --shot=500:/dev/full: No space left on device\n"},
        {{"--shot-at-exit=/dev/full"}, 3, "gloobix: --shot-at-exit=/dev/full: No space left on device\n"},
        {{"--cpu=1", "--cpu-stats=/dev/full"}, 3, "gloobix: --cpu-stats=/dev/full: No space left on device\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--until=1000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string name = c.args[0];
        GameDir process_dir;
        const Outcome process = through_process(process_dir, args);
        GameDir page_dir;
        const Outcome page = through_page(page_dir, args);
        EXPECT_EQ(process.status, c.status) << name;
        EXPECT_EQ(process.err, c.says) << name;
        EXPECT_EQ(page.status, c.status) << name;
        EXPECT_EQ(page.err, c.says) << name;
        EXPECT_EQ(page.out, process.out) << name;
        EXPECT_EQ(process.out.empty(), c.status == 2) << name << ": a refused run shows nothing";
    }
}

}  // namespace
