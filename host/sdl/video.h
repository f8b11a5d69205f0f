#pragma once
// The window: the shown graphics page through the palette, scaled by a
// whole factor, letterboxed when the window's shape differs.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/media/frame_rgba.h"
#include "host/options.h"
#include "machine/machine.h"

namespace host::sdl {

class Video {
public:
    Video() = default;
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video() { close(); }

    // Returns an empty string, or why no window can be opened.
    std::string open(const HostOptions& options);
    void close();

    // Draws the machine's picture if it differs from the one on screen (or
    // when `force`), and shows it. Returns whether it drew.
    bool present(const pc98::Machine& m, bool force);
    // Draws the machine's picture now and saves the whole window as drawn
    // (scaled, letterboxed) to an RGB PNG; shows it as well.
    std::string save_window(const pc98::Machine& m, const std::string& path);

    void toggle_fullscreen();

private:
    void draw(const pc98::Machine& m);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool fullscreen_ = false;
    int logical_height_ = media::kFrameHeight;
    bool drawn_once_ = false;
    // What is on screen.
    media::ShownPage shown_;
};

}  // namespace host::sdl
