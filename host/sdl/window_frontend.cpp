// The windowed frontend: the machine's clock paced to wall time, a frame on
// every retrace, the beeper on the sound card, the host keyboard as the
// machine's. Everything runs on the one thread, inside the machine's clock.
// After each frame the host sleeps in the event wait until the wall clock
// reaches the next frame, then the machine plays that frame's time at once:
// it runs a frame behind the wall, so a key is handed to it at the virtual
// moment it was pressed, and the host wakes once a frame and for events.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "host/input/person_keys.h"
#include "host/input/quit_prompt_watch.h"
#include "host/media/beeper_stream.h"
#include "host/media/png.h"
#include "host/media/screenshot_name.h"
#include "host/run/frontend.h"
#include "host/sdl/audio.h"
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
// Pad host keys past the buttons: the left stick's up, down, left, right.
constexpr int kStickButtons = SDL_CONTROLLER_BUTTON_MAX;

class WindowFrontend : public Frontend {
public:
    std::string open(const HostOptions& o) override {
        options_ = o;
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
        if (std::string err = video_.open(o); !err.empty()) {
            SDL_Quit();
            return err;
        }
        if (!video_.opening_note().empty()) note("gloobix: " + video_.opening_note());
        if (!o.wav.empty()) {
            if (std::string err = sound_.wav.open(o.wav, media::kSampleRate); !err.empty()) {
                close();
                return "--wav=" + o.wav + ": " + err;
            }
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
        sound_.start(m);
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

    void close() override {
        if (machine_) sound_.pump(*machine_);
        sound_.wav.close();
        audio_.close();
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        pads_.clear();
        video_.close();
        SDL_Quit();
        machine_ = nullptr;
    }

    std::string write_failure() const override { return media::wav_failure(sound_.wav); }

    input::KeySource* person() override { return &keys_; }

private:
    // The host's turn at virtual time `now`: the machine is held back to the
    // wall clock and the card given the sound up to now.
    void turn(pc98::Nanos now) {
        check_stop();
        sleep_until(now);
        pacer_.wait_until(now);
        audio_.queue(sound_.pump(*machine_));
    }

    void frame(pc98::Machine& m) {
        const pc98::Nanos now = m.clock.now();
        turn(now);
        video_.present(m, redraw_);
        redraw_ = false;
        // The next frame's time passes on the wall clock first; the sound
        // card holds more than that queued.
        sleep_until(now + pc98::kFrameTime);
    }

    // Sleeps until wall time reaches virtual time `t` (or up to a millisecond
    // past it), in the event wait, so an event is taken the moment it comes.
    // With pads open SDL would read them every millisecond in its wait, so
    // then the pacer sleeps a few milliseconds at a time and the events are
    // read in between.
    void sleep_until(pc98::Nanos t) {
        constexpr auto kMs = static_cast<std::int64_t>(pc98::kMilli);
        for (int waits = 0; waits < kMostWaits; ++waits) {
            const std::int64_t ahead = -pacer_.lateness(t);
            if (ahead <= 0) break;
            SDL_Event ev;
            if (pads_.empty()) {
                if (SDL_WaitEventTimeout(&ev, static_cast<int>((ahead + kMs - 1) / kMs)) == 1) take(ev);
                continue;
            }
            const pc98::Nanos step = std::min<pc98::Nanos>(static_cast<pc98::Nanos>(ahead), kPadPoll);
            pacer_.wait_until(t - static_cast<pc98::Nanos>(ahead) + step);
            for (int n = 0; n < kMostWaits && SDL_PollEvent(&ev); ++n) take(ev);
        }
    }

    // While the machine is behind the wall clock, what an event does to it
    // happens at the virtual moment the event came.
    void take(const SDL_Event& ev) {
        const std::int64_t late = pacer_.lateness(machine_->clock.now());
        if (late <= 0) return handle(ev);
        machine_->clock.schedule(machine_->clock.now() + static_cast<pc98::Nanos>(late), pc98::EventKind::observer,
                                 [this, ev] { handle(ev); });
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT: throw WindowClosed{kWindowClosedStatus};
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw WindowClosed{kWindowClosedStatus};
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.release_all();
                redraw_ = true;  // exposed, resized, moved between screens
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
                    keys_.down(key, binding_for(button));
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
            return;
        }
        if (k.repeat) return;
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
        if (v <= -kStickPress) keys_.down(pad_key(a.which, low), binding_for(low_as));
        if (v > -kStickRelease) keys_.up(pad_key(a.which, low));
        if (v >= kStickPress) keys_.down(pad_key(a.which, high), binding_for(high_as));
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
    bool redraw_ = true;
};

}  // namespace

std::unique_ptr<Frontend> make_window_frontend() { return std::make_unique<WindowFrontend>(); }

}  // namespace host::sdl
