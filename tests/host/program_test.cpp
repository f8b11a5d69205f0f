// The whole program from outside: switches, key scripts, exits, the banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/media/png.h"
#include "tests/support/host_process.h"

namespace {

using testing_support::copy_program;
using testing_support::GameDir;
using testing_support::run_game_in;
using testing_support::run_program_in;

const std::string kSetUp = "\x1B[2J\x1B[m\x1B[>1h\x1B[>5h";
std::string banner(const std::string& farewell) {
    return "\x1B[2J\x1B[m\x1B[>1l\x1B[>\x1B[>5l\n\r\x1B[33mGloobix Ver 1.00  (c) 2026 the Gloobix developers\n\r"
           "\x1B[m\n\r" +
           farewell + "\n\r";
}
const std::string kFinished = "\x82\xDC\x82\xBD\x97\x56\x82\xF1\x82\xC5\x82\xCB(^^)";
const std::string kQuitAiming = "\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)\n";
const std::string kQuitFlight = "\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)";

// A copy of the program in a folder of its own finds no font beside it.
TEST(Program, MissingFontEndsWithItsFarewellAndStatus1) {
    GameDir dir(false);
    const auto r = run_program_in(dir, copy_program(dir, "bin"), {"--headless", "--console=raw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSetUp + banner("gloob.fnt \x82\xAA\x82\xC8\x82\xA2\x82\xE6(^^;"));
    // Where it was looked for, in one line of the host's own.
    const std::string err = dir.read("stderr.txt");
    EXPECT_EQ(err.rfind("gloobix: gloob.fnt not found in the current directory, " + dir.path("bin"), 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(Program, Utf8ConsoleShowsTheFarewellAsText) {
    GameDir dir(false);
    const auto r = run_program_in(dir, copy_program(dir, "bin"), {"--headless"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("gloob.fnt がないよ(^^;"), std::string::npos);
    EXPECT_NE(r.out.find("\x1B[?25h"), std::string::npos) << "the cursor is not given back";
}

TEST(Program, HostErrorsStopBeforeTheGameStarts) {
    GameDir dir;
    dir.write("bad.keys", "100 down kp5\n50 up kp5\n");
    const struct {
        std::vector<std::string> args;
        std::string names;
    } cases[] = {
        {{"--headless", "--seed=99999"}, "--seed=99999"},
        {{"--headless", "--what"}, "--what"},
        {{"--headless", "--input=missing.keys"}, "missing.keys"},
        {{"--headless", "--input=bad.keys"}, "line 2"},
        {{"--headless", "--until=soon"}, "--until=soon"},
        // Headless there is no window whose picture could be saved.
        {{"--headless", "--window-shot=10:w.png"}, "--window-shot=10:w.png: a headless run has no window"},
    };
    for (const auto& c : cases) {
        const auto r = run_game_in(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.names;
        EXPECT_EQ(r.out, "") << c.names << ": the game started";
        const std::string err = dir.read("stderr.txt");
        EXPECT_NE(err.find(c.names), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line: " << err;
    }
}

TEST(Program, HelpAndVersion) {
    GameDir dir;
    // -h and /? are no switches of the game's, so they are the host's; help
    // comes before any other check of the command line, a malformed option
    // before or after it too.
    const std::vector<std::vector<std::string>> asks = {
        {"--help", "--cpu=4"}, {"-h", "--cpu=4"}, {"/?", "--cpu=4"}, {"--help", "--bogus"}, {"--seed=x", "-h"}};
    for (const auto& ask : asks) {
        const auto help = run_game_in(dir, ask);
        EXPECT_EQ(help.status, 0) << ask[0] << " " << ask[1];
        EXPECT_EQ(help.out.rfind("usage: gloobix", 0), 0u) << ask[0] << " " << ask[1] << ": " << help.out;
    }
    const auto version = run_game_in(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("gloobix"), std::string::npos);
}

// After the shuffle (well under 5 s for two players with three drops), the
// first player aims; keypad 0 opens the prompt and RETURN confirms it.
const char* const kQuitWhileAiming =
    "5000 down kp0\n"
    "5020 up kp0\n"
    "5300 down return\n";

TEST(Program, QuitWhileAimingEndsWithTheExtraLineFeed) {
    GameDir dir;
    dir.write("quit.keys", kQuitWhileAiming);
    const auto r = run_game_in(dir, {"--headless", "--console=raw", "--seed=1", "--input=quit.keys"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSetUp + banner(kQuitAiming));
}

TEST(Program, QuitInMidFlight) {
    GameDir dir;
    // Fire, stop the gauge late (a long flight), then quit while the drop flies.
    dir.write("quit.keys",
              "5000 down kp5\n5010 up kp5\n"
              "5400 down kp5\n5410 up kp5\n"
              "5600 down kp0\n5620 up kp0\n"
              "5800 down return\n");
    const auto r = run_game_in(dir, {"--headless", "--console=raw", "--seed=1", "--input=quit.keys"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSetUp + banner(kQuitFlight));
}

// COPY, STOP and Ctrl-C while aiming: the run goes on exactly as without them.
TEST(Program, CopyStopAndCtrlCChangeNothing) {
    GameDir dir;
    dir.write("plain.keys", kQuitWhileAiming);
    dir.write("keys.keys",
              "4000 down copy\n4010 up copy\n"
              "4100 down stop\n4110 up stop\n"
              "4200 down ctrl\n4210 down c\n4220 up c\n4230 up ctrl\n" +
                  std::string(kQuitWhileAiming));
    const auto plain =
        run_game_in(dir, {"--headless", "--console=raw", "--seed=1", "--input=plain.keys", "--shot=4900:plain.png"});
    const auto pressed =
        run_game_in(dir, {"--headless", "--console=raw", "--seed=1", "--input=keys.keys", "--shot=4900:pressed.png"});
    EXPECT_EQ(pressed.status, 1);
    EXPECT_EQ(pressed.out, plain.out);
    EXPECT_EQ(dir.read("pressed.png"), dir.read("plain.png"));
}

TEST(Program, UntilStopsAfterItsShotsWithStatus0) {
    GameDir dir;
    const auto r = run_game_in(dir, {"--headless", "--seed=7", "--shot=3000:a.png", "--until=3000"});
    EXPECT_EQ(r.status, 0);
    host::media::IndexedImage img;
    ASSERT_EQ(host::media::read_png(dir.path("a.png"), img), "");
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 400);
    // The board is up: the frame's top-left pixel is wall colour 8, shown grey.
    EXPECT_EQ(img.pixels[0], 8);
    EXPECT_NE(img.rgb[8][0], 0);
}

TEST(Program, SameSeedSameRun) {
    GameDir dir;
    run_game_in(dir, {"--headless", "--seed=321", "/P4", "/D16", "--shot=20000:a.png", "--until=20000"});
    run_game_in(dir, {"--headless", "--seed=321", "/P4", "/D16", "--shot=20000:b.png", "--until=20000"});
    run_game_in(dir, {"--headless", "--seed=322", "/P4", "/D16", "--shot=20000:c.png", "--until=20000"});
    EXPECT_EQ(dir.read("a.png"), dir.read("b.png"));
    EXPECT_NE(dir.read("a.png"), dir.read("c.png"));
}

// A round whose only open cell holds both players' start cells: every flight
// bounces round the one 8 x 8 box, so a match ends within a few turns.
std::string box_round() {
    std::string f = "GLOOBROUNDDATA\x1A";
    std::string bitmap(320, '\xFF');
    bitmap[static_cast<std::size_t>(20 * 8 + 30 / 8)] = static_cast<char>(0xFF & ~(0x80 >> (30 % 8)));
    f += bitmap;
    const unsigned char records[] = {30, 20, 15, 0, 10, 30, 20, 0, 15, 10, 5, 34, 10, 0, 15, 54, 5, 15, 15, 3};
    f.append(reinterpret_cast<const char*>(records), sizeof records);
    return f;
}

TEST(Program, AMatchPlayedToAWinnerEndsWithStatus0) {
    GameDir dir;
    dir.write("box.dat", box_round());
    // Keypad 5 pressed every 130 ms fires, stops the gauge at whatever length,
    // and at the end is the closing key (its '5' reaches the type-ahead buffer).
    std::string keys;
    for (int t = 4000; t < 300000; t += 130) {
        keys += std::to_string(t) + " down kp5\n" + std::to_string(t + 20) + " up kp5\n";
    }
    dir.write("play.keys", keys);
    const auto r = run_game_in(dir, {"--headless", "--console=raw", "--seed=5", "/D4", "/Rbox", "--input=play.keys"});
    EXPECT_EQ(r.status, 0) << dir.read("stderr.txt");
    EXPECT_EQ(r.out, kSetUp + banner(kFinished));
}

}  // namespace
