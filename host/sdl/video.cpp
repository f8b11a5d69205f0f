#include "host/sdl/video.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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
    shown_planes_.assign(static_cast<std::size_t>(pc98::kPlanes) * pc98::kPlaneBytes, 0);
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

bool Video::changed(const pc98::Machine& m) const {
    if (!drawn_once_ || m.display.graphics_shown != shown_graphics_ || m.palette.entries() != shown_palette_)
        return true;
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) {
        if (std::memcmp(m.gvram.plane(page, p).data(), shown_planes_.data() + p * pc98::kPlaneBytes,
                        pc98::kPlaneBytes) != 0) {
            return true;
        }
    }
    return false;
}

void Video::remember(const pc98::Machine& m) {
    const int page = m.gvram.display_page();
    for (int p = 0; p < pc98::kPlanes; ++p) {
        std::memcpy(shown_planes_.data() + p * pc98::kPlaneBytes, m.gvram.plane(page, p).data(), pc98::kPlaneBytes);
    }
    shown_palette_ = m.palette.entries();
    shown_graphics_ = m.display.graphics_shown;
    drawn_once_ = true;
}

void Video::draw(const pc98::Machine& m) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        auto* out = static_cast<media::Xrgb*>(pixels);
        const auto row = static_cast<std::size_t>(pitch) / sizeof(media::Xrgb);
        // With the graphics display off the monitor shows no graphics at all.
        if (m.display.graphics_shown) {
            media::frame_xrgb(m, out, row);
        } else {
            for (int y = 0; y < media::kFrameHeight; ++y) std::fill_n(out + y * row, media::kFrameWidth, 0xFF000000u);
        }
        SDL_UnlockTexture(texture_);
    }
    remember(m);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

bool Video::present(const pc98::Machine& m, bool force) {
    if (!renderer_ || (!force && !changed(m))) return false;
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
    return write_rgb_png(path, w, h, rgb);
}

void Video::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::string write_rgb_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return "cannot write " + path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? "" : "cannot write " + path;
}

}  // namespace host::sdl
