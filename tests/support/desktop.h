#pragma once
// A virtual desktop of its own for tests of the window as a person meets
// it: an Xvfb of a given size with no window manager (the window's place
// under one is tried by tests/scripts/window_size_test.sh), the program
// started on it, and the window driven and read from outside (xdotool,
// xwininfo, xwd). Every wait is bounded.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/media/scaled_picture.h"
#include "tests/support/host_process.h"

namespace testing_support {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
};

// A whole screen saved by xwd (ZPixmap, 24 or 32 bits a pixel, either byte
// order); whether it could be read.
bool read_xwd(const std::string& path, RgbImage& img);

class Desktop {
public:
    // `size` as "1366x768".
    explicit Desktop(const std::string& size);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Whether Xvfb, xdotool, xwininfo and xwd are there and the display
    // came up; a test skips without them.
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // The program on this desktop in `dir`, with no sound device and its
    // settings in dir/config; stdout and stderr to dir/stdout.txt and
    // dir/stderr.txt.
    Started start_game(const GameDir& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {}) const;
    // The program's window once it is shown (within 30 s); empty when none.
    // With several, the one whose title matches `title` (a regular expression).
    std::string window(const std::string& title = "^Gloobix") const;
    std::string window_name(const std::string& id) const;
    // Asks the window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW); false when it could not be asked.
    bool ask_to_close(const std::string& id) const;
    // Gives the window the focus and types `keys` (xdotool key names).
    void keys(const std::string& id, const std::string& keys) const;
    // The window's inside on the screen.
    host::media::Rect inside(const std::string& id) const;
    // The whole screen as it shows now.
    bool grab(RgbImage& img) const;
    // The screen grabbed again until `wanted` holds of it, for at most
    // `limit_s` seconds; whether it did. The limit is generous: a loaded
    // machine makes a test slower, never wrong.
    bool grab_until(RgbImage& img, const std::function<bool(const RgbImage&)>& wanted, double limit_s = 60) const;
    // A shell command with DISPLAY set; its standard output.
    std::string sh(const std::string& cmd) const;

private:
    std::string display_;
    int xvfb_ = -1;
};

// Where machine pixel x,y of the window's inside shows on the screen: its centre.
std::pair<int, int> on_screen(const host::media::Rect& inside, int x, int y);
// The screen's pixel for machine pixel x,y of the window's inside; null off screen.
const std::uint8_t* machine_pixel(const RgbImage& screen, const host::media::Rect& inside, int x, int y);

// Asks `done` again every 50 ms until it holds, for at most `limit_s`
// seconds; whether it held.
bool poll_until(const std::function<bool()>& done, double limit_s = 60);

// An RGB PNG (the window's own shots).
bool read_rgb_png(const std::string& path, RgbImage& img);

}  // namespace testing_support
