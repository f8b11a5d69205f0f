/*
 * Starts a program on a virtual X display and drives and reads its window from outside through
 * command-line tools and Xlib. The constructor brings up Xvfb and the destructor stops it; an
 * empty display name means there is no desktop to use. A test starts the game, asks for the
 * window's id and passes that id to the calls that type, close or measure. Screen pictures go
 * through an xwd file into an RgbImage, and on_screen and machine_pixel find in it the spot that
 * shows a given pixel of the machine.
 */
#include "tests/support/desktop.h"

#include <png.h>

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

// The shell's exit status is 0 when it finds the tool. The name goes in unquoted, so it has to be
// a plain word, as the callers' are.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void stop(int& pid) {
    // kill() with 0 or -1 would signal a whole group of processes, so a pid that was never set
    // must stop here. Waiting afterwards reaps the child, and the -1 makes a second call do
    // nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

bool read_xwd(const std::string& path, RgbImage& img) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed part of an xwd header is 25 words of 4 bytes. The words read below lie within it.
    if (d.size() < 100) return false;
    auto word = [&d](std::size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(d.data() + i * 4);
        // Header words are stored most significant byte first, whatever the order of the pixels.
        // The bytes are read as unsigned so that values from 128 up do not turn negative.
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    };
    const std::uint32_t header = word(0), width = word(4), height = word(5), byte_order = word(7), bits = word(11),
                        line = word(12), colours = word(19);
    if (bits != 32 && bits != 24) return false;
    const std::size_t bytes = bits / 8;
    // The header's own length includes the window name after the fixed part, and a colour table of
    // 12 bytes an entry follows. A header of 107 bytes with 256 colours puts the pixels at 107 +
    // 3072 = 3179.
    const std::size_t off = header + std::size_t{colours} * 12;
    if (d.size() < off + std::size_t{line} * height) return false;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.rgb.resize(std::size_t{width} * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Rows are stepped by the line length from the header, not by width times bytes, as a
            // row may end in padding.
            const auto* p = reinterpret_cast<const unsigned char*>(d.data() + off + y * line + x * bytes);
            std::uint8_t* o = &img.rgb[(y * width + x) * 3];
            if (byte_order == 0) {  // least significant byte first: B G R (x)
                o[0] = p[2], o[1] = p[1], o[2] = p[0];
            } else {
                // Most significant byte first, so the colours are the last three bytes: 1, 2 and 3
                // of a 32-bit pixel, 0, 1 and 2 of a 24-bit one.
                o[0] = p[bytes - 3], o[1] = p[bytes - 2], o[2] = p[bytes - 1];
            }
        }
    }
    return true;
}

Desktop::Desktop(const std::string& size) {
    // Returning early leaves display_ empty, which ok() reports as false, and xvfb_ at -1, which
    // stop() ignores.
    if (!have("Xvfb") || !have("xdotool") || !have("xwininfo") || !have("xwd")) return;
    xvfb_ = start_xvfb(size + "x24", display_);
}

Desktop::~Desktop() { stop(xvfb_); }

std::string Desktop::sh(const std::string& cmd) const {
    std::string out;
    // Exported, so that every command of a pipeline sees it. The command is shell text as it
    // stands, and callers quote the values they put in. The exit status is not passed on.
    const std::string full = "export DISPLAY=" + quote(display_) + "; " + cmd;
    if (std::FILE* p = popen(full.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

Started Desktop::start_game(const GameDir& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) const {
    Started s;
    s.pid = fork();
    if (s.pid == 0) {
        // _exit leaves at once, without running the exit handlers or flushing the buffers copied
        // from the test process.
        if (chdir(dir.path("").c_str()) != 0) _exit(127);
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", dir.path("config").c_str(), 1);
        // The display libraries keep a little memory to the end.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Comes after the settings above, so a test's own entry replaces them. putenv keeps the
        // pointer instead of copying, so the strings must stay alive until the program is started.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        if (std::FILE* out = std::fopen(dir.path("stdout.txt").c_str(), "w")) dup2(fileno(out), STDOUT_FILENO);
        if (std::FILE* err = std::fopen(dir.path("stderr.txt").c_str(), "w")) dup2(fileno(err), STDERR_FILENO);
        if (std::FILE* null = std::fopen("/dev/null", "r")) dup2(fileno(null), STDIN_FILENO);
        exec_game(args);
    }
    return s;
}

std::string Desktop::window(const std::string& title) const {
    std::string id =
        sh("timeout 30 xdotool search --sync --onlyvisible --name " + quote(title) + " 2>/dev/null | head -n1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

std::string Desktop::window_name(const std::string& id) const {
    std::string name = sh("xdotool getwindowname " + quote(id));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

bool Desktop::ask_to_close(const std::string& id) const {
    Display* x = XOpenDisplay(display_.c_str());
    if (!x) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    // The id is the decimal number xdotool printed. stoul throws on an empty string, so check that
    // window() found something first.
    ev.xclient.window = static_cast<Window>(std::stoul(id));
    ev.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window. Closing the display afterwards also flushes the request out.
    const bool sent = XSendEvent(x, ev.xclient.window, False, NoEventMask, &ev) != 0;
    XCloseDisplay(x);
    return sent;
}

void Desktop::keys(const std::string& id, const std::string& keys) const {
    // There is no window manager to give the focus, so it is set first. The key names are left
    // unquoted so that the shell splits "Down Return" into two keys.
    sh("xdotool windowfocus --sync " + quote(id) + " >/dev/null 2>&1; xdotool key --delay 60 " + keys);
}

host::media::Rect Desktop::inside(const std::string& id) const {
    host::media::Rect r;
    const std::string info = sh("xwininfo -id " + quote(id));
    auto value = [&info](const std::string& key) {
        const auto at = info.find(key);
        // -1 marks a value that xwininfo did not print. atoi skips the spaces after the colon.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
    };
    r.x = value("Absolute upper-left X:");
    r.y = value("Absolute upper-left Y:");
    r.w = value("Width:");
    r.h = value("Height:");
    return r;
}

bool Desktop::grab(RgbImage& img) const {
    // An array and not a literal, because mkstemp writes the chosen name into it. The file it
    // creates reserves that name until xwd fills it.
    char name[] = "/tmp/gloobix-grab-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    sh("xwd -root -silent >" + quote(name));
    const bool ok = read_xwd(name, img);
    std::remove(name);
    return ok;
}

bool Desktop::grab_until(RgbImage& img, const std::function<bool(const RgbImage&)>& wanted, double limit_s) const {
    // A failed grab counts as not yet, and wanted never sees a picture that could not be read.
    return poll_until([&] { return grab(img) && wanted(img); }, limit_s);
}

std::pair<int, int> on_screen(const host::media::Rect& inside, int x, int y) {
    // The machine's picture is 640 by 400, and 1280 and 800 are twice that: (2x + 1) / 1280 is the
    // middle of pixel x as a share of the width. In a window 960 wide, x = 319 gives 639 * 960 /
    // 1280 = 479, plus the window's left edge.
    return {inside.x + static_cast<int>((2L * x + 1) * inside.w / 1280),
            inside.y + static_cast<int>((2L * y + 1) * inside.h / 800)};
}

const std::uint8_t* machine_pixel(const RgbImage& screen, const host::media::Rect& inside, int x, int y) {
    const auto [sx, sy] = on_screen(inside, x, y);
    if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) return nullptr;
    return screen.at(sx, sy);
}

bool poll_until(const std::function<bool()>& done, double limit_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    // The count bounds the loop should the clock misbehave.
    for (int i = 0; i < 100000; ++i) {
        // Asked before the clock is looked at, so the condition gets at least one try even with a
        // limit of 0.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool read_rgb_png(const std::string& path, RgbImage& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set between begin and finish, this makes libpng convert whatever the file holds to three
    // bytes a pixel. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
    image.format = PNG_FORMAT_RGB;
    img.width = static_cast<int>(image.width);
    img.height = static_cast<int>(image.height);
    img.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which is what RgbImage::at() counts on. On
    // failure the picture already has its new size but not its contents.
    return png_image_finish_read(&image, nullptr, img.rgb.data(), 0, nullptr) != 0;
}

}  // namespace testing_support
