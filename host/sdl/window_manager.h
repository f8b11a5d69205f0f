#pragma once
// Whether an X11 window manager runs: full screen is the window manager's
// to grant; without one the window covers the screen by itself.
namespace host::sdl {

// True when the display is X11 and no window manager has announced itself
// (no _NET_SUPPORTING_WM_CHECK on the root window).
bool x11_without_window_manager();

}  // namespace host::sdl
