/*
 * Carries one run from its arguments to its exit status. run_session parses the options, meets the
 * room of a shared match, makes the checks that can refuse the run, then takes a Session through
 * start, play and finish. start connects the machine to the console, key sources, shots, recorder
 * and frontend; play runs the game and turns the exceptions that end it into a RunEnd; finish
 * completes the outputs. A refusal is text returned before the game starts, while a later output
 * failure is kept in output_failed_ and changes the status at the end.
 */
#include "host/run/session.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>

#include "bot/font_check.h"
#include "bot/players.h"
#include "host/input/excerpt.h"
#include "host/input/key_script_file.h"
#include "host/input/script_keys.h"
#include "host/media/png.h"
#include "host/run/game_switches.h"
#include "host/run/output_check.h"
#include "src/app/lifecycle.h"
#include "src/app/options.h"

namespace host {

namespace {

// What the game's main takes: pointers into `args`, ended by a null.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    // The pointers lead into the strings of `args`, which must outlive the result and stay
    // unchanged while it is used. Callers pass args.size() as the count, so the closing null is
    // not counted.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

std::string shot_option(const TimedShot& s) {
    return "--shot=" + std::to_string(s.ms) + ":" + input::excerpt(s.file, 100);
}

pc98::MachineConfig machine_config(const HostOptions& o, const input::KeyScript& script, bool cpu_play) {
    pc98::MachineConfig config;
    config.calendar_start = std::time(nullptr);
    // The option wins over the script's seed; with neither, the override may stay empty.
    config.seed_override = o.seed ? o.seed : script.seed;
    // A recording must name the seed the run used, and the computer players'
    // choices follow from it, so then it is fixed here to the value the game
    // would have taken from the clock.
    if (!config.seed_override && (!o.record.empty() || cpu_play)) {
        // The low 16 bits of the start time: 0x12345678 gives 0x5678.
        config.seed_override = static_cast<std::uint16_t>(config.calendar_start & 0xFFFF);
    }
    return config;
}

// Headless, something must end a run that the game itself does not end.
void set_stop_time(pc98::Machine& m, const HostOptions& o, bool cpu_play, std::uint64_t last_event_ms) {
    // --until wins, with or without a window. Otherwise a headless run ends kIdleStopMs after its
    // last scheduled key, so a key at 5000 ms gives 5000 + kIdleStopMs, and with `cpu_play` no
    // earlier than kCpuStopMs. A run with a window and no --until gets no stop time.
    if (o.until) {
        m.clock.set_stop_time(*o.until * pc98::kMilli);
    } else if (o.headless && !cpu_play) {
        m.clock.set_stop_time((last_event_ms + kIdleStopMs) * pc98::kMilli);
    } else if (o.headless) {
        m.clock.set_stop_time(std::max(last_event_ms + kIdleStopMs, kCpuStopMs) * pc98::kMilli);
    }
}

// The files the run reads, which its outputs must leave alone: the key
// script, and the font and the round as the store will find them and under
// their names where the user stands, where a new file would be found first.
std::vector<ReadFile> files_read(const HostOptions& o, const std::vector<std::string>& args, const Lent& lent) {
    std::vector<ReadFile> reads;
    if (!o.input.empty()) reads.push_back({"the key script", o.input});
    // Without read_from nothing tells where the store finds its files, so only the key script is
    // listed.
    if (!lent.read_from) return reads;
    std::vector<std::pair<std::string, std::string>> names = {{"the font", "gloob.fnt"}};
    if (const std::string round = read_game_switches(args).round_file; !round.empty()) {
        names.emplace_back("the round " + round, round);
    }
    for (const auto& [what, name] : names) {
        reads.push_back({what, name});
        // An empty answer needs no test here, as check_outputs passes over empty paths.
        reads.push_back({what, lent.read_from(name)});
    }
    return reads;
}

}  // namespace

Session::Session(HostOptions options, std::vector<std::string> args)
    : options_(std::move(options)), args_(std::move(args)) {}

Session::~Session() = default;

void Session::note(const std::string& line) const {
    if (notes_) {
        notes_(line);
    } else {
        std::cerr << line << "\n";
    }
}

// Says the line and also marks the run as failed, which exit_status reads once the run is over.
void Session::output_failure(const std::string& line) {
    output_failed_ = true;
    note("gloobix: " + line);
}

void Session::lend_to(Frontend& frontend, std::function<void()> stop_check) {
    // The callbacks hold `this`, so the frontend may call them only while the session lives. The
    // first only says a line; the second also marks the run as failed.
    frontend.lend(
        std::move(stop_check), [this](const std::string& line) { note(line); },
        [this](const std::string& line) { output_failure(line); });
}

int Session::exit_status(const RunEnd& end) const {
    // A failed output replaces the game's own status, but not the status of a run ended by a
    // signal.
    return output_failed_ && end.signal == 0 ? kOutputFailedStatus : end.status;
}

void Session::schedule_shots(pc98::Machine& m) {
    // One mark per shot, set when its moment comes even if the write then fails. finish names only
    // the shots still unmarked, so a failed write is not also reported as never reached.
    shot_taken_.assign(options_.shots.size(), false);
    for (std::size_t i = 0; i < options_.shots.size(); ++i) {
        const TimedShot s = options_.shots[i];
        // The shot and its index are copied, because the callback runs after this loop has ended.
        m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [this, &m, s, i] {
            shot_taken_[i] = true;
            const media::IndexedImage picture = media::ShownPage::capture(m).indexed();
            if (std::string err = media::write_png(s.file, picture); !err.empty()) {
                output_failure("--shot=" + std::to_string(s.ms) + ":" + err);
            }
        });
    }
}

std::string Session::check_seats() {
    // The game's switches are read for the number of players only when --cpu was given; otherwise
    // the request carries 0.
    bot::Entry entry = bot::computer_players(bot::Request{options_.cpu, options_.cpu_stats,
                                                          options_.cpu.empty() ? 0 : read_game_switches(args_).players,
                                                          options_.headless});
    if (!entry.refusal.empty()) return entry.refusal;
    computer_players_ = std::move(entry.players);
    // Kept as a flag of its own because start moves computer_players_ into sources_, after which
    // the pointer can no longer tell.
    computer_play_ = computer_players_ != nullptr;
    return "";
}

std::string Session::check_font(pc98::FileStore& files) {
    if (!computer_play_) return "";
    std::vector<std::uint8_t> font;
    const int h = files.open("gloob.fnt");
    if (h < 0) return "";  // the game ends with its own farewell
    std::uint8_t buf[4096];
    // Ends at the end of the file or at 1 MiB: 256 full blocks of 4096 bytes reach the limit, and
    // the block read after them is dropped.
    for (std::size_t n; (n = files.read(h, buf, sizeof buf)) > 0 && font.size() < (1u << 20);) {
        font.insert(font.end(), buf, buf + n);
    }
    files.close(h);
    const std::string why = bot::unreadable_font(font);
    if (why.empty()) return "";
    return "--cpu=" + input::excerpt(options_.cpu) +
           ": the computer players cannot read the screen in this gloob.fnt: " + why;
}

// Must run before start, which takes the seed and the keys from script_.
std::string Session::load() {
    return options_.input.empty() ? "" : input::read_key_script_file(options_.input, script_);
}

std::string Session::start(Frontend& frontend, ConsoleSink console, LentFiles files) {
    const HostOptions& o = options_;
    frontend_ = &frontend;
    console_ = std::move(console);

    const pc98::MachineConfig config = machine_config(o, script_, computer_play_);
    pc98::Machine& m = pc98::machine();
    // The machine is shared by the whole process, so it is reset with this run's configuration
    // before anything is attached to it.
    m.reset(config);
    m.set_file_store(std::move(files.store));
    files_closing_note_ = std::move(files.closing_note);

    const bool raw = o.console == ConsoleMode::raw;
    m.console.set_sink([this, raw](std::uint8_t b) {
        if (raw) {
            const char c = static_cast<char>(b);
            console_(std::string_view(&c, 1));
        } else {
            console_(translator_.feed(b));
        }
    });

    feed_ = std::make_unique<input::KeyFeed>(m);
    if (!o.record.empty()) {
        // The seed can be taken without a test, because machine_config fixes one whenever --record
        // is given.
        if (std::string err = feed_->start_recording(o.record, *config.seed_override); !err.empty()) {
            return "--record=" + input::excerpt(o.record, 100) + ": " + err;
        }
    }
    const input::SourceHookup hookup{m, *feed_, config.seed_override.value_or(0),
                                     [&frontend] { frontend.poll_stop(); }};
    // The options' own sources first, in the order their keys were always scheduled.
    if (computer_players_) sources_.insert(sources_.begin(), std::move(computer_players_));
    // Put in front after the computer players, so the script comes first, then the computer
    // players, then the sources added before start.
    sources_.insert(sources_.begin(), std::make_unique<input::ScriptKeys>(script_));
    for (auto& source : sources_) source->attach(hookup);
    schedule_shots(m);
    // Asked for after the sources are attached, so that keys scheduled while attaching count
    // towards the last event. Keys from elsewhere get the computer players' longer limit, as no
    // script tells when they end.
    set_stop_time(m, o, computer_play_ || keys_from_elsewhere_, feed_->last_event_ms());
    if (!o.exit_shot.empty()) {
        exit_shot_ = std::make_unique<media::ExitShot>();
        exit_shot_->attach(m);
    }
    if (!o.gif.empty()) {
        if (!make_recorder_) return "--gif=" + o.gif + ": this build cannot write GIF files";
        recorder_ = make_recorder_();
        if (std::string err = recorder_->open(o.gif); !err.empty()) {
            // Dropped on failure, so that recorder_ stays set only for a file that was opened.
            recorder_.reset();
            return "--gif=" + o.gif + ": " + err;
        }
        recorder_->attach(m);
    }
    frontend.attach(m);
    // The person's keys are attached after the frontend itself and stay out of sources_, so finish
    // does not ask them for a failure.
    if (input::KeySource* person = frontend.person()) person->attach(hookup);
    return "";
}

int Session::run_game() {
    std::vector<char*> argv = argv_of(args_);
    try {
        // ProgramExit is an ordinary end with a status of its own; any other exception passes on
        // to play.
        return gloobix::main(static_cast<int>(args_.size()), argv.data());
    } catch (const pc98::ProgramExit& e) {
        return e.status;
    }
}

RunEnd Session::play() {
    const HostOptions& o = options_;
    RunEnd end;
    try {
        end.status = run_game();
    } catch (const pc98::MachineStopped&) {
        // With --until the stop was asked for, so nothing is said. In each of these cases
        // end.status keeps its initial value.
        if (!o.until && computer_play_) {
            note("gloobix: stopped after " + std::to_string(kCpuStopMs / 3600000) +
                 " hours of machine time without the end of the match");
        } else if (!o.until) {
            note("gloobix: stopped after " + std::to_string(kIdleStopMs / 1000) + " s of machine time without input");
        }
    } catch (const WindowClosed& closed) {
        end.status = closed.status;
        end.window_closed = true;
    } catch (const StopRequest& stop) {
        // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130.
        end.status = 128 + stop.signal;
        end.signal = stop.signal;
    } catch (const std::bad_alloc&) {
        // The planner's tables are the big ones; they are gone by now, so
        // the run can still be ended as any other.
        end.status = kOutOfMemoryStatus;
        note("gloobix: out of memory");
    }
    return end;
}

// Runs after play however the game ended. Each step reports its own failure and goes on, so one
// bad output does not keep the rest from being completed.
void Session::finish() {
    const HostOptions& o = options_;
    pc98::Machine& m = pc98::machine();
    if (exit_shot_) {
        if (std::string err = exit_shot_->write(m, o.exit_shot); !err.empty()) {
            output_failure("--shot-at-exit=" + err);
        }
    }
    if (recorder_) {
        if (std::string err = recorder_->finish(m); !err.empty()) {
            output_failure("--gif=" + input::excerpt(o.gif, 100) + ": " + err);
        }
    }
    if (o.report_time) note("gloobix: virtual time " + std::to_string(m.clock.now() / pc98::kMilli) + " ms");
    // Sends on whatever the translator still holds from the last bytes; raw mode never fed it.
    if (o.console != ConsoleMode::raw && console_) console_(translator_.finish());
    if (files_closing_note_) {
        if (std::string last = files_closing_note_(); !last.empty()) note(last);
    }
    if (frontend_) {
        // Closed before it is asked, so that a failure while closing can be reported too.
        frontend_->close();
        if (std::string err = frontend_->write_failure(); !err.empty()) output_failure(err);
    }
    if (feed_) {
        if (std::string err = feed_->stop_recording(); !err.empty()) {
            output_failure("--record=" + input::excerpt(o.record, 100) + ": " + err);
        }
    }
    for (auto& source : sources_) {
        if (std::string err = source->finish(); !err.empty()) output_failure(err);
    }
    for (std::size_t i = 0; i < shot_taken_.size(); ++i) {
        if (shot_taken_[i]) continue;
        // Said, but not a failure: a shot far out is a way to ask for a
        // picture in case the run gets that far.
        note("gloobix: " + shot_option(o.shots[i]) + ": not written, the run ended at " +
             std::to_string(m.clock.now() / pc98::kMilli) + " ms");
    }
    // The sink holds `this` and the machine outlives the session, so it must be taken off before
    // the session goes.
    m.console.set_sink(nullptr);
}

}  // namespace host

namespace host {

RunEnd run_session(std::vector<std::string> args, const Lent& lent) {
    auto say = [&lent](const std::string& line) {
        if (lent.notes) {
            lent.notes(line);
        } else {
            std::cerr << line << "\n";
        }
    };
    // A host error: one line, and the game does not start.
    auto refuse = [&say](const std::string& why) {
        say("gloobix: " + why);
        return RunEnd{kRefusedStatus, 0};
    };
    std::vector<char*> argv = argv_of(args);
    const ParseResult parsed = parse_host_options(static_cast<int>(args.size()), argv.data());
    if (!parsed.error.empty()) {
        say(parsed.error);
        return RunEnd{kRefusedStatus, 0};
    }
    HostOptions o = parsed.options;
    if (o.help || o.version) {
        if (lent.console) lent.console(o.help ? std::string_view(help_text()) : std::string_view(kVersionText));
        return RunEnd{};
    }
    // A match shared with other machines: its room first, which decides the
    // game's switches and the seed.
    std::unique_ptr<SharedMatch> shared;
    // Made before the room is met, so its waiting can be shown on it.
    std::unique_ptr<Frontend> frontend = lent.frontend ? lent.frontend(o) : nullptr;
    // This has to come before files_read and the Session, which both use the switches and options
    // the meeting settles.
    if (o.host_at || !o.join.empty()) {
        if (!lent.shared_match) return refuse("--host, --join: this build cannot play across machines");
        shared = lent.shared_match();
        const LentFiles files = lent.files ? lent.files() : LentFiles{};
        if (!files.store) return refuse("--host, --join: no files to agree on");
        // There is no session yet to mark as failed, so both callbacks only say the line;
        // session.lend_to replaces them later.
        if (frontend) frontend->lend(lent.stop_check, say, say);
        try {
            if (std::string err = shared->meet(o, args, *files.store, say, frontend.get()); !err.empty()) {
                return refuse(err);
            }
        } catch (const WindowClosed& closed) {
            // Left before the match began: nothing was played or written.
            return RunEnd{closed.status, 0, true};
        } catch (const StopRequest& stop) {
            return RunEnd{128 + stop.signal, stop.signal};
        }
    } else if (!o.seats.empty()) {
        return refuse("--seats=" + input::excerpt(o.seats) + ": only with --host or --join");
    }
    // Must stay ahead of the next statement, which moves `args` away.
    const std::vector<ReadFile> reads = files_read(o, args, lent);
    Session session(o, std::move(args));
    if (shared) session.add_key_source(shared->peer());
    session.set_notes(lent.notes);
    session.set_recorder_maker(lent.make_recorder);
    if (std::string err = session.check_seats(); !err.empty()) return refuse(err);
    // Asked for again, apart from the store used for the meeting; check_font reads from this one
    // and start then hands it to the machine.
    LentFiles files = lent.files ? lent.files() : LentFiles{};
    // Comes before start opens the recording and the GIF, so a run refused here has not begun
    // either file.
    if (std::string err = check_outputs(o, reads); !err.empty()) return refuse(err);
    if (files.store) {
        if (std::string err = session.check_font(*files.store); !err.empty()) return refuse(err);
    }
    if (std::string err = session.load(); !err.empty()) return refuse(err);
    if (!frontend) return refuse("this build has no window; run it with --headless");
    session.lend_to(*frontend, lent.stop_check);
    // Opened only after the checks above, so a run they refuse does not get this far.
    if (std::string err = frontend->open(o); !err.empty()) return refuse(err);
    if (std::string err = session.start(*frontend, lent.console, std::move(files)); !err.empty()) {
        return refuse(err);
    }
    const RunEnd end = session.play();
    // Finishes the key sources, the shared match's peer among them, while the room is still open.
    session.finish();
    if (shared) shared->close();
    // The status is worked out after finish, which can still mark an output as failed.
    return RunEnd{session.exit_status(end), end.signal, end.window_closed};
}

}  // namespace host
