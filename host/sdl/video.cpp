/*
 * Opens the window and keeps it in step with a picture scaled in memory. Each present updates
 * picture_, which names the rectangles that changed; push() hands them to send(), which gives them
 * either to the X connection or to SDL's window surface, and show_sent() makes the batch visible.
 * rects_ collects one batch and must be cleared before the first send of the next. The overlay is
 * drawn last from its own buffer, so picture_ never holds it and can restore what it covered.
 * After a change of size the caller has to present with `force`, which lays out the output again.
 */
#include "host/sdl/video.h"

#include <algorithm>
#include <cstring>

#include "host/media/icon_art.h"
#include "host/media/png.h"
#include "host/media/window_place.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/window_manager.h"

namespace host::sdl {

namespace {

// The height of a window manager's title bar, until the real one is known.
constexpr int kTitleBarGuess = 32;
// How long the window manager is given to tell its frame: 50 x 10 ms.
constexpr int kFrameTries = 50;
constexpr Uint32 kFrameWaitMs = 10;
constexpr int kIconSize = 64;

void set_icon(SDL_Window* window) {
    std::vector<std::uint8_t> rgba = media::icon_rgba(kIconSize);
    // The surface borrows the vector's memory, so it is freed before the vector goes. A row is 64
    // * 4 = 256 bytes.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                           SDL_PIXELFORMAT_ABGR8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// The frame the window manager put round the window, once it says so: it
// does a moment after the window is shown. False when it never does.
bool window_frame(SDL_Window* window, media::Frame& f) {
    for (int tries = 0; tries < kFrameTries; ++tries) {
        // The frame's size reaches SDL as a message from the window manager, so messages must be
        // pumped between tries. The events stay queued for the main loop.
        SDL_PumpEvents();
        // A frame of all zeros counts as not told yet. A window that truly has none therefore
        // waits out all the tries, half a second, and gets false.
        if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) == 0 &&
            f.top + f.left + f.bottom + f.right > 0) {
            return true;
        }
        SDL_Delay(kFrameWaitMs);
    }
    return false;
}

}  // namespace

std::string Video::open(const HostOptions& o, std::optional<media::Rect> remembered) {
    // The window's own framebuffer where the system has one (X11's shared
    // memory), not a texture composed through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int init = 0;
    {
        // The block ends the silence right after the call, so that later messages reach the user
        // again.
        QuietStderr quiet;
        init = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (init != 0) {
        return std::string("cannot open a window (") + SDL_GetError() + "); use --headless to run without one";
    }
    // SDL falls back to drawing into memory when there is no display; that
    // is a window nobody sees, unless it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // SDL was started with success here, so it is shut down again before the refusal. close()
    // would not do that: it only lets go of the window.
    if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "cannot open a window (no display); use --headless to run without one";
    }
    // Elsewhere (Wayland) the framebuffer may only be had through a texture.
    if (driver != "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
    own_fullscreen_ = driver == "x11" && x11_without_window_manager();
    four_by_three_ = o.aspect == Aspect::four_by_three;
    // A scale of 0 leaves the picture free to fill the window; any other asks for whole factors,
    // also after later resizes.
    whole_factors_ = o.scale != 0;
    const int height = four_by_three_ ? 480 : media::kFrameHeight;
    // Starts as the picture's own size, so that the placement has a desktop to work with if
    // neither query answers.
    SDL_Rect usable{0, 0, media::kFrameWidth, height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const media::Rect desktop{usable.x, usable.y, usable.w, usable.h};
    // The frame is known only once the window is shown; until then a title
    // bar is guessed where a window manager will draw one.
    media::Frame frame;
    if (!own_fullscreen_) frame.top = kTitleBarGuess;
    media::Placement place = media::place_window(desktop, frame, four_by_three_, o.scale, remembered);
    window_ = SDL_CreateWindow("Gloobix", place.window.x, place.window.y, place.window.w, place.window.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        // The text is copied before close(), whose SDL calls could replace it.
        const std::string err = SDL_GetError();
        close();
        return "cannot open a window (" + err + "); use --headless to run without one";
    }
    SDL_ShowWindow(window_);
    media::Frame shown;
    // Placed a second time only if the guess was wrong on some side: a title bar of 28 instead of
    // 32 moves the window, one of exactly 32 with no other borders leaves it.
    if (!own_fullscreen_ && window_frame(window_, shown) &&
        (shown.top != frame.top || shown.left != frame.left || shown.bottom != frame.bottom ||
         shown.right != frame.right)) {
        place = media::place_window(desktop, shown, four_by_three_, o.scale, remembered);
        SDL_SetWindowSize(window_, place.window.w, place.window.h);
        SDL_SetWindowPosition(window_, place.window.x, place.window.y);
    }
    note_ = place.note;
    // On X the picture goes to the server as it is, with no answer awaited.
    if (driver == "x11") x_.open(window_);
    SDL_SetWindowMinimumSize(window_, media::kFrameWidth / 2, height / 2);
    set_icon(window_);
    // Comes after the placement, because toggle_fullscreen() notes the present position and size
    // as the ones to go back to.
    if (o.fullscreen) toggle_fullscreen();
    // Needs x_ already opened or given up, since that decides whether SDL's surface is asked for
    // at all.
    if (!fit_to_window()) {
        const std::string err = SDL_GetError();
        close();
        return "cannot draw into a window (" + err + "); use --headless to run without one";
    }
    return "";
}

// x_ lets go before the window it draws into is destroyed. The surface belongs to the window and
// is only forgotten, not freed.
void Video::close() {
    x_.close();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    surface_ = nullptr;
    drawable_ = false;
}

// Takes the output's present size and lays the picture out in it. On failure drawable_ is false,
// which makes push() and draw_overlay() send nothing until a later fit succeeds.
bool Video::fit_to_window() {
    int w = 0, h = 0;
    if (x_.is_open()) {
        // Without SDL's framebuffer the window's size is its drawable's (X has no other).
        SDL_GetWindowSize(window_, &w, &h);
        drawable_ = w > 0 && h > 0;
    } else {
        surface_ = SDL_GetWindowSurface(window_);
        drawable_ = surface_ != nullptr;
        if (surface_) {
            w = surface_->w;
            h = surface_->h;
        }
    }
    if (!drawable_) return false;
    picture_.set_output(w, h, media::fit_picture(w, h, four_by_three_, whole_factors_));
    return true;
}

bool Video::output_fits() {
    if (!drawable_) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != picture_.width() || h != picture_.height()) return false;
    // SDL replaces the surface when the window changes, so another pointer means surface_ is
    // stale. With x_ open the call is skipped, as it would create a framebuffer that nobody uses.
    return x_.is_open() || SDL_GetWindowSurface(window_) == surface_;
}

void Video::push(const std::vector<media::Rect>& spans) {
    if (spans.empty() || !drawable_) return;
    rects_.clear();
    for (const media::Rect& r : spans) {
        // The source is the rectangle's first pixel within the whole picture: in a picture 640
        // wide, (8, 2) is pixel 2 * 640 + 8 = 1288.
        send(picture_.pixels().data() + static_cast<std::size_t>(r.y) * picture_.width() + r.x, picture_.width(), r);
    }
    show_sent();
}

void Video::send(const media::Xrgb* src, int w, const media::Rect& r) {
    if (x_.is_open()) {
        x_.put(src, w, r);
        // On X the list only tells show_sent() that there is something to flush.
        rects_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        return;
    }
    blit(src, w, r);
}

void Video::show_sent() {
    if (rects_.empty()) return;
    if (x_.is_open()) {
        flushed_ = x_.flush();
        return;
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void Video::blit(const media::Xrgb* src, int w, const media::Rect& r) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    {
        auto* dst = static_cast<std::uint8_t*>(surface_->pixels) + static_cast<std::size_t>(r.y) * surface_->pitch +
                    static_cast<std::size_t>(r.x) * 4;
        // Both formats keep red, green and blue in the same bits as the picture, so rows are
        // copied as they are. `dst` counts 4 bytes a pixel and is used only in this branch; the
        // other works out its own address from the surface's format.
        if (surface_->format->format == SDL_PIXELFORMAT_RGB888 ||
            surface_->format->format == SDL_PIXELFORMAT_ARGB8888) {
            // Row by row, because the surface's pitch may be wider than the pixels and the source
            // row is `w` long, not r.w.
            for (int y = 0; y < r.h; ++y) {
                std::memcpy(dst + static_cast<std::size_t>(y) * surface_->pitch, src + static_cast<std::size_t>(y) * w,
                            static_cast<std::size_t>(r.w) * 4);
            }
        } else {
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src, w * 4, surface_->format->format,
                              static_cast<std::uint8_t*>(surface_->pixels) +
                                  static_cast<std::size_t>(r.y) * surface_->pitch +
                                  static_cast<std::size_t>(r.x) * surface_->format->BytesPerPixel,
                              surface_->pitch);
        }
        rects_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

// Only stores the words; they appear with the next present(). The font is kept as a pointer and
// must outlive its use here.
void Video::set_overlay(std::vector<std::string> lines, const media::HostFont* font) {
    overlay_ = std::move(lines);
    font_ = font;
}

void Video::draw_overlay() {
    const bool wanted = !overlay_.empty() && font_ && font_->usable() && drawable_;
    if (!wanted) {
        // What the overlay covered is the picture's again.
        if (overlay_rect_.w > 0) {
            rects_.clear();
            const media::Rect r = overlay_rect_;
            overlay_rect_ = {};
            // The box is given back only if it still lies inside the picture's present size.
            if (r.x + r.w <= picture_.width() && r.y + r.h <= picture_.height()) {
                send(picture_.pixels().data() + static_cast<std::size_t>(r.y) * picture_.width() + r.x,
                     picture_.width(), r);
                show_sent();
            }
        }
        return;
    }
    // In the picture's top left corner, a machine pixel as large as the
    // picture's whole factor, over the picture darkened to a quarter.
    const media::Rect pic = picture_.picture();
    // Rounded to the nearest whole factor and never below 1: a picture 1.6 times the frame's
    // height gives 2, one 1.4 times gives 1.
    const int k = std::max(1, (pic.h + media::kFrameHeight / 2) / media::kFrameHeight);
    const int pad = 4 * k, line_h = (font_->height() + 2) * k;
    int text_w = 0;
    for (const std::string& l : overlay_) text_w = std::max(text_w, font_->text_width(l) * k);
    // With k = 2 and a font 8 high, pad is 8 and line_h 20, so two lines make a box 2 * 20 + 16 =
    // 56 high.
    media::Rect r{pic.x + 8 * k, pic.y + 8 * k, text_w + 2 * pad, static_cast<int>(overlay_.size()) * line_h + 2 * pad};
    r.w = std::min(r.w, picture_.width() - r.x);
    r.h = std::min(r.h, picture_.height() - r.y);
    if (r.w <= 0 || r.h <= 0) return;
    // The old box goes out before the new one, so that the new one wins where they overlap, and
    // both are shown in one batch.
    if (overlay_rect_.w > 0 && !(overlay_rect_ == r)) {
        // A box that shrank gives back what it no longer covers.
        const media::Rect old = overlay_rect_;
        overlay_rect_ = {};
        rects_.clear();
        send(picture_.pixels().data() + static_cast<std::size_t>(old.y) * picture_.width() + old.x, picture_.width(),
             old);
    } else {
        rects_.clear();
    }
    box_.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
    for (int y = 0; y < r.h; ++y) {
        const media::Xrgb* row = picture_.pixels().data() + static_cast<std::size_t>(r.y + y) * picture_.width() + r.x;
        // Shifting the whole word divides all three colours at once, and the mask drops the bits
        // that slid in from the neighbour: 0xFF8040 becomes 0x3F2010. The source is picture_ and
        // not the window, so drawing again does not darken further.
        for (int x = 0; x < r.w; ++x)
            box_[static_cast<std::size_t>(y * r.w + x)] = 0xFF000000u | (row[x] >> 2 & 0x3F3F3Fu);
    }
    for (std::size_t i = 0; i < overlay_.size(); ++i) {
        const std::string& line = overlay_[i];
        for (std::size_t c = 0; c < line.size(); ++c) {
            for (int gy = 0; gy < font_->height(); ++gy) {
                for (int gx = 0; gx < font_->width(); ++gx) {
                    // Without the cast a byte above 127 could become a negative glyph number.
                    if (!font_->ink(static_cast<unsigned char>(line[c]), gx, gy)) continue;
                    const int x0 = pad + (static_cast<int>(c) * font_->width() + gx) * k;
                    // The + 1 leaves one of the line's two spare rows above the glyph and the
                    // other below it.
                    const int y0 = pad + static_cast<int>(i) * line_h + (gy + 1) * k;
                    // The box may have been cut to fit the window, so ink past its right or bottom
                    // edge is dropped.
                    for (int dy = 0; dy < k && y0 + dy < r.h; ++dy) {
                        for (int dx = 0; dx < k && x0 + dx < r.w; ++dx) {
                            box_[static_cast<std::size_t>((y0 + dy) * r.w + x0 + dx)] = 0xFFFFFFFFu;
                        }
                    }
                }
            }
        }
    }
    send(box_.data(), r.w, r);
    overlay_rect_ = r;
    show_sent();
}

void Video::present_page(const media::ShownPage& page, bool force) {
    if (!window_) return;
    if (force) {
        if (!output_fits() && !fit_to_window()) return;
        picture_.update(page);
        // The whole output is sent next, box included, so there is nothing left to give back.
        overlay_rect_ = {};
        push({media::Rect{0, 0, picture_.width(), picture_.height()}});
        return;
    }
    push(picture_.update(page));
}

// The right and bottom edges are outside, which keeps the result below the frame's width and
// height. x and y are left alone when it returns false.
bool Video::picture_point(int wx, int wy, int& x, int& y) const {
    const media::Rect r = picture_.picture();
    if (r.w <= 0 || r.h <= 0 || wx < r.x || wy < r.y || wx >= r.x + r.w || wy >= r.y + r.h) return false;
    // Multiplied before dividing, so that the fraction is not lost: in a picture twice the frame's
    // width, 5 pixels in is machine pixel 2.
    x = static_cast<int>(static_cast<long>(wx - r.x) * media::kFrameWidth / r.w);
    y = static_cast<int>(static_cast<long>(wy - r.y) * media::kFrameHeight / r.h);
    return true;
}

media::Rect Video::windowed_rect() const {
    if (fullscreen_ || !window_) return {windowed_.x, windowed_.y, windowed_.w, windowed_.h};
    media::Rect r;
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
}

bool Video::present(const pc98::Machine& m, bool force) {
    if (!window_) return false;
    if (force) {
        // The window may have a new size; a new surface is drawn whole.
        if (!output_fits() && !fit_to_window()) return false;
        picture_.update(m);
        overlay_rect_ = {};
        push({media::Rect{0, 0, picture_.width(), picture_.height()}});
        draw_overlay();
        return true;
    }
    const std::vector<media::Rect>& spans = picture_.update(m);
    // The overlay follows the picture, since a changed span may just have painted over the box.
    // The result tells of the machine's picture alone; a redrawn overlay does not count.
    push(spans);
    draw_overlay();
    return !spans.empty();
}

std::string Video::save_window(const pc98::Machine& m, const std::string& path) {
    if (!window_) return "no window";
    // Brings picture_ up to date. The file is then made from picture_ and not read back from the
    // window, which keeps the overlay out.
    present(m, false);
    const int w = picture_.width(), h = picture_.height();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    const auto& px = picture_.pixels();
    for (std::size_t i = 0; i < px.size(); ++i) {
        // The shifts pick out one byte each: 0x00FF8040 is stored as FF, 80, 40.
        rgb[i * 3] = static_cast<std::uint8_t>(px[i] >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(px[i] >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(px[i]);
    }
    return media::write_rgb_png(path, w, h, rgb);
}

void Video::toggle_fullscreen() {
    if (!window_) return;
    fullscreen_ = !fullscreen_;
    if (fullscreen_) {
        // Where it was, to be given back and remembered.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    if (!own_fullscreen_) {
        // The window manager may act on this later, so the new size is not read here. The caller's
        // next forced present picks it up.
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody to ask: the window itself takes the display's whole desktop
    // mode without a frame, and gives it back as it was.
    if (fullscreen_) {
        SDL_Rect bounds{0, 0, 0, 0};
        // The index is negative when SDL cannot tell the display; the first one is taken then.
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

}  // namespace host::sdl
