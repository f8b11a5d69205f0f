#pragma once
// The window's picture sent to the X server by the window itself: rows of
// 32-bit pixels put as they are, with nothing awaited after them. SDL's
// framebuffer waits for the server's answer after every update, a second
// wake-up of the process for every frame shown.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "host/media/rect.h"

namespace host::sdl {

class XPicture {
public:
    XPicture();
    ~XPicture();
    XPicture(const XPicture&) = delete;
    XPicture& operator=(const XPicture&) = delete;

    // Ready to draw into `window` when it is on X with 8-bit red, green and
    // blue in 32-bit pixels; false otherwise, and the window's framebuffer
    // is SDL's.
    bool open(SDL_Window* window);
    // Before the window or its display goes.
    void close();
    bool is_open() const { return state_ != nullptr; }

    // Sends rectangle `r` of a picture to the same place in the window:
    // `first` is its top left pixel (0xFFRRGGBB), rows `pitch` pixels apart.
    void put(const std::uint32_t* first, int pitch, const media::Rect& r);
    // Hands what was put to the server. Returns the number of the last
    // request sent: whatever the connection read meanwhile is in the
    // display's own queue.
    unsigned long flush();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host::sdl
