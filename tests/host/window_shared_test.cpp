// A shared match with one peer in a window, on a desktop of its own and
// against headless peers on loopback: the host's waiting room as the window
// shows it, Enter starting the match, the match ending as a headless shared
// match does; a held follower's window still answering a close request.
// Every wait is bounded and waits for what is shown or written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/media/host_font.h"
#include "host/media/png.h"
#include "host/media/shown_page.h"
#include "host/run/waiting_screen.h"
#include "tests/support/desktop.h"

namespace {

using testing_support::Desktop;
using testing_support::GameDir;
using testing_support::poll_until;
using testing_support::RgbImage;

host::media::HostFont built_font() {
    std::ifstream in(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
    host::media::HostFont font;
    font.set(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return font;
}

// Whether the screen shows the machine-sized page `want` left of column
// `x_end`.
bool shows(const RgbImage& screen, const host::media::Rect& inside, const host::media::IndexedImage& want,
           int x_end = 640) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < x_end; ++x) {
            const auto& rgb = want.rgb[want.pixels[static_cast<std::size_t>(y * 640 + x)]];
            const std::uint8_t* got = testing_support::machine_pixel(screen, inside, x, y);
            if (!got || got[0] != rgb[0] || got[1] != rgb[1] || got[2] != rgb[2]) return false;
        }
    }
    return true;
}

// Whether the screen shows the waiting room `room` as the window draws it,
// left of the round trips (their figures are the network's).
bool shows_waiting(const RgbImage& screen, const host::media::Rect& inside, const host::RoomView& room) {
    static const host::media::HostFont font = built_font();
    host::media::ShownPage page;
    host::draw_waiting_screen(room, page, font);
    return shows(screen, inside, page.indexed(), host::kWaitRoundTripX);
}

// The host's room from its stderr (dir/`file`): HOST:PORT and the code.
bool room_of(const GameDir& dir, const std::string& file, std::string& address, std::string& code) {
    std::smatch m;
    const std::string err = dir.read(file);
    static const std::regex join("join it with: gloobix --join=([^ /]+)/([A-Z0-9]+)");
    if (!std::regex_search(err, m, join)) return false;
    address = m[1];
    code = m[2];
    return true;
}

// A peer left running in `dir`, its stderr in dir/NAME.err; on `display`
// when given, else headless.
testing_support::Started start_peer(const GameDir& dir, const std::string& name, std::vector<std::string> args,
                                    const std::string& display = "") {
    if (display.empty()) args.insert(args.begin(), "--headless");
    testing_support::Started s;
    s.pid = fork();
    if (s.pid == 0) {
        if (chdir(dir.path("").c_str()) != 0) _exit(127);
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("XDG_CONFIG_HOME", dir.path("config-" + name).c_str(), 1);
            // The display libraries keep a little memory to the end.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
        if (std::FILE* err = std::fopen(dir.path(name + ".err").c_str(), "w")) dup2(fileno(err), STDERR_FILENO);
        if (std::FILE* null = std::fopen("/dev/null", "r+")) {
            dup2(fileno(null), STDIN_FILENO);
            dup2(fileno(null), STDOUT_FILENO);
        }
        testing_support::exec_game(args);
    }
    return s;
}

testing_support::Started start_headless(const GameDir& dir, const std::string& name, std::vector<std::string> args) {
    return start_peer(dir, name, std::move(args));
}

testing_support::Started start_windowed(const Desktop& desktop, const GameDir& dir, const std::string& name,
                                        std::vector<std::string> args) {
    return start_peer(dir, name, std::move(args), desktop.display());
}

bool exited(const testing_support::Started& s, int& status) {
    int raw = 0;
    if (waitpid(s.pid, &raw, WNOHANG) != s.pid) return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

// The window hosts /P3: seat 1 its computer, seats 2 and 3 offered. The
// waiting room shows the code, both join lines and the open seats; a
// headless peer takes seat 2 and shows there; Enter starts the match with
// the computer in seat 3; both machines end it with the same recording and
// picture, which one process replaying the recording makes too.
TEST(WindowShared, TheWaitingRoomShowsTheRoomAndItsPeersAndEnterStartsTheMatch) {
    Desktop desktop("1366x768");
    if (!desktop.ok()) GTEST_SKIP() << "no Xvfb, xdotool, xwininfo or xwd";
    GameDir dir;
    const std::vector<std::string> match = {"/P3", "/D2"};
    std::vector<std::string> args = {"--host=127.0.0.1:0", "--cpu=1", "--seed=5", "--record=host.rec",
                                     "--shot-at-exit=host.png"};
    args.insert(args.end(), match.begin(), match.end());
    const auto host = desktop.start_game(dir, args);
    std::string address, code;
    ASSERT_TRUE(poll_until([&] { return room_of(dir, "stderr.txt", address, code); })) << dir.read("stderr.txt");
    const std::string id = desktop.window();
    ASSERT_NE(id, "") << dir.read("stderr.txt");
    const host::media::Rect inside = desktop.inside(id);

    host::RoomView room;
    room.code = code;
    room.address = address;
    room.me = 1;
    room.seats = {{{host::RoomView::Seat::computer, 0},
                   {host::RoomView::Seat::open, 0},
                   {host::RoomView::Seat::open, 0},
                   {host::RoomView::Seat::absent, 0}}};
    room.peers = {{1, 0}};
    RgbImage screen;
    EXPECT_TRUE(desktop.grab_until(screen, [&](const RgbImage& s) { return shows_waiting(s, inside, room); }))
        << "the waiting room with its code, join lines and open seats";

    const auto peer = start_headless(
        dir, "peer",
        {"--join=" + address + "/" + code, "--seats=2", "--cpu=2", "--record=peer.rec", "--shot-at-exit=peer.png"});
    room.seats[1] = {host::RoomView::Seat::taken, 2};
    room.peers = {{1, 0}, {2, 0}};
    EXPECT_TRUE(desktop.grab_until(screen, [&](const RgbImage& s) { return shows_waiting(s, inside, room); }))
        << "peer 2 in seat 2";
    EXPECT_TRUE(poll_until([&] {
        return std::regex_search(desktop.window_name(id),
                                 std::regex("room " + code + ": you [0-9]+ ms, peer 2 [0-9]+ ms"));
    })) << "the title names the peers and their round trips: "
        << desktop.window_name(id);

    desktop.keys(id, "Return");
    EXPECT_TRUE(poll_until([&] {
        return std::regex_search(desktop.window_name(id), std::regex("^Gloobix - computer: 1 normal, 3 normal - room " +
                                                                     code + ": you [0-9]+ ms, peer 2 [0-9]+ ms$"));
    })) << "during the match the title names the computer's seats and the room: "
        << desktop.window_name(id);
    // A computer in a window leaves the winner screen's closing key to the
    // person; the screen stands still (nothing pulses on it), and a key
    // then ends the match on every machine, whichever leads.
    int host_status = -1;
    RgbImage last;
    desktop.grab(last);
    bool ended = false;
    for (int i = 0; i < 240 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        desktop.grab(screen);
        if (screen.rgb == last.rgb) desktop.keys(id, "a");
        last = screen;
        ended = exited(host, host_status);
    }
    ASSERT_TRUE(ended) << "the match did not end: " << dir.read("stderr.txt");
    EXPECT_EQ(host_status, 0) << dir.read("stderr.txt");
    EXPECT_EQ(peer.wait(), 0) << dir.read("peer.err");

    ASSERT_NE(dir.read("host.rec"), "");
    EXPECT_EQ(dir.read("host.rec"), dir.read("peer.rec"));
    EXPECT_EQ(dir.read("host.png"), dir.read("peer.png"));
    std::vector<std::string> replay = {"--headless", "--input=host.rec", "--shot-at-exit=replay.png"};
    replay.insert(replay.end(), match.begin(), match.end());
    ASSERT_EQ(testing_support::run_game_in(dir, replay).status, 0);
    EXPECT_EQ(dir.read("replay.png"), dir.read("host.png")) << "one process replaying the recording";
}

// A follower in a window is held while its leader is stopped: the host, in
// a window of its own so that its computer plays at the wall clock's pace,
// gets SIGSTOP (its relay with it). Meanwhile the follower's window is
// drawn again when uncovered, and asked to close it ends the run at once as
// a closed window does, with its recording written and nothing said,
// rather than when the link gives up on the quiet room.
TEST(WindowShared, AHeldFollowersWindowIsRedrawnAndClosesAtOnce) {
    Desktop desktop("1366x768");
    if (!desktop.ok() || desktop.sh("command -v xclock").empty()) GTEST_SKIP() << "no Xvfb, xdotool or xclock";
    GameDir dir;
    const auto host = desktop.start_game(dir, {"--host=127.0.0.1:0", "--cpu=1", "--seed=5", "/P2", "/D2"});
    std::string address, code;
    ASSERT_TRUE(poll_until([&] { return room_of(dir, "stderr.txt", address, code); })) << dir.read("stderr.txt");
    const auto follower = start_windowed(desktop, dir, "follower",
                                         {"--join=" + address + "/" + code, "--seats=2", "--record=follower.rec"});
    // Its title names the room once the match has begun.
    const std::string id = desktop.window("^Gloobix - room " + code);
    ASSERT_NE(id, "") << dir.read("follower.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    host.signal(SIGSTOP);
    // Within a frame the follower reaches the end of the log and holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Another window over it and gone again: the held window draws itself
    // anew (a window nobody draws keeps the hole). All within the 15 s
    // after which the link hangs up on the quiet relay.
    RgbImage before, now;
    ASSERT_TRUE(desktop.grab(before));
    const host::media::Rect inside = desktop.inside(id);
    const std::string clock = desktop.sh("xclock -geometry 300x200+" + std::to_string(inside.x + 100) + "+" +
                                         std::to_string(inside.y + 100) + " >/dev/null 2>&1 & echo $!");
    EXPECT_TRUE(desktop.grab_until(
        now, [&](const RgbImage& s) { return s.rgb != before.rgb; }, 5))
        << "covered";
    desktop.sh("kill " + clock);
    EXPECT_TRUE(desktop.grab_until(
        now, [&](const RgbImage& s) { return s.rgb == before.rgb; }, 5))
        << "the held window is drawn again where it was covered";
    ASSERT_TRUE(desktop.ask_to_close(id));
    int status = -1;
    // Well within the 120 s the room's silence would take.
    const bool ended = poll_until([&] { return exited(follower, status); }, 30);
    host.signal(SIGCONT);
    host.signal(SIGTERM);
    host.wait();
    ASSERT_TRUE(ended) << "the held window did not close";
    EXPECT_EQ(status, 1) << "as for any window closed on a match: " << dir.read("follower.err");
    EXPECT_NE(dir.read("follower.rec").find("\nseed 5\n"), std::string::npos)
        << "the recording is written as on any ending";
    // Not ended by the room going quiet (its link's idle hang-up, its silence).
    EXPECT_EQ(dir.read("follower.err").find("room"), std::string::npos) << dir.read("follower.err");
}

}  // namespace
