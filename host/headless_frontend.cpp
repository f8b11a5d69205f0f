/*
 * Plays the machine without showing it, checking for a stop signal as virtual time passes. If
 * open() was given a WAV path, attach() starts the beeper stream and pumps it at every frame, and
 * close() pumps once more before closing the file.
 */
#include "host/beeper_stream.h"
#include "host/frontend.h"
#include "host/terminal.h"

namespace host {

namespace {

class HeadlessFrontend : public Frontend {
public:
    std::string open(const HostOptions& options) override {
        if (options.wav.empty()) return "";
        if (std::string err = sound_.wav.open(options.wav, kSampleRate); !err.empty()) {
            return "--wav=" + options.wav + ": " + err;
        }
        wav_ = true;
        return "";
    }

    void attach(pc98::Machine& m) override {
        machine_ = &m;
        // Nothing waits for wall time; the pacer only lets a signal end the run.
        m.clock.set_pacer([](pc98::Nanos) { check_stop_signal(); }, pc98::kMilli);
        if (!wav_) return;
        // The frame listener holds this object's address, so the frontend must outlive the
        // machine's last frame.
        sound_.start(m);
        m.add_frame_listener([this](pc98::Machine& mm) { sound_.pump(mm); });
    }

    void close() override {
        // Pumping has to come before the close, while the file can still take the remaining sound.
        if (wav_ && machine_) sound_.pump(*machine_);
        sound_.wav.close();
    }

private:
    bool wav_ = false;
    pc98::Machine* machine_ = nullptr;
    BeeperStream sound_;
};

}  // namespace

std::unique_ptr<Frontend> make_headless_frontend() { return std::make_unique<HeadlessFrontend>(); }

}  // namespace host
