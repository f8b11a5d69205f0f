/*
 * Plays one run of the game, from the command line to the exit status. Options, the computer
 * players' list and the key script are checked first, and then the frontend opens; only after that
 * is the machine reset and given its console, keys, players, shots and stop time. play calls the
 * game's main and turns the exceptions it expects into a RunEnd. Pictures, output, the window, the
 * recording and the terminal are then finished in turn, and a signal that ended the run is passed
 * on last.
 */
#include "host/run.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "host/console_text.h"
#include "host/cpu_player.h"
#include "host/directory_files.h"
#include "host/exit_shot.h"
#include "host/frontend.h"
#include "host/key_feed.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/screenshot.h"
#include "host/terminal.h"
#include "machine/machine.h"
#include "src/app/lifecycle.h"

namespace host {

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it still reads as empty text.
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// Runs the game's main with the machine set up; returns the exit status.
int run_game(int argc, char** argv) {
    try {
        return gloobix::main(argc, argv);
    } catch (const pc98::ProgramExit& e) {
        // An exit from inside the game arrives as this exception, past the calls between, and its
        // status counts as main's.
        return e.status;
    }
}

// A host error: one line on stderr, status 2, and the game does not start.
int host_error(const std::string& message) {
    std::cerr << "gloobix: " << message << "\n";
    return 2;
}

// Reads --input; an empty string or why it cannot be used.
std::string load_key_script(const HostOptions& o, KeyScript& script) {
    if (o.input.empty()) return "";
    std::string text;
    if (!read_file(o.input, text)) return "--input=" + o.input + ": cannot read the file";
    KeyScriptResult ks = parse_key_script(text);
    if (!ks.error.empty()) return "--input=" + o.input + ": " + ks.error;
    script = std::move(ks.script);
    return "";
}

pc98::MachineConfig machine_config(const HostOptions& o, const KeyScript& script, bool cpu_play) {
    pc98::MachineConfig config;
    config.calendar_start = std::time(nullptr);
    // The command line's seed goes before the one in the key script.
    config.seed_override = o.seed ? o.seed : script.seed;
    // A recording must name the seed the run used, and the computer players'
    // choices follow from it, so then it is fixed here to the value the game
    // would have taken from the clock.
    if (!config.seed_override && (!o.record.empty() || cpu_play)) {
        // The low 16 bits of the start time: 1000000 gives 16960. run relies on the seed being set
        // in these two cases, as it reads it unchecked for the recording and the players.
        config.seed_override = static_cast<std::uint16_t>(config.calendar_start & 0xFFFF);
    }
    return config;
}

void schedule_shots(pc98::Machine& m, const std::vector<Shot>& shots) {
    for (const Shot& s : shots) {
        // The event runs after this function has returned, so it holds its own copy of the shot. A
        // shot that fails is named and the run goes on.
        m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [&m, s] {
            if (std::string err = write_png(s.file, capture_shown_page(m)); !err.empty()) {
                std::cerr << "gloobix: --shot: " << err << "\n";
            }
        });
    }
}

// Headless, something must end a run that the game itself does not end.
void set_stop_time(pc98::Machine& m, const HostOptions& o, bool cpu_play, std::uint64_t last_event_ms) {
    // --until goes before the rest. Otherwise a headless limit counts from the last event, and a
    // match with computer players gets at least kCpuStopMs; a window without --until gets no stop
    // time here.
    if (o.until) {
        m.clock.set_stop_time(*o.until * pc98::kMilli);
    } else if (o.headless && !cpu_play) {
        m.clock.set_stop_time((last_event_ms + kIdleStopMs) * pc98::kMilli);
    } else if (o.headless) {
        m.clock.set_stop_time(std::max(last_event_ms + kIdleStopMs, kCpuStopMs) * pc98::kMilli);
    }
}

struct RunEnd {
    int status = 0;
    int signal = 0;  // the host signal that ended the run, if any
};

// Plays the program to its end, however it comes.
RunEnd play(int argc, char** argv, const HostOptions& o, bool cpu_play) {
    RunEnd end;
    try {
        end.status = run_game(argc, argv);
    } catch (const pc98::MachineStopped&) {
        // The status stays 0 for a run stopped by the clock; only a limit that --until did not set
        // is explained.
        if (!o.until && cpu_play) {
            std::cerr << "gloobix: stopped after " << kCpuStopMs / 3600000
                      << " hours of machine time without the end of the match\n";
        } else if (!o.until) {
            std::cerr << "gloobix: stopped after " << kIdleStopMs / 1000 << " s of machine time without input\n";
        }
    } catch (const WindowClosed& closed) {
        end.status = closed.status;
    } catch (const StopSignal& stop) {
        // SIGINT, which is 2, gives 130, as a shell would report it.
        end.status = 128 + stop.signal;
        end.signal = stop.signal;
    }
    return end;
}

}  // namespace

int run(int argc, char** argv) {
    ParseResult parsed = parse_host_options(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    HostOptions& o = parsed.options;
    // The list is checked before --help and --version are answered, so a bad --cpu is refused even
    // with them.
    const CpuListResult cpu_list = o.cpu.empty() ? CpuListResult{} : parse_cpu_list(o.cpu);
    if (!cpu_list.error.empty()) return host_error("--cpu=" + o.cpu + ": " + cpu_list.error);
    const bool cpu_play = cpu_list.seats.any();
    if (o.help) {
        std::cout << kHelpText;
        return 0;
    }
    if (o.version) {
        std::cout << kVersionText;
        return 0;
    }

    KeyScript script;
    if (std::string err = load_key_script(o, script); !err.empty()) return host_error(err);

    std::unique_ptr<Frontend> frontend = o.headless ? make_headless_frontend() : make_window_frontend();
    if (!frontend) return host_error("this build has no window; run it with --headless");
    if (std::string err = frontend->open(o); !err.empty()) return host_error(err);

    const pc98::MachineConfig config = machine_config(o, script, cpu_play);
    pc98::Machine& m = pc98::machine();
    m.reset(config);
    m.set_file_store(std::make_shared<DirectoryFileStore>());

    ConsoleTranslator translator;
    const bool raw = o.console == ConsoleMode::raw;
    m.console.set_sink([&](std::uint8_t b) {
        if (raw) {
            std::fputc(b, stdout);
        } else {
            const std::string s = translator.feed(b);
            note_console_output(s);
            std::fwrite(s.data(), 1, s.size(), stdout);
        }
    });

    KeyFeed& feed = key_feed();
    if (!o.record.empty() && !feed.start_recording(o.record, *config.seed_override)) {
        return host_error("--record=" + o.record + ": cannot write the file");
    }
    // Comes before set_stop_time, which counts from the last event in the feed.
    feed.schedule(script);
    std::unique_ptr<CpuPlayers> cpu_players;
    if (cpu_play) {
        cpu_players = start_cpu_players(m, CpuSettings{cpu_list.seats, *config.seed_override, o.headless, o.cpu_stats});
    }
    schedule_shots(m, o.shots);
    set_stop_time(m, o, cpu_play, feed.last_event_ms());
    ExitShot exit_shot;
    if (!o.exit_shot.empty()) exit_shot.attach(m);

    install_stop_signals();
    frontend->attach(m);
    const RunEnd end = play(argc, argv, o, cpu_play);

    if (!o.exit_shot.empty()) {
        if (std::string err = exit_shot.write(m, o.exit_shot); !err.empty()) {
            std::cerr << "gloobix: --shot-at-exit: " << err << "\n";
        }
    }
    if (o.report_time) std::cerr << "gloobix: virtual time " << m.clock.now() / pc98::kMilli << " ms\n";
    // Text the translator still holds goes out before the frontend closes and the terminal is
    // restored.
    const std::string tail = raw ? "" : translator.finish();
    std::fwrite(tail.data(), 1, tail.size(), stdout);
    std::fflush(stdout);
    frontend->close();
    feed.stop_recording();
    if (cpu_players && !cpu_players->write_stats()) {
        std::cerr << "gloobix: --cpu-stats=" << o.cpu_stats << ": cannot write the file\n";
    }
    // The sink refers to translator and raw, which end with this call, so it is taken off first.
    m.console.set_sink(nullptr);
    restore_terminal();
    // Comes last because die_by_signal does not return: the frontend and the recording are closed
    // by then.
    if (end.signal) die_by_signal(end.signal);
    return end.status;
}

}  // namespace host
