// The host terminal after a run: its cursor comes back however the run ends.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "host/media/beeper_synth.h"
#include "host/media/wav_writer.h"
#include "tests/support/host_process.h"

namespace {

constexpr char kHide[] = "\x1B[?25l";
constexpr char kShow[] = "\x1B[?25h";
constexpr std::uintmax_t kWavHeaderBytes = 44;
constexpr std::uintmax_t kSecondOfSamplesBytes = 2 * static_cast<std::uintmax_t>(host::media::kSampleRate);

bool ends_with_cursor_shown(const std::string& out) {
    const auto hide = out.rfind(kHide), show = out.rfind(kShow);
    return show != std::string::npos && (hide == std::string::npos || show > hide);
}

// A windowed run waits for wall time, so a signal finds it mid-match with
// the cursor hidden; it must end as killed by that signal, give the cursor
// back and close its WAV file properly on the way.
TEST(Terminal, SignalsEndTheRunWithTheCursorShownAndFilesClosed) {
    testing_support::VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no display and no Xvfb";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        testing_support::GameDir dir;
        // The signal comes once the run has played more than a second of
        // sound, so its window is open and its handlers are in place however
        // loaded the machine is; the exit banner would mean the game ended by
        // itself before the signal came.
        const std::string wav = dir.path("sound.wav");
        const auto played_a_second = [&wav] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(wav, ec);
            return !ec && size > kWavHeaderBytes + kSecondOfSamplesBytes * 6 / 5;
        };
        const auto r = testing_support::run_on_terminal(dir, {"--seed=7", "--wav=sound.wav", "--until=60000"},
                                                        display.name(), sig, played_a_second);
        if (r.out.find("Gloobix Ver") != std::string::npos) GTEST_SKIP() << "no match to interrupt in this build";
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_TRUE(ends_with_cursor_shown(r.out));
        int rate = 0;
        std::vector<std::int16_t> samples;
        ASSERT_TRUE(host::media::read_wav(dir.path("sound.wav"), rate, samples));
        EXPECT_GT(samples.size(), 48000u) << "at least a second of the run";
    }
}

// --until stops the machine wherever it is, cursor hidden or not.
TEST(Terminal, StoppingTheMachineGivesTheCursorBack) {
    testing_support::VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no display and no Xvfb";
    testing_support::GameDir dir;
    const auto r = testing_support::run_on_terminal(dir, {"--headless", "--seed=7", "--until=3000"}, display.name(), 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(ends_with_cursor_shown(r.out)) << r.out;
}

// The display lost from outside (its server gone, as when the connection
// is killed): the display library ends the process on its own, and the
// terminal still gets its cursor back.
TEST(Terminal, ALostDisplayStillGivesTheCursorBack) {
    testing_support::VirtualDisplay display(true);
    if (display.name().empty()) GTEST_SKIP() << "no Xvfb";
    testing_support::GameDir dir;
    const std::string wav = dir.path("sound.wav");
    // The signal is a harmless one: what ends the run is the server, ended
    // once the window has played a second of sound.
    const auto r = testing_support::run_on_terminal(dir, {"--seed=7", "--wav=sound.wav", "--until=60000"},
                                                    display.name(), SIGCONT, [&] {
                                                        std::error_code ec;
                                                        const auto size = std::filesystem::file_size(wav, ec);
                                                        if (ec || size <= kWavHeaderBytes + kSecondOfSamplesBytes)
                                                            return false;
                                                        display.kill_server();
                                                        return true;
                                                    });
    if (r.out.find("Gloobix Ver") != std::string::npos) GTEST_SKIP() << "no match to interrupt in this build";
    EXPECT_EQ(r.status, 1) << "as when the window is closed";
    EXPECT_TRUE(ends_with_cursor_shown(r.out)) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
}

}  // namespace
