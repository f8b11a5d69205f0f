// --shot-at-exit keeps the last picture even though the game clears the
// screen on its way out; --report-time names the virtual time at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/media/png.h"
#include "tests/support/host_process.h"

namespace {

using testing_support::GameDir;
using testing_support::run_game_in;

// Keypad 0 opens the quit prompt while player 1 aims; RETURN confirms it,
// and the prompt is taken off the panel again before the fade.
const char* const kQuitScript = "20000 down kp0\n20020 up kp0\n21000 down return\n";

TEST(ExitShot, KeepsThePictureOfTheLastMomentBeforeTheEnd) {
    const struct {
        const char* name;
        std::vector<std::string> extra;
        int status;
        const char* time;
        const char* last;  // the shot that the picture at the end must equal
    } cases[] = {
        // The quit fades out and clears both pages before the program ends.
        {"quit", {}, 1, "gloobix: virtual time 21", "--shot=19999:last.png"},
        // A stop leaves the page as it is, the prompt on it.
        {"until", {"--until=20999"}, 0, "gloobix: virtual time 20999 ms\n", "--shot=20999:last.png"},
    };
    for (const auto& c : cases) {
        GameDir dir;
        dir.write("quit.keys", kQuitScript);
        std::vector<std::string> args = {
            "--headless", "--seed=42", "--input=quit.keys", c.last, "--shot-at-exit=exit.png", "--report-time"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = run_game_in(dir, args);
        const std::string err = dir.read("stderr.txt");
        EXPECT_EQ(r.status, c.status) << c.name << ": " << err;
        EXPECT_NE(err.find(c.time), std::string::npos) << c.name << ": " << err;

        host::media::IndexedImage last, exit;
        ASSERT_EQ(host::media::read_png(dir.path("last.png"), last), "") << c.name;
        ASSERT_EQ(host::media::read_png(dir.path("exit.png"), exit), "") << c.name;
        EXPECT_TRUE(std::any_of(exit.pixels.begin(), exit.pixels.end(), [](std::uint8_t p) { return p != 0; }))
            << c.name << ": the cleared page was saved";
        EXPECT_EQ(exit.pixels, last.pixels) << c.name;
    }
}

TEST(ExitShot, OptionsAreCheckedLikeTheOthers) {
    const struct {
        const char* arg;
        const char* says;
    } cases[] = {
        {"--shot-at-exit", "needs a value"},
        {"--shot-at-exit=", "needs a file name"},
        {"--report-time=1", "takes no value"},
    };
    GameDir dir;
    for (const auto& c : cases) {
        const auto r = run_game_in(dir, {"--headless", c.arg});
        EXPECT_EQ(r.status, 2) << c.arg;
        EXPECT_EQ(r.out, "") << c.arg;
        const std::string err = dir.read("stderr.txt");
        EXPECT_NE(err.find(c.says), std::string::npos) << c.arg << ": " << err;
    }
}

TEST(ExitShot, AFileInAMissingFolderIsRefusedBeforeTheGameStarts) {
    GameDir dir;
    const auto r = run_game_in(dir, {"--headless", "--until=100", "--shot-at-exit=no/such/dir/x.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("stderr.txt"),
              "gloobix: --shot-at-exit=no/such/dir/x.png: the folder no/such/dir does not exist\n");
}

}  // namespace
