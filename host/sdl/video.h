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
    bool changed(const pc98::Machine& m) const;
    void remember(const pc98::Machine& m);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool fullscreen_ = false;
    int logical_height_ = media::kFrameHeight;
    bool drawn_once_ = false;
    // What is on screen: the shown page's planes, the palette, whether the
    // graphics are shown at all.
    std::vector<std::uint8_t> shown_planes_;
    std::array<pc98::Rgb4, 16> shown_palette_{};
    bool shown_graphics_ = false;
};

// Writes 8-bit RGB rows (3 bytes a pixel) as a PNG.
std::string write_rgb_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace host::sdl
