// The windowed frontend: the machine's clock paced to wall time, a frame on
// every retrace, the beeper on the sound card, the host keyboard as the
// machine's. Everything runs on the one thread, inside the machine's clock.
// After each frame the host sleeps in the event wait until the wall clock
// reaches the next frame, then the machine plays that frame's time at once:
// it runs a frame behind the wall, so a key is handed to it at the virtual
// moment it was pressed, and the host wakes once a frame and for events.
#include "host/sdl/window_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <poll.h>

#include "bot/seats.h"
#include "host/input/person_keys.h"
#include "host/input/quit_prompt_watch.h"
#include "host/media/beeper_stream.h"
#include "host/media/png.h"
#include "host/media/screenshot_name.h"
#include "host/run/frontend.h"
#include "host/run/waiting_screen.h"
#include "host/sdl/audio.h"
#include "host/sdl/display_connection.h"
#include "host/sdl/keymap.h"
#include "host/sdl/sdl_loader.h"
#include "host/sdl/video.h"
#include "host/sdl/wall_pacer.h"

namespace host::sdl {

namespace {

// How often the pacer looks at the stop signal and whether the machine has
// got ahead of the wall clock (before the first frame, or when no frame
// listener has run for a while).
constexpr pc98::Nanos kPaceEvery = 4 * pc98::kMilli;
constexpr int kVolumeStep = 10;
// Bounds the event loops: more events than this in one wait are left for the next.
constexpr int kMostWaits = 256;
// With pads open, how often their events are read.
constexpr pc98::Nanos kPadPoll = 4 * pc98::kMilli;
// How long a note (the volume) stays over the picture, in wall time.
constexpr std::int64_t kNoteNanos = 1'500'000'000;
// While paused the host looks at its events this often.
constexpr Uint32 kPausedPollMs = 10;
// Without word from the display, SDL's event pump still runs this often
// (wall nanoseconds): a pad plugged in is seen within it.
constexpr std::int64_t kPumpEvery = 250'000'000;
// The host's screens wait at most this long for a person's move.
constexpr int kScreenWaitMs = 50;

const std::vector<std::string> kKeysHelp = {
    "Keys                        (F1 hides this)", "Up / Down     keypad 8 / 2  choose a drop",
    "Left / Right  keypad 4 / 6  turn the aim",    "Space         keypad 5      fire; stop the gauge",
    "Esc           keypad 0      ask to quit",     "Y / N at the prompt         quit / go on",
    "F11, Alt+Enter              full screen",     "F8 / F9 / F10               sound off / - / +",
    "F12                         save a picture",  "Pause                       pause",
};

// The window's title: which seats the computer plays, so a person knows
// whom they play against.
std::string window_title(const std::string& cpu) {
    if (cpu.empty()) return "Gloobix";
    const bot::SeatListResult list = bot::parse_seat_list(cpu);
    std::string seats;
    if (list.error.empty()) {
        const bool all = std::all_of(list.seats.level.begin(), list.seats.level.end(),
                                     [&](bot::Level l) { return l == list.seats.level[0]; });
        if (all) {
            seats = std::string("all ") + bot::level_name(list.seats.level[0]);
        } else {
            for (int p = 1; p <= 4; ++p) {
                if (list.seats.of(p) == bot::Level::none) continue;
                seats += (seats.empty() ? "" : ", ") + std::to_string(p) + " " + bot::level_name(list.seats.of(p));
            }
        }
    }
    return "Gloobix - computer: " + seats;
}
// The title during a shared match: the room's peers and round trips beside
// the computer's seats.
std::string shared_title(const std::string& cpu, const RoomView& room) {
    std::string title = window_title(cpu);
    if (!room.code.empty()) title += " - " + room_words(room);
    return title;
}

// Whether a window event may leave the window without its picture (or
// with a new size): exposed, shown, resized, moved between screens. The
// focus and the pointer going in and out do not.
bool loses_picture(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_HIT_TEST: return false;
        default: return true;
    }
}

// Pad host keys past the buttons: the left stick's up, down, left, right.
constexpr int kStickButtons = SDL_CONTROLLER_BUTTON_MAX;

class WindowFrontend : public Window {
public:
    explicit WindowFrontend(WindowMemory* memory) : memory_(memory) {}
    ~WindowFrontend() override { shut(); }
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    std::string open(const HostOptions& o) override {
        options_ = o;
        if (video_.window()) return open_run(o);  // the next run in the same window
        if (std::string err = load_sdl(); !err.empty()) return err + "; use --headless to run without a window";
        volume_ = o.volume;
        muted_ = o.mute;
        // The terminal's Ctrl+C and kill are the host's own (terminal.h),
        // not a closed window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Pads are read in the same event loop whether or not the window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_Init(SDL_INIT_EVENTS) != 0) {
            return std::string("cannot start SDL (") + SDL_GetError() + "); use --headless to run without a window";
        }
        if (std::string err = video_.open(o, memory_ ? memory_->window : std::nullopt); !err.empty()) {
            SDL_Quit();
            return err;
        }
        if (!video_.opening_note().empty()) note("gloobix: " + video_.opening_note());
        display_ = display_connection(video_.window());
        if (std::string err = open_run(o); !err.empty()) {
            shut();
            return err;
        }
        if (std::string err = audio_.open(media::kSampleRate); !err.empty()) {
            note("gloobix: no sound device (" + err + "); playing without sound");
        }
        audio_.set_volume(o.volume, o.mute);
        // Without pads the game plays on from the keyboard.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            note(std::string("gloobix: no game pads (") + SDL_GetError() + ")");
        }
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        redraw_ = true;  // whatever the window showed before, a screen of the host's say
        if (m.file_store()) font_.load(*m.file_store());
        SDL_SetWindowTitle(video_.window(), shared_title(options_.cpu, room_).c_str());
        sound_.start(m);
        heard_ = audio_.is_open() || sound_.wav.is_open();
        pacer_.start(m.clock.now());
        m.clock.set_pacer([this](pc98::Nanos now) { turn(now); }, kPaceEvery);
        m.add_frame_listener([this](pc98::Machine& mm) { frame(mm); });
        for (const TimedShot& s : options_.window_shots) {
            m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [this, s] {
                turn(machine_->clock.now());
                if (std::string err = video_.save_window(*machine_, s.file); !err.empty()) {
                    output_failed("--window-shot: " + err);
                }
            });
        }
    }

    // The end of a run: its sound and files; the window stays for the next.
    void close() override {
        if (machine_ && heard_) sound_.pump(*machine_);
        sound_.wav.close();
        machine_ = nullptr;
        paused_ = false;
        video_.set_overlay({}, &font_);
        shown_.clear();
        room_ = {};
        waiting_.reset();
    }

    void shut() override {
        if (!video_.window()) return;
        close();
        if (memory_) {
            memory_->window = video_.windowed_rect();
            memory_->fullscreen = video_.fullscreen();
            memory_->volume = volume_;
            memory_->muted = muted_;
        }
        audio_.close();
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        pads_.clear();
        video_.close();
        SDL_Quit();
    }

    void load_font(pc98::FileStore& files) override { font_.load(files); }

    void set_volume(int volume) override {
        volume_ = volume;
        audio_.set_volume(volume_, muted_);
    }

    SetupOutcome run_screen(SetupScreen& screen) override {
        SDL_SetWindowTitle(video_.window(), "Gloobix");
        keys_.release_all();
        bool redraw = true;
        // One pass a person's move or 50 ms; the person decides when it ends.
        while (true) {
            check_stop();
            screen.draw(page_, font_);
            video_.present_page(page_, redraw);
            redraw = false;
            SDL_Event ev;
            if (!SDL_WaitEventTimeout(&ev, kScreenWaitMs)) continue;
            do {
                const SetupOutcome out = screen_event(screen, ev, redraw);
                if (out != SetupOutcome::none) {
                    set_volume(screen.volume());
                    return out;
                }
            } while (SDL_PollEvent(&ev));
        }
    }

    WaitMove show_waiting(const RoomView& room) override {
        check_stop();
        // A window not opened yet has nothing to show it on: the terminal waits.
        if (!video_.window()) return WaitMove::wait;
        bool redraw = false;
        if (!waiting_) {
            keys_.release_all();
            redraw = true;
        }
        if (!waiting_ || !(*waiting_ == room)) {
            waiting_ = room;
            draw_waiting_screen(room, page_, font_);
            SDL_SetWindowTitle(video_.window(), ("Gloobix - waiting - " + room_words(room)).c_str());
        }
        WaitMove move = WaitMove::wait;
        SDL_Event ev;
        for (int n = 0; n < kMostWaits && SDL_PollEvent(&ev); ++n) {
            if (waiting_event(ev, redraw) && room.hosting()) move = WaitMove::start;
        }
        video_.present_page(page_, redraw);
        return move;
    }

    void show_room(const RoomView& room) override {
        room_ = room;
        if (video_.window() && machine_) SDL_SetWindowTitle(video_.window(), shared_title(options_.cpu, room_).c_str());
    }

    void held() override {
        check_stop();
        if (!machine_) return;
        // Only the window's own events: a close, an uncovering, a move. The
        // keys wait in the queue for the frame that takes them at the
        // virtual moment they came, as they would without the hold.
        SDL_PumpEvents();
        SDL_Event ev;
        for (int n = 0; n < kMostWaits && SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_WINDOWEVENT) == 1; ++n) {
            take(ev);
        }
        // Shown at the pace of frames, and at once when uncovered.
        const std::int64_t wall = WallPacer::wall_now();
        if (!redraw_ && wall < next_held_show_) return;
        next_held_show_ = wall + static_cast<std::int64_t>(pc98::kFrameTime);
        show_overlay();
        video_.present(*machine_, redraw_);
        redraw_ = false;
    }

    std::string write_failure() const override { return media::wav_failure(sound_.wav); }

    // What each run opens of its own: the --wav file.
    std::string open_run(const HostOptions& o) {
        if (o.wav.empty()) return "";
        if (std::string err = sound_.wav.open(o.wav, media::kSampleRate); !err.empty())
            return "--wav=" + o.wav + ": " + err;
        return "";
    }

    input::KeySource* person() override { return &keys_; }

private:
    SetupOutcome screen_event(SetupScreen& screen, const SDL_Event& ev, bool& redraw) {
        switch (ev.type) {
            case SDL_QUIT: return SetupOutcome::quit;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return SetupOutcome::quit;
                redraw = true;
                return SetupOutcome::none;
            case SDL_KEYDOWN: return screen_key(screen, ev.key, redraw);
            case SDL_TEXTINPUT: screen.type(ev.text.text); return SetupOutcome::none;
            case SDL_DROPFILE:
                if (ev.drop.file) {
                    screen.take_round_file(ev.drop.file);
                    SDL_free(ev.drop.file);
                }
                return SetupOutcome::none;
            case SDL_MOUSEBUTTONDOWN: {
                int x = 0, y = 0;
                if (ev.button.button != SDL_BUTTON_LEFT || !video_.picture_point(ev.button.x, ev.button.y, x, y)) {
                    return SetupOutcome::none;
                }
                return screen.click(x, y);
            }
            case SDL_CONTROLLERDEVICEADDED: add_pad(ev.cdevice.which); return SetupOutcome::none;
            case SDL_CONTROLLERDEVICEREMOVED: remove_pad(ev.cdevice.which); return SetupOutcome::none;
            case SDL_CONTROLLERBUTTONDOWN:
                switch (ev.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_UP: return screen.move(Move::up);
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return screen.move(Move::down);
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return screen.move(Move::left);
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return screen.move(Move::right);
                    case SDL_CONTROLLER_BUTTON_A:
                    case SDL_CONTROLLER_BUTTON_START: return screen.move(Move::choose);
                    case SDL_CONTROLLER_BUTTON_B: return screen.move(Move::back);
                    default: return SetupOutcome::none;
                }
            case SDL_CONTROLLERAXISMOTION: {
                // The left stick as the d-pad, a move each time it is pushed past the press point.
                if (ev.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && ev.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
                    return SetupOutcome::none;
                }
                const bool x = ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
                int& held = x ? stick_x_ : stick_y_;
                const int now = ev.caxis.value <= -kStickPress ? -1 : ev.caxis.value >= kStickPress ? 1 : 0;
                if (std::abs(ev.caxis.value) < kStickRelease) held = 0;
                if (now == 0 || now == held) return SetupOutcome::none;
                held = now;
                return screen.move(x ? (now < 0 ? Move::left : Move::right) : (now < 0 ? Move::up : Move::down));
            }
            default: return SetupOutcome::none;
        }
    }

    // An event on the waiting screen; whether it asks to start. Closing the
    // window or Esc leaves the room.
    bool waiting_event(const SDL_Event& ev, bool& redraw) {
        switch (ev.type) {
            case SDL_QUIT: throw WindowClosed{kWindowClosedStatus};
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw WindowClosed{kWindowClosedStatus};
                redraw = true;
                return false;
            case SDL_KEYDOWN: {
                const SDL_Scancode s = ev.key.keysym.scancode;
                const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
                const bool enter = s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER;
                if (s == SDL_SCANCODE_F11 || (alt && enter)) {
                    if (!ev.key.repeat) video_.toggle_fullscreen();
                    redraw = true;
                    return false;
                }
                if (s == SDL_SCANCODE_ESCAPE) throw WindowClosed{kWindowClosedStatus};
                return enter && !ev.key.repeat;
            }
            case SDL_CONTROLLERDEVICEADDED: add_pad(ev.cdevice.which); return false;
            case SDL_CONTROLLERDEVICEREMOVED: remove_pad(ev.cdevice.which); return false;
            case SDL_CONTROLLERBUTTONDOWN:
                if (ev.cbutton.button == SDL_CONTROLLER_BUTTON_B) throw WindowClosed{kWindowClosedStatus};
                return ev.cbutton.button == SDL_CONTROLLER_BUTTON_START || ev.cbutton.button == SDL_CONTROLLER_BUTTON_A;
            default: return false;
        }
    }

    SetupOutcome screen_key(SetupScreen& screen, const SDL_KeyboardEvent& k, bool& redraw) {
        const SDL_Scancode s = k.keysym.scancode;
        const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        if (s == SDL_SCANCODE_F11 || (alt && (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER))) {
            if (!k.repeat) video_.toggle_fullscreen();
            redraw = true;
            return SetupOutcome::none;
        }
        switch (s) {
            case SDL_SCANCODE_UP:
            case SDL_SCANCODE_KP_8: return screen.move(Move::up);
            case SDL_SCANCODE_DOWN:
            case SDL_SCANCODE_KP_2: return screen.move(Move::down);
            case SDL_SCANCODE_LEFT:
            case SDL_SCANCODE_KP_4: return screen.typing() ? SetupOutcome::none : screen.move(Move::left);
            case SDL_SCANCODE_RIGHT:
            case SDL_SCANCODE_KP_6: return screen.typing() ? SetupOutcome::none : screen.move(Move::right);
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
            case SDL_SCANCODE_KP_5: return screen.move(Move::choose);
            case SDL_SCANCODE_SPACE: return screen.typing() ? SetupOutcome::none : screen.move(Move::choose);
            case SDL_SCANCODE_ESCAPE: return screen.move(Move::back);
            case SDL_SCANCODE_BACKSPACE: screen.erase(); return SetupOutcome::none;
            default: return SetupOutcome::none;
        }
    }

    // The host's turn at virtual time `now`: the machine is held back to the
    // wall clock and the card given the sound up to now.
    void turn(pc98::Nanos now) {
        check_stop();
        sleep_until(now);
        pacer_.wait_until(now);
        if (heard_) {
            audio_.queue(sound_.pump(*machine_));
        } else {
            machine_->beeper.drop_changes_before(now);
        }
        if (paused()) hold(now);
    }

    bool paused() const { return paused_ || (options_.pause_on_blur && blurred_); }

    // The machine's clock stands at `now` while paused: the host stays in
    // this turn, showing the picture and taking its events as they come,
    // and then ties the clocks anew so the machine goes on as if no time
    // had passed.
    void hold(pc98::Nanos now) {
        while (paused()) {
            show_overlay();
            video_.present(*machine_, redraw_);
            redraw_ = false;
            check_stop();
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, static_cast<int>(kPausedPollMs)) == 1) {
                handle(ev);
                for (int n = 0; n < kMostWaits && SDL_PollEvent(&ev); ++n) handle(ev);
            }
        }
        pacer_.start(now);
        show_overlay();
    }

    // What the host has to say over the picture now.
    void show_overlay() {
        std::vector<std::string> lines;
        if (paused()) lines.emplace_back(paused_ ? "Paused: Pause goes on" : "Paused while the window is away");
        if (!note_.empty() && WallPacer::wall_now() < note_until_) lines.push_back(note_);
        if (help_) lines.insert(lines.end(), kKeysHelp.begin(), kKeysHelp.end());
        if (lines != shown_) video_.set_overlay(lines, &font_);
        shown_ = std::move(lines);
    }

    void say(const std::string& line) {
        note_ = line;
        note_until_ = WallPacer::wall_now() + kNoteNanos;
    }

    void frame(pc98::Machine& m) {
        const pc98::Nanos now = m.clock.now();
        turn(now);
        show_overlay();
        // A whole picture is due (the window opened, was uncovered, resized):
        // what the events already there ask of it is drawn by it too, not
        // by one more whole picture the next frame.
        if (redraw_) take_waiting();
        video_.present(m, redraw_);
        redraw_ = false;
        // The next frame's time passes on the wall clock first; the sound
        // card holds more than that queued.
        sleep_until(now + pc98::kFrameTime);
    }

    // Sleeps until wall time reaches virtual time `t` (or up to a millisecond
    // past it), in the event wait, so an event is taken the moment it comes.
    // On X the wait is on the display's connection itself: SDL's own wait
    // reads its event sources twice before it sleeps, which was most of an
    // idle window's cost. With pads open SDL would read them every
    // millisecond in its wait, so then the pacer sleeps a few milliseconds at
    // a time and the events are read in between.
    void sleep_until(pc98::Nanos t) {
        constexpr auto kMs = static_cast<std::int64_t>(pc98::kMilli);
        for (int waits = 0; waits < kMostWaits; ++waits) {
            const std::int64_t ahead = -pacer_.lateness(t);
            if (ahead <= 0) break;
            SDL_Event ev;
            const int ms = static_cast<int>((ahead + kMs - 1) / kMs);
            if (pads_.empty() && display_.fd >= 0) {
                // Everything SDL holds is taken before the sleep, so nothing
                // waits unseen in its queue.
                if (next_event(ev)) {
                    take(ev);
                    continue;
                }
                pollfd connection{display_.fd, POLLIN, 0};
                if (poll(&connection, 1, ms) > 0) pump_ = true;
                continue;
            }
            if (pads_.empty()) {
                if (SDL_WaitEventTimeout(&ev, ms) == 1) take(ev);
                continue;
            }
            const pc98::Nanos step = std::min<pc98::Nanos>(static_cast<pc98::Nanos>(ahead), kPadPoll);
            pacer_.wait_until(t - static_cast<pc98::Nanos>(ahead) + step);
            for (int n = 0; n < kMostWaits && SDL_PollEvent(&ev); ++n) take(ev);
        }
    }

    // Takes the events already there, as the sleep would.
    void take_waiting() {
        SDL_Event ev;
        for (int n = 0; n < kMostWaits; ++n) {
            const bool got = pads_.empty() && display_.fd >= 0 ? next_event(ev) : SDL_PollEvent(&ev) == 1;
            if (!got) return;
            take(ev);
        }
    }

    // The next event SDL holds. Its pump reads the display and the pads'
    // hotplug sources (some ten system calls), so it runs only when the
    // display may have something unread: the connection woke the wait, the
    // display's own queue holds events (a reply read them along), a request
    // went out since that is not known answered (its sending may have read
    // some), or a while has passed (a pad plugged in, the screen saver kept
    // off). A picture sent ends in a round trip that reads everything before
    // its answer, so the frames of an idle screen pump nothing.
    bool next_event(SDL_Event& ev) {
        const std::int64_t wall = WallPacer::wall_now();
        const DisplayCounts counts = display_counts(display_);
        const bool unanswered =
            counts.sent != sent_at_pump_ && counts.answered != counts.sent && counts.sent != video_.flushed();
        if (pump_ || counts.queued > 0 || unanswered || wall >= next_pump_) {
            SDL_PumpEvents();
            pump_ = false;
            sent_at_pump_ = display_counts(display_).sent;
            next_pump_ = wall + kPumpEvery;
        }
        return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    }

    // While the machine is behind the wall clock, what an event does to it
    // happens at the virtual moment the event came.
    // Only what reaches the machine waits (keys, pads, and the focus, which
    // lets keys go): a closed or uncovered window is seen to at once.
    void take(const SDL_Event& ev) {
        const bool focus = ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                                          ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        const bool host_only =
            ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && !focus) || ev.type == SDL_CONTROLLERDEVICEADDED;
        const std::int64_t late = pacer_.lateness(machine_->clock.now());
        if (late <= 0 || host_only) return handle(ev);
        machine_->clock.schedule(machine_->clock.now() + static_cast<pc98::Nanos>(late), pc98::EventKind::observer,
                                 [this, ev] { handle(ev); });
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT: throw WindowClosed{kWindowClosedStatus};
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw WindowClosed{kWindowClosedStatus};
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    if (!paused()) keys_.release_all();
                    blurred_ = true;
                }
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) blurred_ = false;
                if (loses_picture(ev.window.event)) redraw_ = true;
                break;
            case SDL_KEYDOWN: key_down(ev.key); break;
            case SDL_KEYUP: keys_.up(host_key(ev.key.keysym.scancode)); break;
            case SDL_CONTROLLERDEVICEADDED: add_pad(ev.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: remove_pad(ev.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const auto button = static_cast<SDL_GameControllerButton>(ev.cbutton.button);
                const input::HostKey key = pad_key(ev.cbutton.which, button);
                if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
                    if (!paused()) keys_.down(key, binding_for(button));
                } else {
                    keys_.up(key);
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION: stick(ev.caxis); break;
            default: break;
        }
    }

    void key_down(const SDL_KeyboardEvent& k) {
        const SDL_Scancode s = k.keysym.scancode;
        const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        if (s == SDL_SCANCODE_F11 || (alt && (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER))) {
            if (!k.repeat) {
                video_.toggle_fullscreen();
                redraw_ = true;
            }
            return;
        }
        if (s == SDL_SCANCODE_F12) {
            if (!k.repeat) screenshot();
            return;
        }
        if (s == SDL_SCANCODE_F8 || s == SDL_SCANCODE_F9 || s == SDL_SCANCODE_F10) {
            if (s == SDL_SCANCODE_F8 && !k.repeat) muted_ = !muted_;
            if (s == SDL_SCANCODE_F9) volume_ = std::max(0, volume_ - kVolumeStep);
            if (s == SDL_SCANCODE_F10) volume_ = std::min(100, volume_ + kVolumeStep);
            if (s != SDL_SCANCODE_F8) muted_ = false;
            audio_.set_volume(volume_, muted_);
            say(muted_ ? "Sound off (F8 turns it on)" : "Volume " + std::to_string(volume_) + " %");
            return;
        }
        if (s == SDL_SCANCODE_F1) {
            if (!k.repeat) help_ = !help_;
            return;
        }
        // Pause is the host's; with Shift it is the machine's STOP key.
        if (s == SDL_SCANCODE_PAUSE && (k.keysym.mod & KMOD_SHIFT) == 0) {
            if (!k.repeat) paused_ = !paused_;
            return;
        }
        // While paused the machine takes no new key: its clock stands still.
        if (k.repeat || paused()) return;
        keys_.down(host_key(s), binding_for(s));
    }

    // Read from the picture when a key's meaning depends on it.
    bool prompt_shown() { return machine_ && prompt_.shown_reading_font(*machine_); }

    void add_pad(int device) {
        if (!SDL_IsGameController(device)) return;
        SDL_GameController* pad = SDL_GameControllerOpen(device);
        if (!pad) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (pads_.count(id)) {
            SDL_GameControllerClose(pad);
            return;
        }
        pads_[id] = pad;
    }

    void remove_pad(SDL_JoystickID id) {
        const auto it = pads_.find(id);
        if (it == pads_.end()) return;
        // What the pad held is let go: its buttons and both stick directions.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) keys_.up(pad_key(id, b));
        for (int d = 0; d < 4; ++d) keys_.up(pad_key(id, kStickButtons + d));
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
    }

    // The left stick as the d-pad: each direction a button of its own.
    void stick(const SDL_ControllerAxisEvent& a) {
        if (a.axis != SDL_CONTROLLER_AXIS_LEFTX && a.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
        const bool x = a.axis == SDL_CONTROLLER_AXIS_LEFTX;
        const int low = kStickButtons + (x ? 2 : 0), high = low + 1;  // up, down, left, right
        const SDL_GameControllerButton low_as = x ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_UP;
        const SDL_GameControllerButton high_as = x ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        const int v = a.value;
        if (v <= -kStickPress && !paused()) keys_.down(pad_key(a.which, low), binding_for(low_as));
        if (v > -kStickRelease) keys_.up(pad_key(a.which, low));
        if (v >= kStickPress && !paused()) keys_.down(pad_key(a.which, high), binding_for(high_as));
        if (v < kStickRelease) keys_.up(pad_key(a.which, high));
    }

    void screenshot() {
        const media::ClaimedName claimed = media::claim_screenshot_name();
        if (claimed.name.empty()) {
            output_failed("screenshot: " + claimed.error);
            return;
        }
        const std::string& name = claimed.name;
        if (std::string err = media::write_png(name, media::ShownPage::capture(*machine_).indexed()); !err.empty()) {
            std::remove(name.c_str());  // the empty file that held the name
            output_failed("screenshot " + err);
        } else {
            note("gloobix: saved " + name);
        }
    }

    WindowMemory* memory_ = nullptr;
    media::ShownPage page_;
    int stick_x_ = 0, stick_y_ = 0;
    HostOptions options_;
    pc98::Machine* machine_ = nullptr;
    Video video_;
    AudioOut audio_;
    media::BeeperStream sound_;
    WallPacer pacer_;
    input::QuitPromptWatch prompt_;
    input::PersonKeys keys_{[this] { return prompt_shown(); }};
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    int volume_ = 100;
    bool muted_ = false;
    media::HostFont font_;
    bool help_ = false;
    bool paused_ = false;
    bool blurred_ = false;
    bool heard_ = false;  // a sound card or a WAV file takes the beeper's samples
    std::string note_;
    std::int64_t note_until_ = 0;
    DisplayConnection display_;       // the X connection, if any
    bool pump_ = true;                // the connection has something to read
    unsigned long sent_at_pump_ = 0;  // the last request sent before the last pump
    std::int64_t next_pump_ = 0;      // wall time of the next pump in any case
    std::vector<std::string> shown_;
    bool redraw_ = true;
    RoomView room_;                    // a shared match's room, for the title
    std::optional<RoomView> waiting_;  // the waiting screen as drawn
    std::int64_t next_held_show_ = 0;
};

}  // namespace

std::unique_ptr<Window> make_window(WindowMemory* memory) { return std::make_unique<WindowFrontend>(memory); }

}  // namespace host::sdl
