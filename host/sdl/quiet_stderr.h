#pragma once
// Standard error silenced for the span of a call into SDL.
#include <cstdio>
#include <unistd.h>

namespace host::sdl {

// Some system libraries that SDL tries on its way to a display or a sound
// card print their own complaints; the user gets one line from us instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), STDERR_FILENO);
            std::fclose(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace host::sdl
