// A game pad plugged in while the window runs (SDL's virtual joystick, the
// window on SDL's dummy display): its d-pad, stick and buttons reach the
// machine as the keypad, B as the quit tap; pulling it out lets go of all.
#include <gtest/gtest.h>

#if GLOOBIX_HAVE_SDL
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "host/input/person_keys.h"
#include "host/run/session.h"
#include "host/sdl/sdl_loader.h"
#include "host/sdl/window_frontend.h"
#include "tests/support/host_process.h"

namespace {

TEST(GamePad, APadPluggedInPlaysAsTheKeypadAndPullingItOutLetsGo) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing_support::GameDir dir;
    host::HostOptions o;
    o.seed = 4711;
    // The run ends 100 ms after the last scheduled event, the unplugging at 2800.
    o.until = 2900;
    o.record = dir.path("rec.txt");
    auto files = std::make_shared<pc98::MemoryFileStore>();
    {
        std::ifstream in(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
        files->put("gloob.fnt", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    host::Session session(o, {"gloobix"});
    auto frontend = host::sdl::make_window_frontend();
    ASSERT_NE(frontend, nullptr);
    if (std::string err = frontend->open(o); !err.empty()) GTEST_SKIP() << err;
    ASSERT_EQ(session.start(*frontend, [](std::string_view) {}, {files, nullptr}), "");

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    // Both are filled in by the event at 1500, during play, so the later events reach them by
    // reference.
    SDL_Joystick* stick = nullptr;
    int index = -1;
    pc98::Machine& m = pc98::machine();
    auto at = [&m](std::uint64_t ms, std::function<void()> f) {
        m.clock.schedule(ms * pc98::kMilli, pc98::EventKind::observer, std::move(f));
    };
    // The pad is attached only once the session is running, so the window has to notice a newly
    // arrived device.
    at(1500, [&] {
        index = SDL_JoystickAttachVirtualEx(&desc);
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    });
    auto button = [&](int b, bool down) {
        // The number and state are copied because the outer call has returned long before the
        // event fires. The stick is still null at that point, so it is looked up when the event
        // runs.
        return [&, b, down] {
            if (stick) SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
        };
    };
    auto axis = [&](int a, int v) {
        return [&, a, v] {
            if (stick) SDL_JoystickSetVirtualAxis(stick, a, static_cast<Sint16>(v));
        };
    };
    at(2000, axis(SDL_CONTROLLER_AXIS_LEFTX, -30000));  // stick left: keypad 4
    // No key change is expected here: kp4 stays down until the axis returns to 0 at 2200.
    at(2100, axis(SDL_CONTROLLER_AXIS_LEFTX, -12000));  // still past the release point
    at(2200, axis(SDL_CONTROLLER_AXIS_LEFTX, 0));
    at(2300, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true));
    at(2400, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false));
    // B is never released by the test, so the recorded kp0 release has to come from the tap
    // itself, and before A goes down at 2700.
    at(2500, button(SDL_CONTROLLER_BUTTON_B, true));  // the quit tap, however long B is held
    // A is also left held, so the final "up kp5" can only come from the pad being pulled out.
    at(2700, button(SDL_CONTROLLER_BUTTON_A, true));
    at(2800, [&] {
        // The test closes its own handle before the device goes away. The pointer is not cleared,
        // and after the run it is only compared with null.
        if (stick) SDL_JoystickClose(stick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    });
    const host::RunEnd end = session.play();
    session.finish();
    EXPECT_EQ(end.status, 0);
    // If attaching or opening failed, the events did nothing. This stops the test with SDL's
    // reason before the key comparison fails for lack of input.
    ASSERT_NE(stick, nullptr) << SDL_GetError();

    // The keys as the recording holds them, times aside.
    std::string keys;
    std::istringstream rec(dir.read("rec.txt"));
    std::uint64_t tap_down = 0, tap_up = 0;
    for (std::string line; std::getline(rec, line);) {
        std::istringstream l(line);
        std::uint64_t ms = 0;
        std::string kind, name;
        // Lines that do not start with a number and two words are passed over.
        if (!(l >> ms >> kind >> name)) continue;
        keys += kind + " " + name + ", ";
        // The inner choice picks which variable receives the time, giving both ends of the kp0
        // tap.
        if (name == "kp0") (kind == "down" ? tap_down : tap_up) = ms;
    }
    EXPECT_EQ(keys, "down kp4, up kp4, down kp6, up kp6, down kp0, up kp0, down kp5, up kp5, ");
    // The tap's length is fixed, although B was held from 2500 until the pad was removed at 2800.
    EXPECT_EQ(tap_up - tap_down, host::input::kTapMs);
}

}  // namespace
#else
// Without SDL the suite still has one test, reported as skipped.
TEST(GamePad, NeedsAWindowBuild) { GTEST_SKIP() << "this build has no SDL"; }
#endif
