/*
 * Asks the X server whether a window manager has marked the root window, using Xlib functions
 * looked up at run time. Failing to load the library, find a function or open the display gives
 * false, so true comes only from a server that was reached and showed no mark.
 */
#include "host/sdl/window_manager.h"

#include <dlfcn.h>

namespace host::sdl {

namespace {

// The few Xlib calls needed, taken from the library SDL itself loaded for
// the display, so that the program links to no X library.
using Display = void;
using XAtom = unsigned long;
using XWindow = unsigned long;
using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);
using DefaultRoot = XWindow (*)(Display*);
using InternAtom = XAtom (*)(Display*, const char*, int);
using GetProperty = int (*)(Display*, XWindow, XAtom, long, long, int, XAtom, XAtom*, int*, unsigned long*,
                            unsigned long*, unsigned char**);
using Free = int (*)(void*);

}  // namespace

bool x11_without_window_manager() {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    const auto root = reinterpret_cast<DefaultRoot>(dlsym(lib, "XDefaultRootWindow"));
    const auto atom = reinterpret_cast<InternAtom>(dlsym(lib, "XInternAtom"));
    const auto get = reinterpret_cast<GetProperty>(dlsym(lib, "XGetWindowProperty"));
    const auto xfree = reinterpret_cast<Free>(dlsym(lib, "XFree"));
    bool without = false;
    if (open && close && root && atom && get && xfree) {
        if (Display* d = open(nullptr)) {
            constexpr XAtom kAnyPropertyType = 0;
            XAtom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // The 1 asks only for an atom that already exists: if no client has used the name the
            // result is 0, and no property needs reading.
            const XAtom check = atom(d, "_NET_SUPPORTING_WM_CHECK", 1);
            // The call returns 0 even when the property is absent, so the item count decides.
            const bool has =
                check != 0 &&
                get(d, root(d), check, 0, 1, 0, kAnyPropertyType, &type, &format, &items, &after, &data) == 0 &&
                items > 0;
            if (data) xfree(data);
            without = !has;
            close(d);
        }
    }
    // Comes last, since close() and xfree() point into this library.
    dlclose(lib);
    return without;
}

}  // namespace host::sdl
