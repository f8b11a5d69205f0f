#pragma once
// The window: the shown graphics page scaled into the window's surface,
// drawn and sent to the display only where it changed. The window surface
// is SDL's plain framebuffer (on X11 shared memory, no GL), which is all a
// picture of this size needs with or without a GPU.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "host/media/host_font.h"
#include "host/media/scaled_picture.h"
#include "host/run/options.h"
#include "host/sdl/x_picture.h"
#include "machine/machine.h"

namespace host::sdl {

class Video {
public:
    Video() = default;
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video() { close(); }

    // Returns an empty string, or why no window can be opened.
    std::string open(const HostOptions& options, std::optional<media::Rect> remembered = std::nullopt);
    void close();

    // Draws what changed of the machine's picture and shows it (all of it
    // when `force`: the window was exposed or resized). Returns whether
    // anything was sent to the display.
    bool present(const pc98::Machine& m, bool force);
    // The same for a page of the host's own (the set-up screen).
    void present_page(const media::ShownPage& page, bool force);
    // The pixel of the picture under a point of the window; false off it.
    bool picture_point(int wx, int wy, int& x, int& y) const;
    // The window's inside as it is when not in full screen.
    media::Rect windowed_rect() const;
    bool fullscreen() const { return fullscreen_; }
    // Draws the machine's picture now and saves the whole window as drawn
    // (scaled, with its borders) to an RGB PNG; shows it as well.
    std::string save_window(const pc98::Machine& m, const std::string& path);

    // Why the window did not open as asked (a scale that does not fit);
    // empty when it did.
    const std::string& opening_note() const { return note_; }

    // Host words over the picture, in the game's font, never part of it:
    // no shot, recording or window shot holds them. None when empty.
    void set_overlay(std::vector<std::string> lines, const media::HostFont* font);

    void toggle_fullscreen();
    SDL_Window* window() const { return window_; }
    // The display's last request when the picture was last handed to it
    // (on X, drawn without SDL's framebuffer); whatever was read meanwhile
    // is in the display's own queue.
    unsigned long flushed() const { return flushed_; }

private:
    bool fit_to_window();
    // Whether the output still has the window's size (and surface).
    bool output_fits();
    void push(const std::vector<media::Rect>& spans);
    // Rectangle r of a picture (`src` its top left, `src_width` a row) to
    // the window, shown by show_sent with the others sent since rects_ was cleared.
    void send(const media::Xrgb* src, int src_width, const media::Rect& r);
    void show_sent();
    void blit(const media::Xrgb* src, int src_width, const media::Rect& r);
    void draw_overlay();

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // owned by the window; none when x_ draws
    XPicture x_;
    bool drawable_ = false;  // there is an output to draw into
    unsigned long flushed_ = 0;
    bool fullscreen_ = false;
    bool own_fullscreen_ = false;  // no window manager to grant it
    SDL_Rect windowed_{0, 0, 0, 0};
    bool four_by_three_ = false;
    bool whole_factors_ = false;
    std::string note_;
    media::ScaledPicture picture_;
    std::vector<SDL_Rect> rects_;
    std::vector<std::string> overlay_;
    const media::HostFont* font_ = nullptr;
    media::Rect overlay_rect_;
    std::vector<media::Xrgb> box_;
};

}  // namespace host::sdl
