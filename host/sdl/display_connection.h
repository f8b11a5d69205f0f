#pragma once
// The window system's connection, for a wait that wakes when it speaks.
#include <SDL.h>

namespace host::sdl {

// The X display connection `window` is drawn through.
struct DisplayConnection {
    int fd = -1;              // -1 on any other window system
    void* display = nullptr;  // the connection's Display
};
DisplayConnection display_connection(SDL_Window* window);

// Where the connection's queues stand, without reading from it.
struct DisplayCounts {
    unsigned long sent = 0;      // the last request's number
    unsigned long answered = 0;  // the last request known to be done
    int queued = 0;              // events read from the server and not yet taken
};
DisplayCounts display_counts(const DisplayConnection& connection);

}  // namespace host::sdl
