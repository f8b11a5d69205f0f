#include "host/process/process.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "host/headless/headless_frontend.h"
#include "host/media/gif_writer.h"
#include "host/net/lobby.h"
#include "host/process/directory_files.h"
#include "host/process/terminal.h"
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

}  // namespace

int run(int argc, char** argv) {
    // A write past the file size limit fails like any other and is said,
    // rather than ending the process.
    files::report_file_size_limit_as_error();
    install_stop_signals();
    // The host's lines come after what the game has written so far.
    auto note = [](const std::string& line) {
        std::fflush(stdout);
        std::cerr << line << "\n";
    };
    Lent lent;
    lent.console = [](std::string_view text) {
        note_console_output(std::string(text));
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    lent.notes = note;
    lent.files = [note] {
        auto files = std::make_shared<DirectoryFileStore>(FilePlaces::standard(), note);
        return LentFiles{files, [files] { return files->missing_font_note(); }};
    };
    lent.read_from = [](const std::string& name) { return DirectoryFileStore(FilePlaces::standard()).find(name); };
    lent.make_recorder = [] { return std::make_unique<GifRecorder>(); };
    lent.stop_check = check_stop_signal;
    lent.shared_match = [] { return std::make_unique<net::Meeting>(); };
    lent.frontend = [](const HostOptions& o) {
        return o.headless ? headless::make_headless_frontend() : sdl::make_window_frontend();
    };
    RunEnd end;
    try {
        end = run_session(std::vector<std::string>(argv, argv + argc), lent);
    } catch (const std::bad_alloc&) {
        // Out of memory before the game or after it (within it the session
        // ends the run itself as any other).
        note("gloobix: out of memory");
        end.status = kOutOfMemoryStatus;
    }
    std::fflush(stdout);
    restore_terminal();
    if (end.signal) die_by_signal(end.signal);
    return end.status;
}

}  // namespace host
