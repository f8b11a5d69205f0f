// The host keyboard as the machine's keys (only where the build has SDL).
#include <gtest/gtest.h>

#if GLOOBIX_HAVE_SDL
#include "host/input/key_script.h"
#include "host/sdl/keymap.h"
#include "machine/keyboard.h"

namespace {

TEST(KeyMap, HostKeysStandForTheMachineKeysTheirUsersExpect) {
    const struct {
        SDL_Scancode host;
        const char* machine;  // key script name, "" for none
    } table[] = {
        {SDL_SCANCODE_KP_0, "kp0"},
        {SDL_SCANCODE_KP_5, "kp5"},
        {SDL_SCANCODE_KP_9, "kp9"},
        {SDL_SCANCODE_RETURN, "return"},
        {SDL_SCANCODE_KP_ENTER, "return"},
        {SDL_SCANCODE_UP, "kp8"},
        {SDL_SCANCODE_DOWN, "kp2"},
        {SDL_SCANCODE_LEFT, "kp4"},
        {SDL_SCANCODE_RIGHT, "kp6"},
        {SDL_SCANCODE_SPACE, "kp5"},
        {SDL_SCANCODE_ESCAPE, "kp0"},
        {SDL_SCANCODE_BACKSPACE, "kp0"},
        {SDL_SCANCODE_LCTRL, "ctrl"},
        {SDL_SCANCODE_RCTRL, "ctrl"},
        {SDL_SCANCODE_C, "c"},
        {SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_Z, "z"},
        {SDL_SCANCODE_PAUSE, "stop"},
        {SDL_SCANCODE_PRINTSCREEN, "copy"},
        // Keys with no machine twin a script could name, or the window's own.
        {SDL_SCANCODE_F1, ""},
        {SDL_SCANCODE_F11, ""},
        {SDL_SCANCODE_F12, ""},
        {SDL_SCANCODE_LALT, ""},
        {SDL_SCANCODE_LSHIFT, ""},
        {SDL_SCANCODE_TAB, ""},
        {SDL_SCANCODE_KP_PLUS, ""},
        {SDL_SCANCODE_1, ""},
    };
    for (const auto& row : table) {
        const auto got = host::sdl::pc98_key_for(row.host);
        const std::string name = got ? host::input::key_name(*got) : "";
        EXPECT_EQ(name, row.machine) << SDL_GetScancodeName(row.host);
        // Whatever is sent can be written to a recording and read back.
        if (got) {
            EXPECT_EQ(pc98::key_code_for_name(name), got);
        }
    }
}

// Esc, Backspace and keypad 0 are one machine key: it stays held until the
// last of them is let go, a key's own repeats change nothing, and losing the
// keyboard lets go of everything.
TEST(KeyMap, AMachineKeyIsHeldWhileAnyOfItsHostKeysIs) {
    host::sdl::HeldKeys held;
    EXPECT_EQ(held.press(SDL_SCANCODE_ESCAPE), pc98::key::kp0);
    EXPECT_EQ(held.press(SDL_SCANCODE_ESCAPE), std::nullopt);
    EXPECT_EQ(held.press(SDL_SCANCODE_BACKSPACE), std::nullopt);
    EXPECT_EQ(held.release(SDL_SCANCODE_ESCAPE), std::nullopt);
    EXPECT_EQ(held.release(SDL_SCANCODE_ESCAPE), std::nullopt);
    EXPECT_EQ(held.release(SDL_SCANCODE_BACKSPACE), pc98::key::kp0);
    EXPECT_EQ(held.release(SDL_SCANCODE_F1), std::nullopt);

    EXPECT_EQ(held.press(SDL_SCANCODE_SPACE), pc98::key::kp5);
    EXPECT_EQ(held.press(SDL_SCANCODE_KP_5), std::nullopt);
    EXPECT_EQ(held.press(SDL_SCANCODE_LCTRL), pc98::key::ctrl);
    EXPECT_EQ(held.release_all(), (std::vector<std::uint8_t>{pc98::key::kp5, pc98::key::ctrl}));
    EXPECT_EQ(held.release(SDL_SCANCODE_SPACE), std::nullopt);
    EXPECT_EQ(held.press(SDL_SCANCODE_SPACE), pc98::key::kp5);
}

}  // namespace
#else
TEST(KeyMap, NeedsAWindowBuild) { GTEST_SKIP() << "this build has no SDL"; }
#endif
