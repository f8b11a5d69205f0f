// The game's files in and out under faults: a full disk, a read-only
// folder, a killed run, a second Ctrl-C, inputs that are not files, links
// to nothing. Each case names the message, the status and what is left of
// the output: a valid file or none, never a truncated one.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/input/key_script.h"
#include "host/media/png.h"
#include "host/media/screenshot_name.h"
#include "host/media/wav_writer.h"
#include "tests/support/host_process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::copy_program;
using testing_support::GameDir;
using testing_support::run_game_in;
using testing_support::run_program_in;
using testing_support::start_game_in;
using testing_support::StartOptions;

// What must be left of an output after the run.
enum class Left {
    nothing,    // no file under the name (and no temporary one beside it)
    untouched,  // the file that stood there before, byte for byte
    png,        // a whole screenshot
    wav,        // a WAV that reads back, with sound in it
    keys,       // a recording that reads back as a key script
    gif,        // an animation that decodes whole, with a picture at least
    font,       // the built font, byte for byte
};

const char* const kOld = "the file that was here";

// Only the files a test put there, the run's own and the outputs: no
// temporary file is left behind by a failed write.
void expect_no_leftovers(const GameDir& dir, const std::string& name) {
    for (const auto& e : fs::recursive_directory_iterator(dir.path(""))) {
        const std::string f = e.path().filename().string();
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << name << ": left " << e.path();
    }
}

void expect_left(const GameDir& dir, const std::string& file, Left left, const std::string& name) {
    const std::string path = dir.path(file);
    switch (left) {
        case Left::nothing: EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << name; break;
        case Left::untouched: EXPECT_EQ(dir.read(file), kOld) << name; break;
        case Left::png: {
            host::media::IndexedImage image;
            EXPECT_EQ(host::media::read_png(path, image), "") << name;
            EXPECT_EQ(image.width, 640) << name;
            break;
        }
        case Left::wav: {
            int rate = 0;
            std::vector<std::int16_t> samples;
            ASSERT_TRUE(host::media::read_wav(path, rate, samples)) << name;
            EXPECT_GT(samples.size(), 0u) << name << ": the header counts no sound";
            break;
        }
        case Left::keys: {
            const auto parsed = host::input::parse_key_script(dir.read(file));
            EXPECT_EQ(parsed.error, "") << name;
            EXPECT_TRUE(parsed.script.seed.has_value()) << name;
            break;
        }
        case Left::gif: {
            int err = 0;
            GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
            ASSERT_NE(gif, nullptr) << name;
            EXPECT_EQ(DGifSlurp(gif), GIF_OK) << name << ": not a whole GIF";
            EXPECT_GT(gif->ImageCount, 0) << name;
            DGifCloseFile(gif, &err);
            break;
        }
        case Left::font: {
            std::ifstream in(std::string(GLOOBIX_BUILD_DIR) + "/gloob.fnt", std::ios::binary);
            EXPECT_EQ(dir.read(file), std::string(std::istreambuf_iterator<char>(in), {})) << name;
            break;
        }
    }
}

// Address space limits cannot hold a sanitized program, which reserves
// terabytes for its shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A computer match runs long enough (seconds of wall time) to be hit
// while it plays.
const std::vector<std::string> kLongRun = {"--headless", "--cpu=all", "/D16", "--seed=7"};

// Until the run is under way: the first second of sound has reached its
// WAV (out.wav or wav.wav), however slow the machine (sanitizers, a loaded
// host).
void wait_for_a_second_of_sound(const GameDir& dir) {
    constexpr std::uintmax_t kSecond = 44 + 2 * 48000;
    for (int waited = 0; waited < 60000; waited += 10) {
        for (const char* name : {"out.wav", "wav.wav"}) {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(dir.path(name), ec);
            if (!ec && size >= kSecond) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The least address space, to a MiB, in which a run with `args` gets to
// its first millisecond: the computer players' tables, made on their first
// plan, then cannot fit.
long least_memory_to_start(std::vector<std::string> args) {
    args.emplace_back("--until=1");
    long fails = 1, starts = 1024;  // MiB
    while (starts - fails > 1) {
        const long mid = (fails + starts) / 2;
        GameDir dir;
        StartOptions how;
        how.memory_limit = mid << 20;
        (start_game_in(dir, args, how).wait() == 0 ? starts : fails) = mid;
    }
    return starts << 20;
}

TEST(HostFiles, FaultsAreNamedAndLeaveNoBrokenFile) {
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string set_up;  // "fifo", "dir", "dangling", "old", "zero-link", "readonly"
        StartOptions how;
        int signal;  // sent (twice for a negative number) once the run is under way
        int status;
        const char* says;  // on stderr; empty: stderr empty
        const char* output;
        Left left;
    } cases[] = {
        // A full disk (the file size limit) cuts the sound short: the WAV
        // keeps what reached it, and the run says so and fails.
        {"wav on a full disk",
         {"--headless", "--cpu=all", "--until=60000", "--wav=out.wav"},
         "",
         {40000, false},
         0,
         3,
         "gloobix: --wav=out.wav: File too large",
         "out.wav",
         Left::wav},
        // A picture that does not fit leaves the old file as it was.
        {"shot on a full disk",
         {"--headless", "--until=2000", "--shot=1500:out.png"},
         "old",
         {1000, false},
         0,
         3,
         "gloobix: --shot=1500:out.png: File too large",
         "out.png",
         Left::untouched},
        {"exit shot on a full disk",
         {"--headless", "--until=2000", "--shot-at-exit=out.png"},
         "",
         {1000, false},
         0,
         3,
         "gloobix: --shot-at-exit=out.png: File too large",
         "out.png",
         Left::nothing},
        {"stats on a full disk",
         {"--headless", "--cpu=all", "--until=3000", "--cpu-stats=out.txt"},
         "old",
         {200, false},
         0,
         3,
         "gloobix: --cpu-stats=out.txt: File too large",
         "out.txt",
         Left::untouched},
        {"recording on a full disk",
         {"--headless", "--cpu=all", "--until=60000", "--record=out.keys"},
         "",
         {200, false},
         0,
         3,
         "gloobix: --record=out.keys: File too large",
         "out.keys",
         Left::keys},
        // Refused before the game starts, the old file kept.
        {"read-only folder",
         {"--headless", "--until=100", "--shot-at-exit=ro/out.png"},
         "readonly",
         {0, true},
         0,
         2,
         "gloobix: --shot-at-exit=ro/out.png: cannot write in the folder ro (Permission denied)",
         "ro/out.png",
         Left::untouched},
        {"killed mid-run",
         {"--wav=out.wav", "--record=rec.keys"},
         "",
         {},
         SIGKILL,
         128 + SIGKILL,
         "",
         "out.wav",
         Left::wav},
        {"killed mid-run, the recording",
         {"--wav=out.wav", "--record=out.keys"},
         "",
         {},
         SIGKILL,
         128 + SIGKILL,
         "",
         "out.keys",
         Left::keys},
        {"second Ctrl-C",
         {"--wav=out.wav", "--record=rec.keys"},
         "",
         {},
         -SIGINT,
         128 + SIGINT,
         "",
         "out.wav",
         Left::wav},
        {"second Ctrl-C, the recording",
         {"--wav=wav.wav", "--record=out.keys"},
         "",
         {},
         -SIGINT,
         128 + SIGINT,
         "",
         "out.keys",
         Left::keys},
        // Inputs that are not files: refused at once, a FIFO never opened.
        {"FIFO as input",
         {"--headless", "--input=in"},
         "fifo",
         {},
         0,
         2,
         "gloobix: --input=in: not a regular file but a FIFO",
         "out",
         Left::nothing},
        {"device as input",
         {"--headless", "--input=/dev/zero"},
         "",
         {},
         0,
         2,
         "gloobix: --input=/dev/zero: not a regular file but a character device",
         "out",
         Left::nothing},
        {"folder as input",
         {"--headless", "--input=in"},
         "dir",
         {},
         0,
         2,
         "gloobix: --input=in: not a regular file but a directory",
         "out",
         Left::nothing},
        {"dangling link as input",
         {"--headless", "--input=in"},
         "dangling",
         {},
         0,
         2,
         "gloobix: --input=in: No such file or directory",
         "out",
         Left::nothing},
        {"key script past its limit",
         {"--headless", "--input=in"},
         "huge",
         {},
         0,
         2,
         "gloobix: --input=in: larger than the limit of 16 MiB",
         "out",
         Left::nothing},
        // Outputs that are not places for a file.
        {"dangling link as output",
         {"--headless", "--until=100", "--shot=50:in"},
         "dangling",
         {},
         0,
         2,
         "gloobix: --shot=50:in: a symbolic link to nothing",
         "out",
         Left::nothing},
        {"folder as output",
         {"--headless", "--until=100", "--wav=in"},
         "dir",
         {},
         0,
         2,
         "gloobix: --wav=in: not a file but a directory",
         "out",
         Left::nothing},
        {"FIFO nobody reads as output",
         {"--headless", "--until=100", "--record=in"},
         "fifo",
         {},
         0,
         2,
         "gloobix: --record=in: a FIFO that nobody reads",
         "out",
         Left::nothing},
        // A device is written as it is.
        {"/dev/null as every output",
         {"--headless", "--cpu=all", "--until=3000", "--shot=1000:/dev/null", "--shot-at-exit=/dev/null",
          "--wav=/dev/null", "--record=/dev/null", "--cpu-stats=/dev/null"},
         "",
         {},
         0,
         0,
         "",
         "out",
         Left::nothing},
        // Two outputs on one file, through a link too, would spoil each
        // other; so would an output over a file the run reads.
        {"two streams on one file",
         {"--headless", "--until=100", "--wav=out", "--record=out"},
         "",
         {},
         0,
         2,
         "gloobix: --record=out: the same file as --wav=out; two outputs cannot share one file",
         "out",
         Left::nothing},
        {"the GIF and the sound through a hard link",
         {"--headless", "--until=100", "--gif=out", "--wav=in"},
         "hardlink",
         {},
         0,
         2,
         "gloobix: --wav=in: the same file as --gif=out; two outputs cannot share one file",
         "out",
         Left::untouched},
        {"a recording over the round",
         {"--headless", "--until=100", "/Rmaze", "--record=maze.dat"},
         "",
         {},
         0,
         2,
         "gloobix: --record=maze.dat: the run reads a file of this name (the round maze.dat); an output may not take "
         "its place",
         "maze.dat",
         Left::nothing},
        {"a shot over the font",
         {"--headless", "--until=100", "--shot=50:gloob.fnt"},
         "",
         {},
         0,
         2,
         "gloobix: --shot=50:gloob.fnt: the run reads a file of this name (the font); an output may not take its place",
         "gloob.fnt",
         Left::font},
        {"a recording over the key script",
         {"--headless", "--input=out", "--record=out"},
         "old",
         {},
         0,
         2,
         "gloobix: --record=out: the run reads a file of this name (the key script); an output may not take its place",
         "out",
         Left::untouched},
        // Refused as cp refuses it, rather than renamed over.
        {"a read-only file of another user",
         {"--headless", "--until=100", "--shot-at-exit=out"},
         "readonly-file",
         {0, true},
         0,
         2,
         "gloobix: --shot-at-exit=out: Permission denied",
         "out",
         Left::untouched},
        {"FIFO nobody reads as the GIF",
         {"--headless", "--until=100", "--gif=in"},
         "fifo",
         {},
         0,
         2,
         "gloobix: --gif=in: a FIFO that nobody reads",
         "out",
         Left::nothing},
        // The GIF is whole at every moment: what was recorded before the
        // disk filled, or before the kill.
        {"GIF on a full disk",
         {"--headless", "--cpu=all", "--until=60000", "--gif=out.gif"},
         "",
         {30000, false},
         0,
         3,
         "gloobix: --gif=out.gif: File too large",
         "out.gif",
         Left::gif},
        {"killed mid-run, the GIF",
         {"--wav=wav.wav", "--gif=out.gif"},
         "",
         {},
         SIGKILL,
         128 + SIGKILL,
         "",
         "out.gif",
         Left::gif},
        // Computer players' tables past the memory there is: said, the
        // outputs closed as on any ending. The run gets just the memory it
        // needs to start (-1).
        {"out of memory",
         {"--headless", "--cpu=all", "/P4", "/D16", "--seed=7", "--record=out.keys"},
         "",
         {0, false, -1},
         0,
         4,
         "gloobix: out of memory",
         "out.keys",
         Left::keys},
        // What stands under a round's or the font's name is said.
        {"a folder as the round",
         {"--headless", "--until=100", "/Rin.dat"},
         "dir",
         {},
         0,
         0,
         "gloobix: round in.dat is a folder; the built-in field is played",
         "out",
         Left::nothing},
        {"an unreadable round",
         {"--headless", "--until=100", "/Rout"},
         "unreadable-round",
         {0, true},
         0,
         0,
         "gloobix: round out.dat cannot be read: Permission denied; the built-in field is played",
         "out",
         Left::nothing},
        {"an unreadable font where the user stands",
         {"--headless", "--until=100"},
         "unreadable-font",
         {0, true},
         0,
         1,
         "gloobix: gloob.fnt cannot be read: Permission denied",
         "out",
         Left::nothing},
        // Said, but the run may well have ended as it should.
        {"a shot whose time never came",
         {"--headless", "--until=100", "--shot=200:out.png"},
         "",
         {},
         0,
         0,
         "gloobix: --shot=200:out.png: not written, the run ended at 100 ms",
         "out.png",
         Left::nothing},
    };
    for (const Case& c : cases) {
        GameDir dir;
        const std::string name = c.name;
        if (c.set_up == "fifo") {
            ASSERT_EQ(mkfifo(dir.path("in").c_str(), 0644), 0);
        }
        if (c.how.memory_limit != 0 && kSanitized) continue;
        if (c.set_up == "dir") fs::create_directory(dir.path(c.args.back() == "/Rin.dat" ? "in.dat" : "in"));
        if (c.set_up == "hardlink") {
            dir.write("out", kOld);
            fs::create_hard_link(dir.path("out"), dir.path("in"));
        }
        // Files of the test's user (root's, when root, who runs the game as
        // nobody) that the game's user may not write or read.
        if (c.set_up == "readonly-file" || c.set_up == "unreadable-round" || c.set_up == "unreadable-font") {
            const std::string file = c.set_up == "readonly-file"     ? "out"
                                     : c.set_up == "unreadable-font" ? "gloob.fnt"
                                                                     : "out.dat";
            if (file != "gloob.fnt") dir.write(file, kOld);
            fs::permissions(dir.path(""), fs::perms::all);
            fs::permissions(dir.path(file), c.set_up == "readonly-file"
                                                ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                                                : fs::perms::none);
            if (geteuid() != 0 && ::access(dir.path(file).c_str(), c.set_up == "readonly-file" ? W_OK : R_OK) == 0) {
                continue;
            }
        }
        if (c.set_up == "dangling") fs::create_symlink(dir.path("nothing"), dir.path("in"));
        if (c.set_up == "huge") dir.write("in", std::string(16u * 1024 * 1024 + 1, '#'));
        if (c.set_up == "old") dir.write(c.output, kOld);
        if (c.set_up == "readonly") {
            fs::create_directory(dir.path("ro"));
            dir.write("ro/out.png", kOld);
            fs::permissions(dir.path(""), fs::perms::all);
            fs::permissions(dir.path("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
            if (geteuid() != 0) {
                // Still not writable: the test would need to be some other user.
                if (::access(dir.path("ro").c_str(), W_OK) == 0) continue;
            }
        }
        std::vector<std::string> args = c.args;
        if (c.signal != 0) args.insert(args.begin(), kLongRun.begin(), kLongRun.end());
        StartOptions how = c.how;
        if (how.memory_limit < 0) how.memory_limit = least_memory_to_start(c.args);
        const auto run = start_game_in(dir, args, how);
        if (c.signal != 0) {
            wait_for_a_second_of_sound(dir);
            run.signal(c.signal < 0 ? -c.signal : c.signal);
            if (c.signal < 0) run.signal(-c.signal);
        }
        EXPECT_EQ(run.wait(), c.status) << name << ": " << dir.read("stderr.txt");
        const std::string err = dir.read("stderr.txt");
        if (*c.says == '\0') {
            EXPECT_EQ(err, "") << name;
        } else {
            EXPECT_EQ(err, std::string(c.says) + "\n") << name;
        }
        if (c.status == 2) {
            EXPECT_EQ(dir.read("stdout.txt"), "") << name << ": the game started";
        }
        expect_left(dir, c.output, c.left, name);
        expect_no_leftovers(dir, name);
        if (c.set_up == "readonly") fs::permissions(dir.path("ro"), fs::perms::owner_all);
    }
}

// A second run writing a stream that a run is writing is turned away at
// its start, before it opens any output: the first run's file stays whole,
// and the second's other stream is left as it was.
TEST(HostFiles, ASecondWriterOfAStreamIsRefused) {
    const struct {
        const char* option;
        const char* file;
        Left left;
    } cases[] = {
        {"--record=", "out.keys", Left::keys},
        {"--gif=", "out.gif", Left::gif},
        {"--wav=", "out.wav", Left::wav},
    };
    for (const auto& c : cases) {
        GameDir dir;
        const std::string out = std::string(c.option) + c.file;
        std::vector<std::string> first = kLongRun;
        first.push_back(out);
        if (c.left != Left::wav) first.emplace_back("--wav=wav.wav");
        const auto run = start_game_in(dir, first);
        wait_for_a_second_of_sound(dir);
        const std::string other = c.left == Left::wav ? "--record=second" : "--wav=second";
        dir.write("second", kOld);
        const auto second = testing_support::run_game_in(dir, {"--headless", "--until=100", other, out});
        EXPECT_EQ(second.status, 2) << out;
        EXPECT_EQ(second.out, "") << out << ": the game started";
        EXPECT_EQ(dir.read("stderr.txt"),
                  "gloobix: " + out + ": another program is writing this file (it is locked)\n");
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 128 + SIGTERM) << out;
        expect_left(dir, c.file, c.left, out);
        expect_left(dir, "second", Left::untouched, out + ": the second run's other stream");
    }
}

// F12 takes the first name nothing stands under; a link to nothing is
// passed over and left as it is, never written through.
TEST(HostFiles, ScreenshotNamesAreClaimedWithoutFollowingLinks) {
    GameDir dir;
    fs::create_symlink(dir.path("elsewhere.png"), dir.path("gloobix-001.png"));
    dir.write("gloobix-002.png", kOld);
    const host::media::ClaimedName first = host::media::claim_screenshot_name(dir.path(""));
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(fs::path(first.name).filename(), "gloobix-003.png");
    const host::media::ClaimedName second = host::media::claim_screenshot_name(dir.path(""));
    EXPECT_EQ(fs::path(second.name).filename(), "gloobix-004.png");
    EXPECT_FALSE(fs::exists(dir.path("elsewhere.png")));
    EXPECT_EQ(dir.read("gloobix-002.png"), kOld);
}

// The font and the rounds are found where the user stands, then beside the
// program; what cannot be found or is not a round is said in one line.
TEST(HostFiles, FontAndRoundsAreFoundBesideTheProgram) {
    const std::string round_file = std::string(GLOOBIX_BUILD_DIR) + "/rounds/maze.dat";
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool font_beside;
        bool round_beside;
        bool bad_round_here;
        int status;
        const char* says;
    } cases[] = {
        {"font beside the program", {"--until=3000"}, true, false, false, 0, ""},
        {"round beside the program", {"--until=3000", "/Rmaze"}, true, true, false, 0, ""},
        {"round where the user stands wins",
         {"--until=3000", "/Rmaze"},
         true,
         true,
         true,
         0,
         "gloobix: round maze.dat does not start as a round file does; the built-in field is played\n"},
        {"round with a start cell off the field",
         {"--until=3000", "/Roff.dat"},
         true,
         false,
         false,
         0,
         "gloobix: round off.dat puts player 3's start cell off the playfield; the built-in field is played\n"},
        // Then the installed rounds folder, whatever the build was told it is.
        {"round nowhere",
         {"--until=3000", "/Rnone"},
         true,
         false,
         false,
         0,
         "gloobix: round none.dat not found in the current directory, @/rounds/none.dat, "},
    };
    for (const auto& c : cases) {
        GameDir dir(false);
        const std::string program = copy_program(dir, "bin");
        if (c.font_beside) fs::copy_file(std::string(GLOOBIX_BUILD_DIR) + "/gloob.fnt", dir.path("bin/gloob.fnt"));
        if (c.round_beside) {
            fs::create_directories(dir.path("bin/rounds"));
            fs::copy_file(round_file, dir.path("bin/rounds/maze.dat"));
        }
        if (c.bad_round_here) dir.write("maze.dat", "not a round");
        // The maze with player 3's start column past the playfield's 60.
        std::ifstream in(round_file, std::ios::binary);
        std::string off((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        off.at(15 + 320 + 2 * 5) = static_cast<char>(60);
        dir.write("off.dat", off);
        std::vector<std::string> args = {"--headless", "--shot-at-exit=end.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_program_in(dir, program, args);
        EXPECT_EQ(r.status, c.status) << c.name;
        std::string says = c.says;
        if (const auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, dir.path("bin"));
        const std::string err = dir.read("stderr.txt");
        if (says.empty() || says.back() == '\n') {
            EXPECT_EQ(err, says) << c.name;
        } else {
            EXPECT_EQ(err.rfind(says, 0), 0u) << c.name << ": " << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": " << err;
        }
        host::media::IndexedImage end;
        ASSERT_EQ(host::media::read_png(dir.path("end.png"), end), "") << c.name;
        EXPECT_NE(r.out.find('\x1B'), std::string::npos) << c.name << ": the game did not start";
    }
}

}  // namespace
