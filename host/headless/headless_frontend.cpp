#include "host/headless/headless_frontend.h"

#include <utility>

#include "host/media/beeper_stream.h"

namespace host::headless {

namespace {

class HeadlessFrontend : public Frontend {
public:
    explicit HeadlessFrontend(std::function<void()> poll_stop) : poll_stop_(std::move(poll_stop)) {}

    std::string open(const HostOptions& options) override {
        if (options.wav.empty()) return "";
        if (std::string err = sound_.wav.open(options.wav, media::kSampleRate); !err.empty()) {
            return "--wav=" + options.wav + ": " + err;
        }
        wav_ = true;
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        // Nothing waits for wall time; the pacer only lets a stop end the run.
        if (poll_stop_) m.clock.set_pacer([this](pc98::Nanos) { poll_stop_(); }, pc98::kMilli);
        if (!wav_) return;
        sound_.start(m);
        m.add_frame_listener([this](pc98::Machine& mm) { sound_.pump(mm); });
    }

    void poll_stop() override {
        if (poll_stop_) poll_stop_();
    }

    void close() override {
        if (wav_ && machine_) sound_.pump(*machine_);
        sound_.wav.close();
    }

    std::string write_failure() const override { return media::wav_failure(sound_.wav); }

private:
    std::function<void()> poll_stop_;
    bool wav_ = false;
    pc98::Machine* machine_ = nullptr;
    media::BeeperStream sound_;
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend(std::function<void()> poll_stop) {
    return std::make_unique<HeadlessFrontend>(std::move(poll_stop));
}

}  // namespace host::headless
