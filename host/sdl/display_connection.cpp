// Apart from the rest: the system window header brings the X headers' macros.
#include "host/sdl/display_connection.h"

#include <SDL_syswm.h>

namespace host::sdl {

DisplayConnection display_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads the version from the struct before filling it, so it must be set
    // first.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        return {ConnectionNumber(info.info.x11.display), info.info.x11.display};
    }
#else
    (void)window;
#endif
    return {};
}

DisplayCounts display_counts(const DisplayConnection& connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (auto* d = static_cast<Display*>(connection.display)) {
        // NextRequest is the number still to be given out: 42 means 41 was the last sent. Reading
        // these fields costs no exchange with the server.
        return {NextRequest(d) - 1, LastKnownRequestProcessed(d), QLength(d)};
    }
#else
    (void)connection;
#endif
    return {};
}

}  // namespace host::sdl
