// A person's keys on the real game, headless: the quit keys tap keypad 0 so
// the prompt opens and stays however long they are held, the prompt's Y and
// N answer it, and letters are letters at any other moment. What the
// machine gets is what a recording holds.
#include "host/input/person_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_frontend.h"
#include "host/input/quit_prompt_watch.h"
#include "host/run/session.h"
#include "machine/keyboard.h"
#include "tests/support/host_process.h"

namespace {

using host::input::HostKey;
using host::input::KeyBinding;

constexpr HostKey kEsc = 41, kKeypad0 = 98, kY = 28, kN = 17;
constexpr KeyBinding kQuitTap{KeyBinding::quit_tap, pc98::key::kp0};
const KeyBinding kKeypad0Key{KeyBinding::hold, pc98::key::kp0};
KeyBinding letter(const char* name) { return {KeyBinding::hold, *pc98::key_code_for_name(name)}; }

std::vector<std::uint8_t> font_file() {
    std::ifstream in(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One action of the person's at a virtual moment, or a look at the screen.
struct Step {
    std::uint64_t ms;
    enum { down, up, look } what;
    HostKey key = 0;
    KeyBinding binding{};
    bool prompt = false;  // for a look: whether the prompt is to be seen
};

struct Outcome {
    int status = -1;
    std::vector<std::string> failures;
    std::string recording;
};

// The game from its start with seed 4711 (aiming by 2 s), the steps
// played into it as the window would, until `until_ms`.
Outcome play(const std::vector<Step>& steps, std::uint64_t until_ms) {
    testing_support::GameDir dir;
    host::HostOptions o;
    o.headless = true;
    o.seed = 4711;
    o.until = until_ms;
    o.record = dir.path("rec.txt");
    host::Session session(o, {"gloobix"});
    auto files = std::make_shared<pc98::MemoryFileStore>();
    files->put("gloob.fnt", font_file());
    auto frontend = host::headless::make_headless_frontend();
    Outcome out;
    if (std::string err = session.start(*frontend, [](std::string_view) {}, {files, nullptr}); !err.empty()) {
        out.failures.push_back(err);
        return out;
    }
    host::input::QuitPromptWatch watch;
    watch.load_font(*files);
    pc98::Machine& m = pc98::machine();
    auto keys = std::make_shared<host::input::PersonKeys>([&m, &watch] { return watch.shown(m); });
    keys->attach({m, *session.key_feed(), 0, nullptr});
    for (const Step& s : steps) {
        m.clock.schedule(s.ms * pc98::kMilli, pc98::EventKind::observer, [&, s, keys] {
            if (s.what == Step::down) keys->down(s.key, s.binding);
            if (s.what == Step::up) keys->up(s.key);
            if (s.what == Step::look && watch.shown(m) != s.prompt) {
                out.failures.push_back("at " + std::to_string(s.ms) + " ms the prompt is " +
                                       (s.prompt ? "not shown" : "shown"));
            }
        });
    }
    out.status = session.play().status;
    session.finish();
    out.recording = dir.read("rec.txt");
    return out;
}

TEST(PersonKeys, TheQuitKeyOpensThePromptAndItStaysHoweverLongTheKeyIsHeld) {
    for (std::uint64_t hold : {10, 20, 30, 40, 50, 60, 70, 90, 120, 200, 500, 1000}) {
        SCOPED_TRACE("Esc held " + std::to_string(hold) + " ms");
        const Outcome o = play(
            {
                {1900, Step::look, 0, {}, false},
                {2000, Step::down, kEsc, kQuitTap},
                {2000 + hold, Step::up, kEsc},
                {2100, Step::look, 0, {}, true},  // the prompt is up while Esc may still be held
                {3200, Step::look, 0, {}, true},
                // N goes on: the prompt is gone and the game aims again.
                {3300, Step::down, kN, letter("n")},
                {3300 + hold, Step::up, kN},
                {3300 + hold + 200, Step::look, 0, {}, false},
                // Asked again, Y quits.
                {4600, Step::down, kEsc, kQuitTap},
                {4600 + hold, Step::up, kEsc},
                {4900, Step::look, 0, {}, true},
                {5000, Step::down, kY, letter("y")},
                {5000 + hold, Step::up, kY},
            },
            7000);
        EXPECT_EQ(o.failures, std::vector<std::string>{});
        EXPECT_EQ(o.status, 1) << "the players confirmed the quit";
        // Each quit key a tap of 30 ms, whatever its hold; Y pressed as RETURN.
        EXPECT_NE(o.recording.find("2000 down kp0\n2030 up kp0\n"), std::string::npos) << o.recording;
        EXPECT_NE(o.recording.find("3300 down kp0\n3330 up kp0\n"), std::string::npos) << o.recording;
        EXPECT_NE(o.recording.find("5000 down return\n"), std::string::npos) << o.recording;
    }
}

// Keypad 0 itself is the machine's key, held as long as it is held: the
// game's own rule then goes on at once. Letters outside the prompt stay
// letters.
TEST(PersonKeys, KeypadZeroIsHeldAsItIsAndLettersStayLettersOutsideThePrompt) {
    const Outcome o = play(
        {
            {2000, Step::down, kY, letter("y")},
            {2100, Step::up, kY},
            {2200, Step::down, kN, letter("n")},
            {2300, Step::up, kN},
            {2400, Step::look, 0, {}, false},
            {2500, Step::down, kKeypad0, kKeypad0Key},
            {3500, Step::look, 0, {}, false},
            {3600, Step::up, kKeypad0},
        },
        4000);
    EXPECT_EQ(o.failures, std::vector<std::string>{});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.recording.find("2000 down y\n2100 up y\n2200 down n\n2300 up n\n2500 down kp0\n3600 up kp0\n"),
              std::string::npos)
        << o.recording;
}

// The prompt is read from the screen in the loaded font's glyphs, whatever
// they look like; a font that draws nothing there can never show it.
TEST(QuitPromptWatch, ReadsThePromptInTheGlyphsOfTheLoadedFont) {
    const Outcome shown = play({{2000, Step::down, kEsc, kQuitTap}, {2500, Step::look, 0, {}, true}}, 2600);
    EXPECT_EQ(shown.failures, std::vector<std::string>{});

    // The same screen judged with another font's glyphs: not the prompt.
    host::input::QuitPromptWatch other;
    std::vector<std::uint8_t> font = font_file();
    for (std::size_t i = 2; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(font[i] ^ 0x18);
    other.set_font(font);
    EXPECT_FALSE(other.shown(pc98::machine()));
    host::input::QuitPromptWatch blank, solid;
    std::vector<std::uint8_t> empty_glyphs(2 + 256 * 8, 0);
    empty_glyphs[0] = empty_glyphs[1] = 8;
    blank.set_font(empty_glyphs);
    EXPECT_FALSE(blank.shown(pc98::machine()));
    solid.set_font({8, 8});  // glyphs past the end of the file read as FFh: solid cells
    EXPECT_FALSE(solid.shown(pc98::machine()));
    host::input::QuitPromptWatch none;
    none.set_font({});
    EXPECT_FALSE(none.shown(pc98::machine()));
}

}  // namespace
