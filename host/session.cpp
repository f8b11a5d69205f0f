/*
 * Carries one run of the game from its options to its exit status. check_seats() and load() come
 * before start(), which uses the seats and the key script they leave behind to configure the
 * machine and wire it to the console, keys, computer players, shots and recordings. play() then
 * runs the game's main and turns each way it can end into a RunEnd, and finish() writes the last
 * outputs and detaches the console. The methods that return a string report success as an empty
 * one.
 */
#include "host/session.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bot/players.h"
#include "host/directory_files.h"
#include "host/input/key_feed.h"
#include "host/media/png.h"
#include "src/app/lifecycle.h"

namespace host {

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

pc98::MachineConfig machine_config(const HostOptions& o, const input::KeyScript& script, bool cpu_play) {
    pc98::MachineConfig config;
    config.calendar_start = std::time(nullptr);
    // The option's seed wins over the one in the key script.
    config.seed_override = o.seed ? o.seed : script.seed;
    // A recording must name the seed the run used, and the computer players'
    // choices follow from it, so then it is fixed here to the value the game
    // would have taken from the clock.
    if (!config.seed_override && (!o.record.empty() || cpu_play)) {
        // The low 16 bits of the clock: a start of 0x66A1B2C3 seconds gives the seed 0xB2C3.
        config.seed_override = static_cast<std::uint16_t>(config.calendar_start & 0xFFFF);
    }
    return config;
}

void schedule_shots(pc98::Machine& m, const std::vector<Shot>& shots) {
    for (const Shot& s : shots) {
        // The event fires long after this loop, so it holds its own copy of the shot. A picture
        // that cannot be written is reported and the run goes on.
        m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [&m, s] {
            if (std::string err = media::write_png(s.file, media::ShownPage::capture(m).indexed()); !err.empty()) {
                std::cerr << "gloobix: --shot: " << err << "\n";
            }
        });
    }
}

// Headless, something must end a run that the game itself does not end.
void set_stop_time(pc98::Machine& m, const HostOptions& o, bool cpu_play, std::uint64_t last_event_ms) {
    if (o.until) {
        m.clock.set_stop_time(*o.until * pc98::kMilli);
    } else if (o.headless && !cpu_play) {
        m.clock.set_stop_time((last_event_ms + kIdleStopMs) * pc98::kMilli);
    } else if (o.headless) {
        // A key script may run past kCpuStopMs, so the later of the two limits holds. With a
        // window and no --until, no stop time is set at all.
        m.clock.set_stop_time(std::max(last_event_ms + kIdleStopMs, kCpuStopMs) * pc98::kMilli);
    }
}

}  // namespace

Session::Session(HostOptions options, std::vector<std::string> args)
    : options_(std::move(options)), args_(std::move(args)) {}

Session::~Session() = default;

std::string Session::check_seats() {
    if (options_.cpu.empty()) return "";
    const bot::SeatListResult list = bot::parse_seat_list(options_.cpu);
    if (!list.error.empty()) return "--cpu=" + options_.cpu + ": " + list.error;
    seats_ = list.seats;
    computer_play_ = seats_.any();
    return "";
}

std::string Session::load() {
    const HostOptions& o = options_;
    if (o.input.empty()) return "";
    std::string text;
    if (!read_file(o.input, text)) return "--input=" + o.input + ": cannot read the file";
    input::KeyScriptResult ks = input::parse_key_script(text);
    if (!ks.error.empty()) return "--input=" + o.input + ": " + ks.error;
    script_ = std::move(ks.script);
    return "";
}

std::string Session::start(Frontend& frontend, ConsoleSink console, std::shared_ptr<pc98::FileStore> files) {
    const HostOptions& o = options_;
    frontend_ = &frontend;
    console_ = std::move(console);

    const pc98::MachineConfig config = machine_config(o, script_, computer_play_);
    pc98::Machine& m = pc98::machine();
    m.reset(config);
    m.set_file_store(files ? std::move(files) : std::make_shared<DirectoryFileStore>());

    const bool raw = o.console == ConsoleMode::raw;
    // The sink captures this session, so the session must outlive it until finish() removes it.
    // Raw mode hands on each byte alone; otherwise the translator decides what text a byte yields.
    m.console.set_sink([this, raw](std::uint8_t b) {
        if (raw) {
            const char c = static_cast<char>(b);
            console_(std::string_view(&c, 1));
        } else {
            console_(translator_.feed(b));
        }
    });

    input::KeyFeed& feed = input::key_feed();
    // Dereferencing the seed relies on machine_config(), which fixes one whenever a recording or
    // computer play is asked for. The players below rely on the same rule.
    if (!o.record.empty() && !feed.start_recording(o.record, *config.seed_override)) {
        return "--record=" + o.record + ": cannot write the file";
    }
    feed.schedule(script_);
    if (computer_play_) {
        players_ = bot::start_computer_players(m, bot::Settings{seats_, *config.seed_override, o.headless, o.cpu_stats,
                                                                [&frontend] { frontend.poll_stop(); }});
    }
    schedule_shots(m, o.shots);
    set_stop_time(m, o, computer_play_, feed.last_event_ms());
    if (!o.exit_shot.empty()) exit_shot_.attach(m);
    if (!o.gif.empty()) {
        // Opened before the game starts, so a file that cannot be written refuses the run instead
        // of losing the recording at its end.
        if (std::string err = gif_.open(o.gif); !err.empty()) return "--gif=" + o.gif + ": " + err;
        gif_.attach(m);
    }
    frontend.attach(m);
    return "";
}

int Session::run_game() {
    std::vector<char*> argv;
    // The pointers lead into args_ itself, so anything the game writes there changes the session's
    // strings. The closing null is not counted: two arguments give argc 2 and three entries in
    // argv.
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        return gloobix::main(static_cast<int>(args_.size()), argv.data());
    } catch (const pc98::ProgramExit& e) {
        // An exit from deep inside the game arrives as this exception and yields its status just
        // as a return from main would.
        return e.status;
    }
}

RunEnd Session::play() {
    const HostOptions& o = options_;
    RunEnd end;
    try {
        end.status = run_game();
    } catch (const pc98::MachineStopped&) {
        // Reaching the --until time is what was asked for, so it passes without a message; the
        // other two limits say why the run was cut short.
        if (!o.until && computer_play_) {
            std::cerr << "gloobix: stopped after " << kCpuStopMs / 3600000
                      << " hours of machine time without the end of the match\n";
        } else if (!o.until) {
            std::cerr << "gloobix: stopped after " << kIdleStopMs / 1000 << " s of machine time without input\n";
        }
    } catch (const WindowClosed& closed) {
        end.status = closed.status;
    } catch (const StopRequest& stop) {
        // The shell's convention for a death by signal: SIGINT, 2, gives 130. The signal itself is
        // kept too for the caller.
        end.status = 128 + stop.signal;
        end.signal = stop.signal;
    }
    return end;
}

// Failures here are printed and do not alter the status play() returned.
void Session::finish() {
    const HostOptions& o = options_;
    pc98::Machine& m = pc98::machine();
    if (!o.exit_shot.empty()) {
        if (std::string err = exit_shot_.write(m, o.exit_shot); !err.empty()) {
            std::cerr << "gloobix: --shot-at-exit: " << err << "\n";
        }
    }
    if (!o.gif.empty()) {
        if (std::string err = gif_.finish(m); !err.empty())
            std::cerr << "gloobix: --gif=" << o.gif << ": " << err << "\n";
    }
    if (o.report_time) std::cerr << "gloobix: virtual time " << m.clock.now() / pc98::kMilli << " ms\n";
    // Hands over whatever text the translator still holds, while the front end is open. Raw mode
    // has nothing held back, and console_ is empty if start() never set it.
    if (o.console != ConsoleMode::raw && console_) console_(translator_.finish());
    if (frontend_) frontend_->close();
    input::key_feed().stop_recording();
    if (players_ && !players_->write_stats()) {
        std::cerr << "gloobix: --cpu-stats=" << o.cpu_stats << ": cannot write the file\n";
    }
    // The machine is global and outlasts this session, so the sink that points to it must go.
    m.console.set_sink(nullptr);
}

}  // namespace host
