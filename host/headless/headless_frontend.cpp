/*
 * Runs the machine with no display and, when a WAV path is given, records its beeper to that file.
 * A successful open() sets wav_, which makes attach() hook the sound onto every frame and close()
 * finish it. Without a path, the sound steps are skipped.
 */
#include "host/headless/headless_frontend.h"

#include "host/media/beeper_stream.h"

namespace host::headless {

namespace {

class HeadlessFrontend : public Frontend {
public:
    std::string open(const HostOptions& options) override {
        if (options.wav.empty()) return "";
        if (std::string err = sound_.wav.open(options.wav, media::kSampleRate); !err.empty()) {
            return "--wav=" + options.wav + ": " + err;
        }
        // Set only once the file is open, so after a failure attach() and close() pump nothing.
        wav_ = true;
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        // Nothing waits for wall time; the pacer only lets a stop end the run.
        if (has_stop_check()) m.clock.set_pacer([this](pc98::Nanos) { check_stop(); }, pc98::kMilli);
        if (!wav_) return;
        sound_.start(m);
        m.add_frame_listener([this](pc98::Machine& mm) { sound_.pump(mm); });
    }

    void close() override {
        // A last pump for what came after the last frame. The machine is borrowed, so it must
        // still exist here; the pointer is null if attach() never ran.
        if (wav_ && machine_) sound_.pump(*machine_);
        sound_.wav.close();
    }

    std::string write_failure() const override { return media::wav_failure(sound_.wav); }

private:
    bool wav_ = false;
    pc98::Machine* machine_ = nullptr;
    media::BeeperStream sound_;
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend() { return std::make_unique<HeadlessFrontend>(); }

}  // namespace host::headless
