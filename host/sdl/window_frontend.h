#pragma once
// The window with sound; nullptr when the build has no window support.
#include <memory>
#include <optional>

#include "host/media/scaled_picture.h"
#include "host/run/frontend.h"
#include "host/run/setup_screen.h"
#include "machine/disk.h"

namespace host::sdl {

// What the window brings from an earlier run and leaves for the next.
struct WindowMemory {
    std::optional<media::Rect> window;  // in: where it opens; out: where it was
    bool fullscreen = false;            // out, as the volume and the sound
    int volume = 100;
    bool muted = false;
};

// A window that stays open from one run to the next, with the host's own
// screens between them.
class Window : public Frontend {
public:
    // The game's font for the host's words, from the files the game uses.
    virtual void load_font(pc98::FileStore& files) = 0;
    // Shows `screen` and takes a person's moves on it until they decide.
    // A closed window is SetupOutcome::quit; throws StopRequest on a signal.
    virtual SetupOutcome run_screen(SetupScreen& screen) = 0;
    // The volume chosen on a screen, for the runs that follow.
    virtual void set_volume(int volume) = 0;
    // Closes the window itself (close() ends only a run).
    virtual void shut() = 0;
};

// `memory` (may be null) is read at open and written at shut.
std::unique_ptr<Window> make_window(WindowMemory* memory);
inline std::unique_ptr<Frontend> make_window_frontend() { return make_window(nullptr); }

}  // namespace host::sdl
