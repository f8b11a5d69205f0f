// Host keys as the machine's keys: which key stands for which, and how a
// machine key held by several host keys is counted.
#include <gtest/gtest.h>

#include "host/input/held_keys.h"
#include "host/input/key_script.h"
#include "machine/keyboard.h"

#if GLOOBIX_HAVE_SDL
#include "host/sdl/keymap.h"
#endif

namespace {

using host::input::KeyBinding;

// Esc, Backspace and keypad 0, or a key and a pad's button: one machine key
// stays held until the last of its host keys is let go, a key's own repeats
// change nothing, a host key lets go of what it pressed, and losing the
// keyboard lets go of everything.
TEST(HeldKeys, AMachineKeyIsHeldWhileAnyOfItsHostKeysIs) {
    host::input::HeldKeys held;
    const std::uint8_t kp0 = pc98::key::kp0, kp5 = pc98::key::kp5, ret = pc98::key::return_;
    EXPECT_EQ(held.press(41, kp0), kp0);
    EXPECT_EQ(held.press(41, kp0), std::nullopt);
    EXPECT_EQ(held.press(42, kp0), std::nullopt);
    EXPECT_EQ(held.release(41), std::nullopt);
    EXPECT_EQ(held.release(41), std::nullopt);
    EXPECT_EQ(held.release(42), kp0);
    EXPECT_EQ(held.release(58), std::nullopt);

    EXPECT_EQ(held.press(0x10005, ret), ret);  // a key pressed as RETURN is let go as RETURN
    EXPECT_EQ(held.release(0x10005), ret);

    EXPECT_EQ(held.press(44, kp5), kp5);
    EXPECT_EQ(held.press(98, kp5), std::nullopt);
    EXPECT_EQ(held.press(224, pc98::key::ctrl), pc98::key::ctrl);
    EXPECT_EQ(held.release_all(), (std::vector<std::uint8_t>{kp5, pc98::key::ctrl}));
    EXPECT_EQ(held.release(44), std::nullopt);
    EXPECT_EQ(held.press(44, kp5), kp5);
}

#if GLOOBIX_HAVE_SDL
TEST(KeyMap, HostKeysStandForTheMachineKeysTheirUsersExpect) {
    const struct {
        SDL_Scancode host;
        const char* machine;  // key script name, "" for none, "tap" for the quit tap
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
        {SDL_SCANCODE_ESCAPE, "tap"},
        {SDL_SCANCODE_BACKSPACE, "tap"},
        {SDL_SCANCODE_LCTRL, "ctrl"},
        {SDL_SCANCODE_RCTRL, "ctrl"},
        {SDL_SCANCODE_C, "c"},
        {SDL_SCANCODE_A, "a"},
        {SDL_SCANCODE_Y, "y"},
        {SDL_SCANCODE_Z, "z"},
        {SDL_SCANCODE_PAUSE, "stop"},
        {SDL_SCANCODE_PRINTSCREEN, "copy"},
        // Keys with no machine twin a script could name, or the window's own.
        {SDL_SCANCODE_F1, ""},
        {SDL_SCANCODE_F8, ""},
        {SDL_SCANCODE_F9, ""},
        {SDL_SCANCODE_F10, ""},
        {SDL_SCANCODE_F11, ""},
        {SDL_SCANCODE_F12, ""},
        {SDL_SCANCODE_LALT, ""},
        {SDL_SCANCODE_LSHIFT, ""},
        {SDL_SCANCODE_TAB, ""},
        {SDL_SCANCODE_KP_PLUS, ""},
        {SDL_SCANCODE_1, ""},
    };
    for (const auto& row : table) {
        const KeyBinding b = host::sdl::binding_for(row.host);
        const std::string name = b.role == KeyBinding::quit_tap ? "tap"
                                 : b.role == KeyBinding::hold   ? host::input::key_name(b.code)
                                                                : "";
        EXPECT_EQ(name, row.machine) << SDL_GetScancodeName(row.host);
        // Whatever is held can be written to a recording and read back.
        if (b.role == KeyBinding::hold) {
            EXPECT_EQ(pc98::key_code_for_name(name), b.code);
        }
    }
}

TEST(KeyMap, APadPlaysAsTheKeypadDoes) {
    const struct {
        SDL_GameControllerButton button;
        const char* machine;
    } table[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "kp8"},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "kp2"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "kp4"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "kp6"},
        {SDL_CONTROLLER_BUTTON_A, "kp5"},         {SDL_CONTROLLER_BUTTON_B, "tap"},
        {SDL_CONTROLLER_BUTTON_START, "return"},  {SDL_CONTROLLER_BUTTON_X, ""},
        {SDL_CONTROLLER_BUTTON_BACK, ""},
    };
    for (const auto& row : table) {
        const KeyBinding b = host::sdl::binding_for(row.button);
        const std::string name = b.role == KeyBinding::quit_tap ? "tap"
                                 : b.role == KeyBinding::hold   ? host::input::key_name(b.code)
                                                                : "";
        EXPECT_EQ(name, row.machine) << int{row.button};
    }
    // Two pads' buttons and the keyboard are all different host keys.
    EXPECT_NE(host::sdl::pad_key(0, SDL_CONTROLLER_BUTTON_A), host::sdl::pad_key(1, SDL_CONTROLLER_BUTTON_A));
    EXPECT_GT(host::sdl::pad_key(0, 0), static_cast<host::input::HostKey>(SDL_NUM_SCANCODES));
}
#endif

}  // namespace
