// The shown page's refresh: after each way the machine's planes change, the
// copy holds what a fresh capture holds and names exactly the rows, and the
// words of eight bytes in them, whose bytes differ from before.
#include "host/media/shown_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fresh_machine.h"

namespace {

pc98::Machine& m() { return pc98::machine(); }

// Compares the planes' bytes and nothing else, so the rows and words a page marks as changed play
// no part here.
bool same_planes(const host::media::ShownPage& a, const host::media::ShownPage& b) { return a.planes() == b.planes(); }

// The steps build on one another: each acts on the machine as the one before left it. "The same
// bytes again" needs the byte at row 7 already written, and "showing the first again" needs page 1
// on show, so reordering them changes what they test.
TEST(ShownPageRefresh, NamesTheRowsWhoseBytesChangedAndHoldsWhatIsShown) {
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"nothing", [] {}},
        {"a byte on the first row", [] { m().write_memory(0xA800, 3, 0x80); }},
        {"the last row of a band and the first of the next",
         [] {
             // Offset 7 * 80 + 5 is byte 5 of row 7, and 8 * 80 + 5 the same byte of row 8, so
             // each row should name word 0 alone.
             m().write_memory(0xB000, 7 * 80 + 5, 0x01);
             m().write_memory(0xB000, 8 * 80 + 5, 0x01);
         }},
        {"the same bytes again", [] { m().write_memory(0xB000, 7 * 80 + 5, 0x01); }},
        {"a byte changed and changed back",
         [] {
             // Both writes fall between two refreshes. What counts is the bytes at the refresh,
             // not that the row was written to.
             m().write_memory(0xB800, 200 * 80, 0xFF);
             m().write_memory(0xB800, 200 * 80, 0x00);
         }},
        {"a double word on the last row", [] { m().write_memory(0xE000, 399 * 80 + 76, 0x01020304, 4); }},
        {"bytes either side of a word's end, and a row's last byte",
         [] {
             // Bytes 7 and 8 fall in words 0 and 1, and byte 79 in word 9. The three writes go to
             // different planes, yet the row has one mask for all of them: 0x203 when all three
             // bytes change.
             m().write_memory(0xB800, 120 * 80 + 7, 0x10);
             m().write_memory(0xE000, 120 * 80 + 8, 0x20);
             m().write_memory(0xA800, 120 * 80 + 79, 0x01);
         }},
        {"the drawing page alone",
         [] {
             // Port 0xA6 picks the page that is drawn on and 0xA4 the one shown. Row 100 is
             // written on page 1 while page 0 shows, so it must stay unnamed until the next step
             // turns page 1 up.
             m().out(0xA6, 1);
             m().write_memory(0xA800, 100 * 80, 0xFF);
             m().out(0xA6, 0);
         }},
        {"showing the other page", [] { m().out(0xA4, 1); }},
        {"showing the first again", [] { m().out(0xA4, 0); }},
        {"through the charger, rows apart",
         [] {
             // With the charger in this mode the byte the processor writes is ignored and the four
             // tile bytes go to the planes, so writing 0x00 stores 0xFF in each. It is turned off
             // again at the end, or later writes would go through it too.
             m().out(0x7C, 0x80);
             for (int i = 0; i < 4; ++i) m().out(0x7E, 0xFF);
             m().write_memory(0xA800, 50 * 80 + 10, 0x00);
             m().write_memory(0xA800, 390 * 80 + 10, 0x00);
             m().out(0x7C, 0x00);
         }},
    };
    testing_support::fresh_machine();
    host::media::ShownPage page;
    // This refresh comes before the loop because it names every row; left to the loop, the
    // "nothing" step would see all 400 named.
    page.refresh(m());
    EXPECT_EQ(page.first_changed(), 0);
    EXPECT_EQ(page.last_changed(), 399) << "the first refresh takes every row";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A copy, since the refresh below overwrites the page in place and the old bytes are
        // needed for the comparison.
        const host::media::ShownPage before = page;
        s.act();
        const host::media::ShownPage::Rows& rows = page.refresh(m());
        const host::media::ShownPage now = host::media::ShownPage::capture(m());
        EXPECT_TRUE(same_planes(page, now));
        // With no row changed these stay 400 and -1, and the page must report that same empty
        // range.
        int first = 400, last = -1;
        for (int y = 0; y < 400; ++y) {
            const auto off = static_cast<std::size_t>(y * 80);
            unsigned words = 0;  // bit k: bytes 8k to 8k + 7
            for (std::size_t p = 0; p < 4; ++p)
                for (std::size_t i = 0; i < 80; ++i)
                    if (before.planes()[p][off + i] != now.planes()[p][off + i]) words |= 1u << (i / 8);
            const bool differs = words != 0;
            EXPECT_EQ(rows[static_cast<std::size_t>(y)], differs) << "row " << y;
            // The words are compared only for rows that differ; what changed_words gives for an
            // unchanged row is not pinned here.
            if (differs) {
                EXPECT_EQ(page.changed_words(y), words) << "row " << y;
                first = std::min(first, y);
                last = y;
            }
        }
        EXPECT_EQ(page.first_changed(), first);
        EXPECT_EQ(page.last_changed(), last);
    }
}

}  // namespace
