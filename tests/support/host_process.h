#pragma once
// Runs the built program in a scratch directory, with an environment of
// its own, under a pseudo-terminal, or on a virtual display.
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int status = -1;  // exit status; 128 + n when killed by signal n
    std::string out;  // standard output, byte for byte
};

// A fresh directory holding the built font (unless told not to), removed
// afterwards.
class GameDir {
public:
    explicit GameDir(bool with_font = true);
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

private:
    std::string dir_;
};

// build/gloobix with `args` in `dir`; `env` lines as NAME=VALUE; stderr
// goes to dir/stderr.txt.
ProcessResult run_game_in(const GameDir& dir, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {});

// A copy of the built program in dir/`folder` (made), so that a run finds
// nothing beside the program unless the test puts it there; its path.
std::string copy_program(const GameDir& dir, const std::string& folder);
// As run_game_in, with another program than build/gloobix (a copy).
ProcessResult run_program_in(const GameDir& dir, const std::string& program, const std::vector<std::string>& args);

// A run started and left running: standard output to dir/stdout.txt,
// stderr to dir/stderr.txt, no input.
struct StartOptions {
    long file_size_limit = 0;  // bytes, as `ulimit -f` sets it; 0: none
    // Run as the user nobody when the test runs as root, for whom no
    // folder is read-only (the game dir must then be open to others).
    bool unprivileged = false;
};
struct Started {
    int pid = -1;
    // Sends `signal`; waits for the end; the status as ProcessResult's.
    void signal(int sig) const;
    int wait() const;
};
Started start_game_in(const GameDir& dir, const std::vector<std::string>& args, const StartOptions& how = {});

// The same with a virtual display when there is no display: xvfb-run in
// front. False (and nothing run) when neither is there.
bool can_open_windows();
ProcessResult run_windowed_in(const GameDir& dir, const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {});

}  // namespace testing_support

namespace testing_support {

// A display for windows: the one there is, or an Xvfb started (and ended)
// by this object. Empty name when neither can be had.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int pid_ = -1;
};

// Runs build/gloobix in `dir` with DISPLAY=`display`, its standard output
// a pseudo-terminal; `signal` (if not 0) is sent to it `after_ms` after it
// started. Everything it wrote to the terminal comes back.
ProcessResult run_on_terminal(const GameDir& dir, const std::vector<std::string>& args, const std::string& display,
                              int signal, int after_ms);

}  // namespace testing_support
