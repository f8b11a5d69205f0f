#pragma once
// What the program is shown on: nothing (headless), a window with sound, a
// web page. A front end hooks itself onto the machine's frames and onto its
// pacing, the hook through which the machine's clock waits for wall time:
// that is where a front end gets its turn, whatever drives it.
#include <functional>
#include <string>
#include <utility>

#include "host/input/key_source.h"
#include "host/run/options.h"
#include "host/run/room_view.h"
#include "machine/machine.h"

namespace host {

// The window was closed: the machine is switched off.
struct WindowClosed {
    int status;
};

// The front end was asked to end the run (a host signal, by its number):
// thrown from the machine's pacing so the run ends at the machine's next
// moment and files are closed as on any other ending.
struct StopRequest {
    int signal;
};

// The status a run ends with when its window is closed: as for a quit, the
// match was left unfinished. Nothing more happens on the machine: no fade,
// no farewell, as when it is switched off.
constexpr int kWindowClosedStatus = 1;

class Frontend {
public:
    // Lines the front end has to say, and those naming an output of its own
    // that could not be written (the run then ends with the output-failure
    // status); both lent by the run.
    using Say = std::function<void(const std::string&)>;

    virtual ~Frontend() = default;
    // Lent by the run before open: its stop check (throws StopRequest when
    // the run is to end; may be unset), where lines go, where failed
    // outputs are reported.
    void lend(std::function<void()> stop_check, Say note, Say output_failed) {
        stop_check_ = std::move(stop_check);
        note_ = std::move(note);
        output_failed_ = std::move(output_failed);
    }
    // Returns an empty string, or why it cannot open.
    virtual std::string open(const HostOptions& options) = 0;
    // Hooks onto the machine once it is reset.
    virtual void attach(pc98::Machine& m) = 0;
    virtual void close() = 0;
    // After close: the line naming an output of the front end's own (the
    // --wav file) that could not be written, and why; empty when all was.
    virtual std::string write_failure() const { return ""; }
    // Throws StopRequest when the run has been asked to end; cheap enough
    // to be called from long host work (the computer players' planning)
    // between the machine's moments.
    virtual void poll_stop() { check_stop(); }
    // The person at the window or the page as a key source, or null when
    // nobody plays there; the run attaches it with its other sources.
    virtual input::KeySource* person() { return nullptr; }

    // A shared match's room while it waits for its players, called again
    // and again (every few tens of milliseconds) until the match begins:
    // the front end shows it and says whether the person here asks to
    // start now. One with nothing to show leaves the waiting to the
    // terminal. A closed window throws WindowClosed.
    virtual WaitMove show_waiting(const RoomView& room) {
        (void)room;
        check_stop();
        return WaitMove::wait;
    }
    // The room during the match, whenever who is in it or their round trips change.
    virtual void show_room(const RoomView& room) { (void)room; }
    // The machine's clock is held for something outside it (a follower
    // waiting for the log to cover more): called every few milliseconds
    // meanwhile, so a window stays live. Throws as poll_stop does, and
    // WindowClosed when the window is closed.
    virtual void held() { poll_stop(); }

protected:
    bool has_stop_check() const { return static_cast<bool>(stop_check_); }
    void check_stop() const {
        if (stop_check_) stop_check_();
    }
    void note(const std::string& line) const {
        if (note_) note_(line);
    }
    void output_failed(const std::string& line) const {
        if (output_failed_) output_failed_(line);
    }

private:
    std::function<void()> stop_check_;
    Say note_;
    Say output_failed_;
};

}  // namespace host
