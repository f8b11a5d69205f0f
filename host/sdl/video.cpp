#include "host/sdl/video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/media/png.h"
#include "host/sdl/quiet_stderr.h"

namespace host::sdl {

namespace {

// Room left for the window's title bar and frame when the scale is chosen.
constexpr int kDecorationAllowance = 48;

int logical_height(Aspect aspect) { return aspect == Aspect::four_by_three ? 480 : media::kFrameHeight; }

}  // namespace

std::string Video::open(const HostOptions& o) {
    int init = 0;
    {
        QuietStderr quiet;
        init = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (init != 0) {
        return std::string("cannot open a window (") + SDL_GetError() + "); use --headless to run without one";
    }
    // SDL falls back to drawing into memory when there is no display; that
    // is a window nobody sees, unless it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "cannot open a window (no display); use --headless to run without one";
    }
    const int height = logical_height(o.aspect);
    int scale = o.scale;
    if (scale == 0) {
        SDL_Rect usable{0, 0, media::kFrameWidth, height};
        SDL_GetDisplayUsableBounds(0, &usable);
        scale = std::max(1, std::min(usable.w / media::kFrameWidth, (usable.h - kDecorationAllowance) / height));
    }
    fullscreen_ = o.fullscreen;
    window_ =
        SDL_CreateWindow("Gloobix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, media::kFrameWidth * scale,
                         height * scale, SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window_) {
        const std::string err = SDL_GetError();
        close();
        return "cannot open a window (" + err + "); use --headless to run without one";
    }
    // No vsync: frames follow the machine's 56.42 Hz retrace, not the host's.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     media::kFrameWidth, media::kFrameHeight);
    }
    if (!texture_) {
        const std::string err = SDL_GetError();
        close();
        return "cannot draw into a window (" + err + "); use --headless to run without one";
    }
    logical_height_ = height;
    SDL_RenderSetLogicalSize(renderer_, media::kFrameWidth, height);
    if (o.aspect == Aspect::square) {
        // Whole factors only: every machine pixel the same size, the rest border.
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    } else {
        // Rows stretched by 1.2 cannot all be equal; blend them instead.
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    drawn_once_ = false;
    return "";
}

void Video::close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void Video::draw(const pc98::Machine& m) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        shown_.take(m);
        shown_.to_xrgb(static_cast<media::Xrgb*>(pixels), static_cast<std::size_t>(pitch) / sizeof(media::Xrgb));
        drawn_once_ = true;
        SDL_UnlockTexture(texture_);
    }
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

bool Video::present(const pc98::Machine& m, bool force) {
    if (!renderer_ || (!force && drawn_once_ && shown_.shows(m))) return false;
    draw(m);
    SDL_RenderPresent(renderer_);
    return true;
}

std::string Video::save_window(const pc98::Machine& m, const std::string& path) {
    if (!renderer_) return "no window";
    draw(m);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // The whole output, borders included: without the logical size the
    // viewport is the whole window, and what was drawn stays.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    const int read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
    SDL_RenderSetLogicalSize(renderer_, media::kFrameWidth, logical_height_);
    SDL_RenderPresent(renderer_);
    if (read != 0) return std::string("cannot read the window back: ") + SDL_GetError();
    return media::write_rgb_png(path, w, h, rgb);
}

void Video::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace host::sdl
