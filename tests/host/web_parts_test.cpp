// The web front end's parts that need no browser: its keyboard map against
// the native window's, its PNG writer read back by libpng, its canvas. The
// page itself is tested in a browser (tests/web/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/input/key_script.h"
#include "host/media/frame_rgba.h"
#include "host/media/png.h"
#include "host/web/canvas_frame.h"
#include "host/web/keymap.h"
#include "host/web/png_encoder.h"
#include "machine/keyboard.h"
#include "tests/support/fresh_machine.h"
#if GLOOBIX_HAVE_SDL
#include "host/sdl/keymap.h"
#endif

namespace {

namespace web = host::web;

// What a page key does, as a key script would name it: "" for nothing,
// "tap" for the quit tap.
std::string binding_name(const host::input::KeyBinding& b) {
    // The role is looked at before the code, so a binding to nothing gives "" whatever its code
    // holds. Roles other than none and quit_tap are named by their key alone.
    if (b.role == host::input::KeyBinding::none) return "";
    if (b.role == host::input::KeyBinding::quit_tap) return "tap " + host::input::key_name(b.code);
    return host::input::key_name(b.code);
}

// Gives "" both for a code the page does not know and for a known key bound to nothing. The tables
// below cannot tell the two apart; where it matters, page_key_for is checked for nullopt directly.
std::string page_binding(const char* dom_code) {
    const auto key = web::page_key_for(dom_code);
    return key ? binding_name(web::binding_of(*key)) : "";
}

// Each key is checked against a written name and, where SDL is built in, against the native
// window's own binding, so the two maps cannot drift apart unnoticed. Without SDL the ROW macro
// drops its third argument and the first check still runs.
TEST(WebKeyMap, PageKeysDoWhatTheNativeWindowsKeysDo) {
    const struct {
        const char* dom;
        const char* machine;  // key script name, "" for none
#if GLOOBIX_HAVE_SDL
        SDL_Scancode native;
#endif
    } table[] = {
#if GLOOBIX_HAVE_SDL
#define ROW(dom, machine, sdl) {dom, machine, SDL_SCANCODE_##sdl}
#else
#define ROW(dom, machine, sdl) \
    { dom, machine }
#endif
        ROW("Numpad0", "kp0", KP_0),
        ROW("Numpad5", "kp5", KP_5),
        ROW("Numpad9", "kp9", KP_9),
        ROW("Enter", "return", RETURN),
        ROW("NumpadEnter", "return", KP_ENTER),
        ROW("ArrowUp", "kp8", UP),
        ROW("ArrowDown", "kp2", DOWN),
        ROW("ArrowLeft", "kp4", LEFT),
        ROW("ArrowRight", "kp6", RIGHT),
        ROW("Space", "kp5", SPACE),
        ROW("Escape", "tap kp0", ESCAPE),
        ROW("Backspace", "tap kp0", BACKSPACE),
        ROW("ControlLeft", "ctrl", LCTRL),
        ROW("ControlRight", "ctrl", RCTRL),
        ROW("KeyA", "a", A),
        ROW("KeyN", "n", N),
        ROW("KeyY", "y", Y),
        ROW("KeyZ", "z", Z),
        ROW("Pause", "stop", PAUSE),
        ROW("PrintScreen", "copy", PRINTSCREEN),
        // Keys with no machine twin a script could name, or the page's own.
        ROW("F1", "", F1),
        ROW("F8", "", F8),
        ROW("F11", "", F11),
        ROW("F12", "", F12),
        ROW("AltLeft", "", LALT),
        ROW("ShiftLeft", "", LSHIFT),
        ROW("Tab", "", TAB),
        ROW("NumpadAdd", "", KP_PLUS),
        ROW("Digit1", "", 1),
#undef ROW
    };
    for (const auto& row : table) {
        EXPECT_EQ(page_binding(row.dom), row.machine) << row.dom;
#if GLOOBIX_HAVE_SDL
        EXPECT_EQ(page_binding(row.dom), binding_name(host::sdl::binding_for(row.native))) << row.dom;
#endif
    }
    EXPECT_EQ(web::page_key_for(""), std::nullopt);
    EXPECT_EQ(web::page_key_for("numpad0"), std::nullopt) << "DOM codes are matched exactly";
    // A number far beyond the page's keys must give the empty binding instead of some other key's.
    EXPECT_EQ(web::binding_of(100000).role, host::input::KeyBinding::none);
}

// A touch button and its twin must reach the same machine key through different host keys. If they
// shared one, lifting the finger would also release the key still held on the keyboard.
TEST(WebKeyMap, TouchButtonsAreKeysOfTheirOwn) {
    const struct {
        const char* dom;
        const char* machine;
        const char* twin;  // the keyboard's key that does the same
    } table[] = {
        {"TouchUp", "kp8", "ArrowUp"},       {"TouchDown", "kp2", "ArrowDown"}, {"TouchLeft", "kp4", "ArrowLeft"},
        {"TouchRight", "kp6", "ArrowRight"}, {"TouchFire", "kp5", "Space"},     {"TouchQuit", "tap kp0", "Escape"},
        {"TouchYes", "y", "KeyY"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(page_binding(row.dom), row.machine) << row.dom;
        EXPECT_EQ(page_binding(row.twin), row.machine) << row.twin;
        // A finger on the pad and a thumb on the keyboard's twin are let go apart.
        EXPECT_NE(web::page_key_for(row.dom), web::page_key_for(row.twin)) << row.dom;
    }
}

// The pad's counterpart of page_binding: "" stands for a control out of range as well as for one
// bound to nothing.
std::string pad_binding(int pad, int control) {
    const auto key = web::pad_key_for(pad, control);
    return key ? binding_name(web::binding_of(*key)) : "";
}

TEST(WebKeyMap, PadControlsDoWhatTheWindowsPadButtonsDo) {
    // The browser's standard layout by number against the window's buttons.
    const struct {
        int control;
        const char* machine;
#if GLOOBIX_HAVE_SDL
        SDL_GameControllerButton native;
#endif
    } table[] = {
#if GLOOBIX_HAVE_SDL
#define ROW(control, machine, sdl) {control, machine, SDL_CONTROLLER_BUTTON_##sdl}
#else
#define ROW(control, machine, sdl) \
    { control, machine }
#endif
        ROW(12, "kp8", DPAD_UP),
        ROW(13, "kp2", DPAD_DOWN),
        ROW(14, "kp4", DPAD_LEFT),
        ROW(15, "kp6", DPAD_RIGHT),
        ROW(0, "kp5", A),
        ROW(1, "tap kp0", B),
        ROW(9, "return", START),
        ROW(2, "", X),
        ROW(3, "", Y),
        ROW(8, "", BACK),
        ROW(4, "", LEFTSHOULDER),
        ROW(web::kStickUp, "kp8", DPAD_UP),
        ROW(web::kStickDown, "kp2", DPAD_DOWN),
        ROW(web::kStickLeft, "kp4", DPAD_LEFT),
        ROW(web::kStickRight, "kp6", DPAD_RIGHT),
#undef ROW
    };
    // Pads 0 and 15 are the two ends of the accepted range; -1 and 16 are refused further down.
    // The stick rows are compared with the d-pad's buttons because SDL reports a stick as axes and
    // has no button for it.
    for (const auto& row : table) {
        EXPECT_EQ(pad_binding(0, row.control), row.machine) << row.control;
        EXPECT_EQ(pad_binding(15, row.control), row.machine) << row.control;
#if GLOOBIX_HAVE_SDL
        EXPECT_EQ(pad_binding(0, row.control), binding_name(host::sdl::binding_for(row.native))) << row.control;
#endif
    }
    // Two pads, the stick and the d-pad: held and let go apart, and apart from every keyboard key.
    std::set<host::input::HostKey> keys;
    // Three pads by three controls must make nine different keys. Control 12 and kStickUp both
    // mean kp8, so a key made from the binding instead of the control would fold them together and
    // leave six.
    for (int pad : {0, 1, 15}) {
        for (int control : {12, web::kStickUp, 0}) keys.insert(*web::pad_key_for(pad, control));
    }
    EXPECT_EQ(keys.size(), 9u);
    for (const char* dom : {"Numpad8", "Numpad5", "KeyZ", "TouchYes"})
        EXPECT_EQ(keys.count(*web::page_key_for(dom)), 0u);
    // Just outside the pads on both sides, then a negative control and two beyond the last one.
    // Each must give no key, not wrap round into another pad's.
    for (const auto& [pad, control] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 21}, {0, 99}}) {
        EXPECT_EQ(web::pad_key_for(pad, control), std::nullopt) << pad << " " << control;
    }
}

// Picks a name in the temporary directory but creates nothing; the test writes the file. The
// destructor removes it, also when a failed ASSERT leaves the test early, and a file that was
// never written is no error.
class TempFile {
public:
    TempFile() : path_(std::filesystem::temp_directory_path() / ("gloobix-web-" + std::to_string(std::rand()))) {}
    ~TempFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The same arguments always give the same picture, as the generator's seed is fixed. The noise
// fills the rows from the top, so a picture can begin with data that hardly packs and go on with
// data that repeats.
host::media::IndexedImage picture(int width, int height, int noise_rows) {
    host::media::IndexedImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<std::size_t>(width * height));
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Walls in blocks, a field of one colour, and rows of noise that match nothing.
            const bool wall = (x / 8 + y / 8) % 5 == 0;
            // For example, at the top row x = 40 gives block 5, a wall in colour 8, while x = 8
            // gives block 1 and the field's colour 0.
            std::uint8_t v = wall ? 8 : 0;
            if (y < noise_rows) v = static_cast<std::uint8_t>(rng() % 16);
            img.pixels[static_cast<std::size_t>(y * width + x)] = v;
        }
    }
    // All sixteen entries differ, and red rises while green falls, so swapped channels or shifted
    // entries show up. Entry 3 is 51, 204, 15.
    for (int i = 0; i < 16; ++i) {
        img.rgb[i] = {static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(255 - 17 * i),
                      static_cast<std::uint8_t>(i * 5)};
    }
    return img;
}

TEST(WebPng, WhatItWritesLibpngReadsBackAsTheSamePicture) {
    // Besides the game's size with and without noise: a single pixel, a picture wider than the
    // page and all noise, and one much taller than wide. Widths 1 and 3 are odd, which a packer of
    // several pixels to a byte has to round up for.
    const struct {
        int width, height, noise_rows;
    } cases[] = {{640, 400, 0}, {640, 400, 37}, {1, 1, 1}, {700, 3, 3}, {3, 700, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const host::media::IndexedImage img = picture(c.width, c.height, c.noise_rows);
        const std::vector<std::uint8_t> bytes = web::encode_png(img);
        TempFile file;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before read_png opens it.
        std::ofstream(file.path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        host::media::IndexedImage back;
        // read_png returns an empty string on success and otherwise text, which the failed
        // assertion then prints.
        ASSERT_EQ(host::media::read_png(file.path(), back), "");
        EXPECT_EQ(back.width, img.width);
        EXPECT_EQ(back.height, img.height);
        EXPECT_EQ(back.pixels, img.pixels);
        EXPECT_EQ(back.rgb, img.rgb);
    }
    // The game's kind of picture packs small, not as the 256 000 bytes it holds.
    EXPECT_LT(web::encode_png(picture(640, 400, 0)).size(), 16000u);
}

// Writes straight into the planes of the page on show, past the ports and the drawing page. Bit p
// of the colour goes to plane p, and clear bits are cleared there, so an old colour is fully
// replaced. Colour 11 sets planes 0, 1 and 3 and clears plane 2. The leftmost pixel is a byte's
// top bit: x = 100 is byte 12 of its row, bit 0x08. The caller keeps x and y on the page.
void set_pixel(pc98::Machine& m, int x, int y, int colour) {
    const auto offset = static_cast<std::size_t>(y * pc98::kBytesPerRow + x / 8);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < pc98::kPlanes; ++p) {
        auto& byte = m.gvram.plane(m.gvram.display_page(), p)[offset];
        byte = static_cast<std::uint8_t>((colour >> p & 1) ? byte | bit : byte & ~bit);
    }
}

void set_colour(pc98::Machine& m, int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The index comes first, as the three writes after it go to the entry it selects.
    m.palette.write_index(static_cast<std::uint8_t>(entry));
    m.palette.write_red(r, 0);
    m.palette.write_green(g, 0);
    m.palette.write_blue(b, 0);
}

// The canvas's bytes are the window's picture, R, G, B, A.
void expect_window_picture(const web::CanvasFrame& canvas, const pc98::Machine& m) {
    std::vector<host::media::Xrgb> window(static_cast<std::size_t>(640 * 400));
    host::media::ShownPage::capture(m).to_xrgb(window.data(), 640);
    const std::uint8_t* rgba = canvas.rgba();
    // Wrong pixels are counted and checked once, so a bad frame gives one failure with a number
    // instead of up to 256 000.
    int differ = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const host::media::Xrgb px = window[i];
        // Xrgb keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, while the canvas
        // wants separate bytes in order. Alpha must be 0xFF throughout, or the page behind would
        // shine through.
        differ += rgba[4 * i] != (px >> 16 & 0xFF) || rgba[4 * i + 1] != (px >> 8 & 0xFF) ||
                  rgba[4 * i + 2] != (px & 0xFF) || rgba[4 * i + 3] != 0xFF;
    }
    EXPECT_EQ(differ, 0);
}

// Only what changed is handed to the canvas: a palette entry's pixels, a
// plane's byte, everything when the display goes off, nothing when nothing did.
TEST(WebCanvas, HandsOverTheRectangleThatChangedAndPaintsAsTheWindowDoes) {
    testing_support::fresh_machine();
    pc98::Machine& m = pc98::machine();
    // Set before the first update, as with the graphics off the whole picture is black and the
    // pixels below would not show.
    m.display.graphics_shown = true;
    set_colour(m, 3, 15, 0, 0);
    set_colour(m, 11, 0, 9, 15);
    set_pixel(m, 100, 50, 11);
    set_pixel(m, 300, 200, 11);
    set_pixel(m, 10, 390, 3);
    const auto rect = [](const host::media::Rect& r) { return std::vector<int>{r.x, r.y, r.w, r.h}; };

    web::CanvasFrame canvas;
    EXPECT_EQ(rect(canvas.update(m, false)), (std::vector<int>{0, 0, 640, 400})) << "the first picture";
    expect_window_picture(canvas, m);
    // Each update compares with what the one before painted, so the order of the steps below
    // matters.
    EXPECT_TRUE(canvas.update(m, false).empty()) << "nothing changed";

    set_colour(m, 11, 15, 15, 0);
    // The box around (100, 50) and (300, 200), both ends included: 300 - 100 + 1 = 201 wide and
    // 151 high. The pixel at (10, 390) has colour 3 and must not stretch it.
    EXPECT_EQ(rect(canvas.update(m, false)), (std::vector<int>{100, 50, 201, 151})) << "entry 11's pixels";
    expect_window_picture(canvas, m);
    set_colour(m, 7, 1, 2, 3);
    EXPECT_TRUE(canvas.update(m, false).empty()) << "an entry no pixel shows";

    // Columns 629 and 631 lie in the same byte, which starts at 624. The rectangle must still
    // begin at 629, so it is cut to the pixels that changed and not to whole bytes.
    set_pixel(m, 631, 7, 3);
    set_pixel(m, 629, 8, 3);
    EXPECT_EQ(rect(canvas.update(m, false)), (std::vector<int>{629, 7, 3, 2})) << "two pixels drawn";
    expect_window_picture(canvas, m);

    m.display.graphics_shown = false;
    // Five pixels are lit by now, from x = 10 to 631 and from y = 7 to 390, hence 622 by 384. The
    // rest was black already and does not count.
    EXPECT_EQ(rect(canvas.update(m, false)), (std::vector<int>{10, 7, 622, 384})) << "the lit pixels go black";
    expect_window_picture(canvas, m);
    // Nothing has changed since the last update, so the full rectangle comes from the second
    // argument alone.
    EXPECT_EQ(rect(canvas.update(m, true)), (std::vector<int>{0, 0, 640, 400})) << "all of it when asked";
    m.display.graphics_shown = true;
    // The update has to run before the check, since rgba() holds what the last update painted;
    // here only the picture is checked, not the rectangle.
    canvas.update(m, false);
    expect_window_picture(canvas, m);
}

}  // namespace
