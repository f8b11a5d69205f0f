// Host options and key scripts: what is accepted, and the one-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/key_script.h"
#include "host/run/options.h"
#include "machine/keyboard.h"

namespace {

// The program name goes in before any pointer is taken, since inserting afterwards would move the
// strings and leave the pointers stale. They point into args, a copy that lives until the call
// returns. No null pointer closes argv, so the parser has to go by the count.
host::ParseResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "gloobix");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::parse_host_options(static_cast<int>(args.size()), argv.data());
}

TEST(HostOptions, AcceptedValues) {
    // 65535 is the largest seed, as 65536 is refused in the next test. Each --shot adds an entry
    // in the order given, split at the colon: 1500:a.png becomes 1500 ms and a.png. /P3 and -d4
    // must pass without an error too.
    const auto r = parse({"/P3", "--headless", "--seed=65535", "--shot=1500:a.png", "--shot=0:b.png", "--until=20000",
                          "--console=raw", "--input=keys.txt", "-d4"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.seed, 65535);
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(r.options.shots.size(), 2u);
    EXPECT_EQ(r.options.shots[0].ms, 1500u);
    EXPECT_EQ(r.options.shots[0].file, "a.png");
    EXPECT_EQ(r.options.until, 20000u);
    EXPECT_EQ(r.options.console, host::ConsoleMode::raw);
    EXPECT_EQ(r.options.input, "keys.txt");
}

TEST(HostOptions, MalformedOptionsNameThemselves) {
    // The values fail for different reasons: out of range, empty, absent, a shot lacking its
    // colon, time or file name, a number not written in plain digits, and a time one millisecond
    // past 24 hours.
    const char* bad[] = {"--seed=65536",   "--seed=-1", "--seed=",       "--seed",           "--shot=12",
                         "--shot=x:a.png", "--shot=5:", "--until=1e3",   "--console=latin1", "--frobnicate",
                         "--headless=yes", "--scale=0", "--aspect=wide", "--input=",         "--until=86400001"};
    for (const char* arg : bad) {
        const auto r = parse({arg});
        EXPECT_NE(r.error.find(arg), std::string::npos) << arg << " -> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << arg;
    }
}

// A name that is not an option is unknown whether or not a value follows.
TEST(HostOptions, UnknownNamesAreUnknownWithOrWithoutAValue) {
    // --seed-x begins with a real name and --Seed differs from one only in case, so names must
    // match whole and exactly. The last two have an empty name.
    for (const char* arg : {"--foo", "--foo=1", "--Seed=5", "--seed-x=1", "--=1", "--"}) {
        const auto r = parse({arg});
        EXPECT_NE(r.error.find("unknown option"), std::string::npos) << arg << " -> " << r.error;
    }
    // The 24-hour limit is inclusive: 86400000 passes for both options, while 86400001 is refused
    // above.
    EXPECT_EQ(parse({"--until=86400000", "--shot=86400000:a.png"}).error, "");
}

// Every option of the table is named in --help (the manual page's check and
// the page's form read them from there), and a flag takes no value while a
// valued option needs one.
TEST(HostOptions, EveryOptionIsInTheHelpAndTakesAValueOnlyIfItShowsOne) {
    const std::string& help = host::help_text();
    for (const host::HostOption& o : host::host_options()) {
        const std::string name = std::string("--") + o.name;
        // With an optional value neither form is wrong, so the check of the error text below is
        // skipped.
        if (o.value_optional()) {
            EXPECT_NE(help.find(name + "[="), std::string::npos) << name;
            EXPECT_EQ(parse({name}).error, "") << name;
            continue;
        }
        EXPECT_NE(help.find(name + (o.value ? "=" : "")), std::string::npos) << name;
        // Builds the one form the option must refuse. For seed that is "--seed", answered by
        // "gloobix: --seed: needs a value (--seed=...)"; for headless it is "--headless=1",
        // answered by "takes no value".
        const std::string wrong = o.value ? name : name + "=1";
        const std::string says = o.value ? "needs a value (" + name + "=...)" : "takes no value";
        EXPECT_EQ(parse({wrong}).error, "gloobix: " + wrong + ": " + says);
    }
}

// However long or strange the argument, the error line quotes a short piece
// of it, control bytes written out.
TEST(HostOptions, ErrorLinesQuoteAShortEscapedPiece) {
    const std::string huge = "--seed=" + std::string(10000, '9');
    const std::string control = std::string("--x\x01\n\x1B[2J=") + "\xFF";
    for (const std::string& arg : {huge, control}) {
        const auto r = parse({arg});
        EXPECT_LT(r.error.size(), 160u) << r.error;
        // A line feed lies outside this range as well, so this also proves the error is a single
        // line.
        for (char c : r.error) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << r.error;
    }
    // Escapes are \x and two upper-case hex digits, even for the line feed, which becomes \x0A.
    EXPECT_NE(parse({control}).error.find("--x\\x01\\x0A\\x1B[2J=\\xFF"), std::string::npos);
}

TEST(KeyScript, ReadsSeedEventsCommentsAndBlankLines) {
    const auto r = host::input::parse_key_script(
        "# a match\n"
        "seed 4711\n"
        "\n"
        "120000 down kp5   # fire\n"
        "120300 up kp5\r\n"
        "125000 type 13\n"
        "\t125000\vdown\f ctrl \t\n");  // words apart by any white space
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.script.seed, 4711);
    // The seed line sets a field and makes no event. Two events share 125000 ms, so equal times
    // are allowed.
    ASSERT_EQ(r.script.events.size(), 4u);
    EXPECT_EQ(r.script.events[0].ms, 120000u);
    EXPECT_EQ(r.script.events[0].kind, host::input::KeyEvent::down);
    EXPECT_EQ(r.script.events[0].value, pc98::key::kp5);
    EXPECT_EQ(r.script.events[1].kind, host::input::KeyEvent::up);
    EXPECT_EQ(r.script.events[2].kind, host::input::KeyEvent::type);
    EXPECT_EQ(r.script.events[2].value, 13);
    EXPECT_EQ(r.script.events[3].value, pc98::key::ctrl);
}

TEST(KeyScript, MalformedLinesAreNamedByNumber) {
    // Each script is paired with the start of its error. Times may not go backwards (50 after
    // 100), blank lines count towards the number, and a time too big for 64 bits must be refused,
    // not wrapped round.
    const std::pair<const char*, const char*> bad[] = {
        {"100 down kp5\n50 up kp5\n", "line 2"},
        {"100 press kp5\n", "line 1"},
        {"\n\n100 down kp10\n", "line 3"},
        {"100 type 256\n", "line 1"},
        {"seed 70000\n", "line 1"},
        {"seed\n", "line 1"},
        {"down kp5\n", "line 1"},
        {"100 down\n", "line 1"},
        {"100 down kp5 extra\n", "line 1"},
        {"-5 down kp5\n", "line 1"},
        {"86400001 down kp5\n", "line 1: the time 86400001 is past 24 hours"},
        {"99999999999999999999 down kp5\n", "line 1"},
        {"100 down\x1c kp5\n", "line 1"},  // not white space: part of the word
    };
    for (auto [text, line] : bad) {
        // Searching backwards from position 0 can match only there, so this tests how the error
        // begins.
        const auto r = host::input::parse_key_script(text);
        EXPECT_EQ(r.error.rfind(line, 0), 0u) << text << " -> " << r.error;
    }
}

TEST(KeyScript, AnUnknownNameIsQuotedShortAndEscaped) {
    const auto r =
        host::input::parse_key_script("100 down " + std::string("\x01", 1) + std::string(100000, 'k') + "\n");
    EXPECT_EQ(r.error.rfind("line 1: unknown key '\\x01kkk", 0), 0u) << r.error.substr(0, 80);
    EXPECT_LT(r.error.size(), 80u);
    EXPECT_EQ(host::input::parse_key_script("86400000 down kp5\n").error, "");
}

TEST(KeyScript, EveryKeyNameRoundTrips) {
    std::vector<std::string> names = {"return", "esc", "space", "copy", "stop", "ctrl"};
    for (int i = 0; i <= 9; ++i) names.push_back("kp" + std::to_string(i));
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (const auto& n : names) {
        const auto code = pc98::key_code_for_name(n);
        ASSERT_TRUE(code) << n;
        // Getting the same spelling back also means that no two of these names share a code.
        EXPECT_EQ(host::input::key_name(*code), n);
    }
}

}  // namespace
