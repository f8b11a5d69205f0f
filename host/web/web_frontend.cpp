#include "host/web/web_frontend.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "host/input/person_keys.h"
#include "host/input/quit_prompt_watch.h"
#include "host/media/beeper_stream.h"
#include "host/web/keymap.h"
#include "host/web/page_calls.h"

namespace host::web {

namespace {

// How often the host gets a turn during one long wait of the machine (a note
// of the victory tune is a single 120 ms delay), as in the native window.
constexpr pc98::Nanos kTick = 4 * pc98::kMilli;
// A paced slice that falls this far behind wall time ties the clocks anew.
constexpr double kResyncMs = 250.0;
// The longest a slice may hold the page, whatever the machine still owes.
constexpr double kLongestSliceMs = 40.0;
// A headless slice's share of the page's time before the browser's turn:
// long enough that a slice's end (the stack put aside and taken up again,
// the picture drawn) is a small part of it, short enough for the page's
// buttons to answer at once.
constexpr double kFastSliceMs = 30.0;
// How much machine time passes between two looks at the wall clock, unpaced.
constexpr pc98::Nanos kFastPace = 64 * pc98::kMilli;
// A paced follower this far behind its room's log catches up unpaced.
constexpr double kCatchUpMs = 1000.0;
// What the page's key queue holds besides keys (page_calls.h). The page's
// own volume (its slider, F8-F10) is applied by the page; --volume and
// --mute are the run's, here.
constexpr int kReleaseAll = -1;

std::string& peers_text() {
    static std::string text;
    return text;
}

class WebFrontend : public Frontend {
public:
    explicit WebFrontend(std::function<std::uint64_t()> covered_ms) : covered_ms_(std::move(covered_ms)) {
        peers_text().clear();
    }

    std::string open(const HostOptions& o) override {
        fast_ = o.headless;
        volume_ = o.volume;
        muted_ = o.mute;
        if (!o.wav.empty()) {
            if (std::string err = sound_.wav.open(o.wav, media::kSampleRate); !err.empty()) {
                return "--wav=" + o.wav + ": " + err;
            }
        }
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        sound_.start(m);
        slice_wall_ = gx_page_now();
        origin_ms_ = slice_wall_ - ms_of(m.clock.now());
        target_ = m.clock.now();
        // Unpaced, the host's turn is only the check for the slice's end:
        // a look at the wall clock is a call into the page (about a
        // microsecond), so it is taken every 64 ms of machine time (about a
        // tenth of a millisecond of wall time), and there is no sound to top up.
        m.clock.set_pacer([this](pc98::Nanos now) { turn(now); }, fast_ ? kFastPace : pc98::kMilli);
        if (!fast_) schedule_tick(m.clock.now() + kTick);
    }

    void close() override {
        if (machine_) {
            hand_over_sound();
            // The last picture stays on the page.
            gx_page_slice_end(1);
        }
        sound_.wav.close();
        machine_ = nullptr;
    }

    // Long host work (the computer players' planning) lets the page have
    // its turn too, at the same moment of the machine.
    void poll_stop() override {
        if (!machine_ || gx_page_now() - slice_wall_ < (fast_ ? kFastSliceMs : kLongestSliceMs)) return;
        end_slice();
        slice_wall_ = gx_page_now();
        read_keys();
    }

    input::KeySource* person() override { return &keys_; }

    // The page reads the words when it draws its room (gx_room); its "Start
    // now" goes to the relay by itself, so the waiting only waits.
    WaitMove show_waiting(const RoomView& room) override {
        show_room(room);
        check_stop();
        return WaitMove::wait;
    }
    void show_room(const RoomView& room) override { peers_text() = room_peers_words(room); }

private:
    static double ms_of(pc98::Nanos t) { return static_cast<double>(t) / 1e6; }

    // The host's turn at virtual time `now`.
    void turn(pc98::Nanos now) {
        last_turn_ = now;
        if (!slice_over(now)) return;
        do {
            end_slice();
            begin_slice(now);
        } while (!fast_ && now >= target_);
        read_keys();
    }

    bool slice_over(pc98::Nanos now) const {
        const double spent = gx_page_now() - slice_wall_;
        if (fast_ || catching_up_) return spent >= kFastSliceMs;
        return now >= target_ || spent >= kLongestSliceMs;
    }

    void end_slice() {
        hand_over_sound();
        gx_page_slice_end(fast_ || catching_up_ ? 1 : 0);
    }

    // The slice runs the machine up to the present moment of wall time.
    void begin_slice(pc98::Nanos now) {
        slice_wall_ = gx_page_now();
        if (fast_) return;
        const bool was_catching_up = catching_up_;
        catching_up_ = covered_ms_ && ms_of(now) + kCatchUpMs < static_cast<double>(covered_ms_());
        // Paced again from wherever the catching up ends, not from where the
        // last unpaced slice began.
        if (catching_up_ || was_catching_up) origin_ms_ = slice_wall_ - ms_of(now);
        if (catching_up_) {
            target_ = std::numeric_limits<pc98::Nanos>::max();
            return;
        }
        const double late = slice_wall_ - (origin_ms_ + ms_of(now));
        // Behind after a hidden tab or a stall: no rush to catch up.
        if (late > kResyncMs) origin_ms_ += late;
        const double present = slice_wall_ - origin_ms_;
        target_ = present <= 0 ? 0 : static_cast<pc98::Nanos>(present * 1e6);
    }

    void hand_over_sound() {
        if (fast_ && !sound_.wav.is_open()) {
            // Unpaced nothing is played: only a --wav file needs the samples.
            machine_->beeper.drop_changes_before(machine_->clock.now());
            return;
        }
        const std::vector<std::int16_t>& block = sound_.pump(*machine_);
        if (fast_ || catching_up_ || block.empty()) return;
        // The volume is the sound card's only, as in the window; the WAV file stays full scale.
        const int gain = muted_ ? 0 : std::clamp(volume_, 0, 100);
        card_.resize(block.size());
        for (std::size_t i = 0; i < block.size(); ++i) card_[i] = media::at_volume(block[i], gain);
        gx_page_samples(card_.data(), static_cast<int>(card_.size()));
    }

    void read_keys() {
        for (int ev = gx_page_next_key(); ev != 0; ev = gx_page_next_key()) {
            if (ev == kReleaseAll) {
                keys_.release_all();
            } else {
                const auto key = static_cast<input::HostKey>(ev / 2 - 1);
                if (ev % 2 == 1) {
                    keys_.down(key, binding_of(key));
                } else {
                    keys_.up(key);
                }
            }
        }
    }

    // Read from the picture when a key's meaning depends on it.
    bool prompt_shown() { return machine_ && prompt_.shown_reading_font(*machine_); }

    void schedule_tick(pc98::Nanos at) {
        machine_->clock.schedule(at, pc98::EventKind::observer, [this, at] {
            // Only needed when nothing else has given the host a turn lately.
            if (at - last_turn_ >= kTick) turn(at);
            schedule_tick(at + kTick);
        });
    }

    pc98::Machine* machine_ = nullptr;
    media::BeeperStream sound_;
    input::PersonKeys keys_{[this] { return prompt_shown(); }};
    input::QuitPromptWatch prompt_;
    int volume_ = 100;
    bool muted_ = false;
    std::vector<std::int16_t> card_;
    bool fast_ = false;
    std::function<std::uint64_t()> covered_ms_;
    bool catching_up_ = false;
    double origin_ms_ = 0;   // wall milliseconds at virtual time 0
    double slice_wall_ = 0;  // wall milliseconds when the slice began
    pc98::Nanos target_ = 0;
    pc98::Nanos last_turn_ = 0;
};

}  // namespace

const std::string& shown_peers() { return peers_text(); }

std::unique_ptr<Frontend> make_web_frontend(std::function<std::uint64_t()> covered_ms) {
    return std::make_unique<WebFrontend>(std::move(covered_ms));
}

}  // namespace host::web
