// The DOS console's bytes as a host terminal shows them.
#include "host/run/console_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleText, BannerSequencesAndShiftJis) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"\x1B[2J\x1B[m\x1B[>1h\x1B[>5h", "\x1B[2J\x1B[H\x1B[m\x1B[?25l"},
        {"\x1B[2J\x1B[m\x1B[>1l\x1B[>\x1B[>5l", "\x1B[2J\x1B[H\x1B[m\x1B[?25h"},  // the stray "ESC [ >" is dropped
        {"\x1B[33mhi\x1B[m\n\r", "\x1B[33mhi\x1B[m\n\r"},
        {"\x82\xDC\x82\xBD\x97\x56\x82\xF1\x82\xC5\x82\xCB(^^)", "また遊んでね(^^)"},
        {"\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)\n", "でわでわお幸せに(^^)\n"},
        {"gloob.fnt \x82\xAA\x82\xC8\x82\xA2\x82\xE6(^^;", "gloob.fnt がないよ(^^;"},
        {"\xB1\xB2", "ｱｲ"},
        {"\x98\x9F", "\xEF\xBF\xBD"},  // a kanji the table does not hold
        {"\x82", "\xEF\xBF\xBD"},      // half a character at the end
    };
    for (const auto& c : cases) EXPECT_EQ(host::translate_console(c.bytes), c.text);
}

TEST(ConsoleText, CharactersSplitBetweenFeedsStillJoin) {
    host::ConsoleTranslator t;
    EXPECT_EQ(t.feed(0x97), "");
    EXPECT_EQ(t.feed(0x56), "遊");
    EXPECT_EQ(t.feed(0x1B), "");
    EXPECT_EQ(t.feed('['), "");
    EXPECT_EQ(t.feed('3'), "");
    EXPECT_EQ(t.feed('3'), "");
    EXPECT_EQ(t.feed('m'), "\x1B[33m");
}

}  // namespace
