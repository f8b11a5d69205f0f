// The windowed frontend: the machine's clock paced to wall time, a frame on
// every retrace, the beeper on the sound card, the host keyboard as the
// machine's. Everything runs on the one thread, inside the machine's clock:
// the pacer, the frame listener and a short tick are where the host gets
// its turn.
#include <SDL.h>

#include <cstdio>
#include <iostream>

#include "host/frontend.h"
#include "host/input/key_feed.h"
#include "host/media/beeper_stream.h"
#include "host/media/png.h"
#include "host/media/screenshot_name.h"
#include "host/sdl/audio.h"
#include "host/sdl/keymap.h"
#include "host/sdl/video.h"
#include "host/sdl/wall_pacer.h"
#include "host/terminal.h"

namespace host::sdl {

namespace {

// How often the host gets a turn during one long wait of the machine (a note
// of the victory tune is a single 120 ms delay): the sound card's queue is
// topped up and keys are read at least this often.
constexpr pc98::Nanos kTick = 4 * pc98::kMilli;

class WindowFrontend : public Frontend {
public:
    std::string open(const HostOptions& o) override {
        options_ = o;
        // The terminal's Ctrl+C and kill are the host's own (terminal.h),
        // not a closed window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_EVENTS) != 0) {
            return std::string("cannot start SDL (") + SDL_GetError() + "); use --headless to run without a window";
        }
        if (std::string err = video_.open(o); !err.empty()) {
            SDL_Quit();
            return err;
        }
        if (!o.wav.empty()) {
            if (std::string err = sound_.wav.open(o.wav, media::kSampleRate); !err.empty()) {
                close();
                return "--wav=" + o.wav + ": " + err;
            }
        }
        if (std::string err = audio_.open(media::kSampleRate); !err.empty()) {
            std::cerr << "gloobix: no sound device (" << err << "); playing without sound\n";
        }
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        sound_.start(m);
        pacer_.start(m.clock.now());
        m.clock.set_pacer([this](pc98::Nanos now) { turn(now); }, pc98::kMilli);
        m.add_frame_listener([this](pc98::Machine& mm) { frame(mm); });
        schedule_tick(m.clock.now() + kTick);
        for (const Shot& s : options_.window_shots) {
            m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [this, s] {
                turn(machine_->clock.now());
                if (std::string err = video_.save_window(*machine_, s.file); !err.empty()) {
                    std::cerr << "gloobix: --window-shot: " << err << "\n";
                }
            });
        }
    }

    void close() override {
        if (machine_) sound_.pump(*machine_);
        sound_.wav.close();
        audio_.close();
        video_.close();
        SDL_Quit();
        machine_ = nullptr;
    }

    std::string write_failure() const override { return media::wav_failure(sound_.wav); }

private:
    // The host's turn at virtual time `now`: wait for the wall clock to get
    // there, give the card the sound up to now, read the keyboard.
    void turn(pc98::Nanos now) {
        last_turn_ = now;
        check_stop_signal();
        pacer_.wait_until(now);
        audio_.queue(sound_.pump(*machine_));
        poll_events();
    }

    void frame(pc98::Machine& m) {
        turn(m.clock.now());
        video_.present(m, redraw_);
        redraw_ = false;
    }

    void schedule_tick(pc98::Nanos at) {
        machine_->clock.schedule(at, pc98::EventKind::observer, [this, at] {
            // Only needed when nothing else has given the host a turn lately.
            if (at - last_turn_ >= kTick) turn(at);
            schedule_tick(at + kTick);
        });
    }

    void poll_events() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT: throw WindowClosed{kWindowClosedStatus};
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw WindowClosed{kWindowClosedStatus};
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        for (std::uint8_t code : held_.release_all())
                            input::key_feed().send_soon(input::KeyEvent::up, code);
                    }
                    redraw_ = true;  // exposed, resized, moved between screens
                    break;
                case SDL_KEYDOWN: key_down(ev.key); break;
                case SDL_KEYUP:
                    if (auto code = held_.release(ev.key.keysym.scancode))
                        input::key_feed().send_soon(input::KeyEvent::up, *code);
                    break;
                default: break;
            }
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
        if (k.repeat) return;
        if (auto code = held_.press(s)) input::key_feed().send_soon(input::KeyEvent::down, *code);
    }

    void screenshot() {
        const media::ClaimedName claimed = media::claim_screenshot_name();
        if (claimed.name.empty()) {
            std::cerr << "gloobix: screenshot: " << claimed.error << "\n";
            return;
        }
        const std::string& name = claimed.name;
        if (std::string err = media::write_png(name, media::ShownPage::capture(*machine_).indexed()); !err.empty()) {
            std::remove(name.c_str());  // the empty file that held the name
            std::cerr << "gloobix: screenshot " << err << "\n";
        } else {
            std::cerr << "gloobix: saved " << name << "\n";
        }
    }

    HostOptions options_;
    pc98::Machine* machine_ = nullptr;
    Video video_;
    AudioOut audio_;
    media::BeeperStream sound_;
    WallPacer pacer_;
    HeldKeys held_;
    bool redraw_ = true;
    pc98::Nanos last_turn_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> make_window_frontend() { return std::make_unique<WindowFrontend>(); }

}  // namespace host::sdl
