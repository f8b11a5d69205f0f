#include "host/process/process.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "host/headless/headless_frontend.h"
#include "host/media/gif_writer.h"
#include "host/net/lobby.h"
#include "host/process/directory_files.h"
#include "host/process/output_check.h"
#include "host/process/terminal.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "host/sdl/window_frontend.h"

namespace host {

namespace {

class GifRecorder final : public FrameRecorder {
public:
    std::string open(const std::string& path) override { return gif_.open(path); }
    void attach(pc98::Machine& m) override { gif_.attach(m); }
    std::string finish(const pc98::Machine& m) override { return gif_.finish(m); }

private:
    media::GifWriter gif_;
};

// A host error: one line on stderr, status 2, and the game does not start.
int host_error(const std::string& message) {
    std::cerr << "gloobix: " << message << "\n";
    return 2;
}

}  // namespace

int run(int argc, char** argv) {
    ParseResult parsed = parse_host_options(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    HostOptions o = parsed.options;
    if (o.help) {
        std::cout << kHelpText;
        return 0;
    }
    if (o.version) {
        std::cout << kVersionText;
        return 0;
    }
    // The host's lines come after what the game has written so far.
    auto note = [](const std::string& line) {
        std::fflush(stdout);
        std::cerr << line << "\n";
    };
    std::vector<std::string> args(argv, argv + argc);
    // A match shared with other machines: its room first, which decides the
    // switches and the seed.
    std::unique_ptr<net::Meeting> meeting;
    if (o.host_at || !o.join.empty()) {
        meeting = std::make_unique<net::Meeting>();
        DirectoryFileStore files(FilePlaces::standard(), note);
        if (std::string err = net::meet(o, args, files, note, *meeting); !err.empty()) return host_error(err);
        o = meeting->options;
        args = meeting->args;
    } else if (!o.seats.empty()) {
        return host_error("--seats=" + o.seats + ": only with --host or --join");
    }
    Session session(o, args);
    if (meeting) session.add_key_source(meeting->make_peer());
    if (std::string err = session.check_seats(); !err.empty()) return host_error(err);
    if (std::string err = check_outputs(o); !err.empty()) return host_error(err);
    if (std::string err = session.load(); !err.empty()) return host_error(err);
    // A write past the file size limit fails like any other and is said,
    // rather than ending the process.
    files::report_file_size_limit_as_error();
    session.set_notes(note);
    session.set_recorder_maker([] { return std::make_unique<GifRecorder>(); });

    std::unique_ptr<Frontend> frontend =
        o.headless ? headless::make_headless_frontend(check_stop_signal) : sdl::make_window_frontend();
    if (!frontend) return host_error("this build has no window; run it with --headless");
    if (std::string err = frontend->open(o); !err.empty()) return host_error(err);

    const bool raw = o.console == ConsoleMode::raw;
    auto to_stdout = [raw](std::string_view text) {
        if (!raw) note_console_output(std::string(text));
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    auto files = std::make_shared<DirectoryFileStore>(FilePlaces::standard(), note);
    if (std::string err = session.start(*frontend, to_stdout, {files, [files] { return files->missing_font_note(); }});
        !err.empty()) {
        return host_error(err);
    }

    install_stop_signals();
    const RunEnd end = session.play();
    session.finish();
    if (meeting) meeting->close();
    std::fflush(stdout);
    restore_terminal();
    if (end.signal) die_by_signal(end.signal);
    return session.exit_status(end);
}

}  // namespace host
