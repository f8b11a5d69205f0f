// Apart from the rest: the system window header brings the X headers' macros.
#include "host/sdl/x_picture.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

namespace host::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X library's calls, from the copy SDL has loaded (a headless run maps
// neither).
struct XCalls {
    decltype(&XCreateGC) create_gc = nullptr;
    decltype(&XFreeGC) free_gc = nullptr;
    decltype(&XGetWindowAttributes) window_attributes = nullptr;
    decltype(&XListPixmapFormats) pixmap_formats = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XInitImage) init_image = nullptr;
    decltype(&XPutImage) put_image = nullptr;
    decltype(&XFlush) flush = nullptr;
};

template <typename F>
bool find(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    return f != nullptr;
}

bool load(XCalls& x) {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return false;
    const bool all = find(library, "XCreateGC", x.create_gc) && find(library, "XFreeGC", x.free_gc) &&
                     find(library, "XGetWindowAttributes", x.window_attributes) &&
                     find(library, "XListPixmapFormats", x.pixmap_formats) && find(library, "XFree", x.free) &&
                     find(library, "XInitImage", x.init_image) && find(library, "XPutImage", x.put_image) &&
                     find(library, "XFlush", x.flush);
    // SDL holds the library for as long as its display is open.
    dlclose(library);
    return all;
}

// Whether the server keeps pixels of `depth` in 32 bits.
bool pixels_of_32_bits(const XCalls& x, Display* d, int depth) {
    int n = 0;
    XPixmapFormatValues* formats = x.pixmap_formats(d, &n);
    if (!formats) return false;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    }
    x.free(formats);
    return found;
}

}  // namespace

struct XPicture::State {
    XCalls x;
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
};

bool XPicture::open(SDL_Window* window) {
    close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display) {
        return false;
    }
    auto s = std::make_unique<State>();
    if (!load(s->x)) return false;
    s->display = info.info.x11.display;
    s->window = info.info.x11.window;
    XWindowAttributes a{};
    if (s->x.window_attributes(s->display, s->window, &a) == 0 || !a.visual) return false;
    // Any other visual is left to SDL, which converts. The pixels go as
    // they are, as SDL's own framebuffer sends them (for a direct colour
    // visual too).
    const Visual& v = *a.visual;
    if ((v.c_class != TrueColor && v.c_class != DirectColor) || v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 ||
        v.blue_mask != 0xFF || (a.depth != 24 && a.depth != 32) || !pixels_of_32_bits(s->x, s->display, a.depth)) {
        return false;
    }
    s->visual = a.visual;
    s->depth = a.depth;
    s->gc = s->x.create_gc(s->display, s->window, 0, nullptr);
    if (!s->gc) return false;
    state_ = std::move(s);
    return true;
}

void XPicture::close() {
    if (state_ && state_->gc) state_->x.free_gc(state_->display, state_->gc);
    state_.reset();
}

void XPicture::put(const std::uint32_t* first, int pitch, const media::Rect& r) {
    if (!state_ || r.empty()) return;
    XImage image{};
    image.width = pitch;
    image.height = r.h;
    image.format = ZPixmap;
    // The pixels as this machine holds them; the library swaps them for a
    // server of the other order.
    image.data = const_cast<char*>(reinterpret_cast<const char*>(first));  // NOLINT: read only
    image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = state_->depth;
    image.bytes_per_line = pitch * 4;
    image.bits_per_pixel = 32;
    image.red_mask = state_->visual->red_mask;
    image.green_mask = state_->visual->green_mask;
    image.blue_mask = state_->visual->blue_mask;
    if (state_->x.init_image(&image) == 0) return;
    state_->x.put_image(state_->display, state_->window, state_->gc, &image, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                        static_cast<unsigned>(r.h));
}

unsigned long XPicture::flush() {
    if (!state_) return 0;
    state_->x.flush(state_->display);
    return NextRequest(state_->display) - 1;
}

#else

struct XPicture::State {};
bool XPicture::open(SDL_Window*) { return false; }
void XPicture::close() { state_.reset(); }
void XPicture::put(const std::uint32_t*, int, const media::Rect&) {}
unsigned long XPicture::flush() { return 0; }

#endif

XPicture::XPicture() = default;
XPicture::~XPicture() { close(); }

}  // namespace host::sdl
