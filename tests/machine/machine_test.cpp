// The emulated machine's devices, seen through their ports and services.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/fresh_machine.h"

using pc98::kMilli;
using pc98::Nanos;

namespace {

// Looks the machine up at the moment of the call, so a callback run later by the clock reaches the
// machine that is current then.
pc98::Machine& m() { return pc98::machine(); }

// The events are scheduled out of order, at 3, 1 and 2 ms, so only sorting by time gives 1, 2, 3.
// schedule() takes a moment on the clock, while advance() takes a length: 2 ms and then 5 ms leave
// the clock at 7 ms.
TEST(Clock, RunsEventsInTimeOrderAsTimePasses) {
    testing_support::fresh_machine();
    std::vector<int> order;
    m().clock.schedule(3 * kMilli, pc98::EventKind::interval_timer, [&] { order.push_back(3); });
    m().clock.schedule(1 * kMilli, pc98::EventKind::interval_timer, [&] { order.push_back(1); });
    m().clock.schedule(2 * kMilli, pc98::EventKind::observer, [&] { order.push_back(2); });
    // An event due exactly where the advance ends belongs to it: the one at 2 ms runs here and not
    // in the next advance.
    m().clock.advance(2 * kMilli);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    m().clock.advance(5 * kMilli);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m().clock.now(), 7 * kMilli);
}

// A cancelled event neither runs nor holds the next wake back, and one
// scheduled while time passes quietly still runs on time.
TEST(Clock, CancelledEventsAreSkippedAndNewOnesWakeTheClock) {
    testing_support::fresh_machine();
    std::vector<int> ran;
    // The value schedule() returns is what cancel() needs to find the event again.
    const auto first = m().clock.schedule(1 * kMilli, pc98::EventKind::interval_timer, [&] { ran.push_back(1); });
    m().clock.schedule(4 * kMilli, pc98::EventKind::interval_timer, [&] { ran.push_back(4); });
    m().clock.cancel(first);
    EXPECT_EQ(m().clock.next_wake(), 4 * kMilli);
    // Unlike advance(), pass_quietly() takes the moment to reach, not a length: the calls with 3
    // ms and 5 ms end at 5 ms, not 8. This one stays short of the wake at 4 ms, so nothing is due
    // on the way.
    m().clock.pass_quietly(3 * kMilli);
    // Due 500 ns from now and ahead of the 4 ms event, so the next wake has to move forward from 4
    // ms; if it stayed there, this event would run late.
    m().clock.schedule(3 * kMilli + 500, pc98::EventKind::observer, [&] { ran.push_back(3); });
    m().clock.pass_quietly(5 * kMilli);  // past a wake: passes the ordinary way
    EXPECT_EQ(ran, (std::vector<int>{3, 4}));
    EXPECT_EQ(m().clock.next_wake(), pc98::kNever);
    EXPECT_EQ(m().clock.now(), 5 * kMilli);
}

// The first handler starts at 1 ms and its own advance takes the clock to 6 ms, past the second
// event's moment at 2 ms. The second must still wait until the first has returned, so its entry
// comes after "first ends" and never between the two.
TEST(Clock, HoldsInterruptsBackWhileAHandlerRuns) {
    testing_support::fresh_machine();
    std::vector<std::string> log;
    m().clock.schedule(1 * kMilli, pc98::EventKind::interval_timer, [&] {
        log.push_back("first begins");
        m().clock.advance(5 * kMilli);  // the handler waits; the second is due meanwhile
        log.push_back("first ends");
    });
    m().clock.schedule(2 * kMilli, pc98::EventKind::interval_timer, [&] { log.push_back("second"); });
    m().clock.advance(10 * kMilli);
    EXPECT_EQ(log, (std::vector<std::string>{"first begins", "first ends", "second"}));
}

// Observer and stop time share one moment, 5 ms. The observer has to run before MachineStopped is
// thrown, or a screen shot asked for at the last moment of a run would be lost. The clock stays at
// 5 ms although 10 ms were asked for.
TEST(Clock, StopsAfterTheObserversDueAtTheStopTime) {
    testing_support::fresh_machine();
    bool shot = false;
    m().clock.schedule(5 * kMilli, pc98::EventKind::observer, [&] { shot = true; });
    m().clock.set_stop_time(5 * kMilli);
    EXPECT_THROW(m().clock.advance(10 * kMilli), pc98::MachineStopped);
    EXPECT_TRUE(shot);
    EXPECT_EQ(m().clock.now(), 5 * kMilli);
}

TEST(DisplayStatus, RetraceBitFollowsTheFrameOfThe24kHzMode) {
    testing_support::fresh_machine();
    // Time a full frame by watching bit 5 of port 60h, as the game does.
    auto wait_for = [](bool high) {
        // The empty loop ends only because reading the port costs virtual time. If in() left the
        // clock alone, the bit would never change and the test would hang.
        while (((m().in(0x60) & 0x20) != 0) != high) {
        }
        return m().clock.now();
    };
    // Waiting for the low state first makes the next wait end on a true rising edge, whatever part
    // of the frame the machine starts in. From one rise to the next is a whole frame; from rise to
    // fall is the blanking.
    wait_for(false);
    const Nanos rise1 = wait_for(true);
    const Nanos fall = wait_for(false);
    const Nanos rise2 = wait_for(true);
    const double frame_ms = static_cast<double>(rise2 - rise1) / 1e6;
    const double blank_ms = static_cast<double>(fall - rise1) / 1e6;
    // 56.42 Hz is a frame of about 17.72 ms, and 0.05 Hz of that is about 0.016 ms. The edges are
    // found by polling, so the measured times are only as fine as one read of the port, and the
    // tolerances have to allow for that.
    EXPECT_NEAR(1000.0 / frame_ms, 56.42, 0.05);
    EXPECT_NEAR(blank_ms, 1.61, 0.01);
}

TEST(DisplayStatus, GraphicsBusyBitOnlyWhileTheControllerDraws) {
    testing_support::fresh_machine();
    EXPECT_EQ(m().in(0xA0) & 0x08, 0);
    // The busy state is given as the moment it ends, so it clears by time passing alone, with no
    // second call. Reads of the port cost time too, but far less than the 1 ms set here.
    m().display.set_busy_until(m().clock.now() + kMilli);
    EXPECT_EQ(m().in(0xA0) & 0x08, 0x08);
    m().clock.advance(2 * kMilli);
    EXPECT_EQ(m().in(0xA0) & 0x08, 0);
}

// The four segments reach planes 0 to 3 in the order listed. Port A6h picks the page the processor
// writes and reads, port A4h the page on show, and the two are independent: after the switch, the
// write of 77h lands on page 1 while page 0 keeps its 10h.
TEST(GraphicsMemory, SegmentsAddressPlanesOfTheDrawingPage) {
    testing_support::fresh_machine();
    const std::uint16_t segs[] = {0xA800, 0xB000, 0xB800, 0xE000};
    for (int i = 0; i < 4; ++i) m().write_memory(segs[i], 100, static_cast<std::uint8_t>(0x10 + i));
    m().out(0xA6, 1);
    m().write_memory(0xA800, 100, 0x77);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m().gvram.plane(0, i)[100], 0x10 + i);
    EXPECT_EQ(m().gvram.plane(1, 0)[100], 0x77);
    EXPECT_EQ(m().read_memory(0xA800, 100), 0x77);
    m().out(0xA4, 1);
    EXPECT_EQ(m().gvram.display_page(), 1);
    // Past the 32000 bytes of a plane nothing is stored, and another segment is no plane.
    m().write_memory(0xA800, 32000, 0xFF);
    m().write_memory(0xC000, 0, 0xFF);
    EXPECT_EQ(m().read_memory(0xA800, 32000), 0);
    EXPECT_EQ(m().read_memory(0xC000, 0), 0);
}

TEST(GraphicsMemory, ChargerReadModifyWriteSetsWrittenBitsOfEveryPlaneToItsTile) {
    testing_support::fresh_machine();
    for (int i = 0; i < 4; ++i) m().gvram.plane(0, i)[7] = 0xF0;
    // Mode C0h turns the charger on for read-modify-write. The four writes to port 7Eh that follow
    // fill the tiles of planes 0 to 3 in turn, so the number and order of those writes matter.
    m().out(0x7C, 0xC0);
    const std::uint8_t tiles[] = {0xFF, 0x00, 0xFF, 0x00};
    for (std::uint8_t t : tiles) m().out(0x7E, t);
    m().write_memory(0xA800, 7, 0x3C);  // one write through plane 0 reaches all four
    m().out(0x7C, 0x00);
    // The byte written is a mask: bits set in it come from the tile, the others stay. With old F0h
    // and mask 3Ch, F0h keeps C0h outside the mask; tile FFh adds 3Ch and gives FCh, tile 00h adds
    // nothing and gives C0h.
    EXPECT_EQ(m().gvram.plane(0, 0)[7], 0xFC);
    EXPECT_EQ(m().gvram.plane(0, 1)[7], 0xC0);
    EXPECT_EQ(m().gvram.plane(0, 2)[7], 0xFC);
    EXPECT_EQ(m().gvram.plane(0, 3)[7], 0xC0);
    m().write_memory(0xB000, 7, 0x0F);  // charger off: plain write again
    EXPECT_EQ(m().gvram.plane(0, 1)[7], 0x0F);
    EXPECT_EQ(m().gvram.plane(0, 0)[7], 0xFC);
}

// Which writes count as changes, and where they are stamped: row 1 of page
// 0 holds offsets 80-159.
TEST(GraphicsMemory, WritesThatChangeABytePageAndRowAdvanceTheGeneration) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;  // -1: nothing changes
        int row;
    };
    const auto write = [](std::uint16_t seg, std::uint32_t off, std::uint8_t v) {
        // The captures are copies because the returned function runs long after write() has
        // returned and its parameters are gone.
        return [=] { m().write_memory(seg, off, v); };
    };
    // The steps run in this order on one machine with no reset between them, and later ones build
    // on earlier ones. "The same byte again" needs the byte before it, and both charger steps draw
    // on page 1 because an earlier step selected it. Inserting or moving a step can change what
    // the following ones expect.
    const Step steps[] = {
        {"a new byte", write(0xA800, 85, 0x81), 0, 1},
        {"the same byte again", write(0xA800, 85, 0x81), -1, 0},
        {"another plane, same place", write(0xE000, 85, 0x81), 0, 1},
        {"past the plane's end", write(0xB000, 32000, 0xFF), -1, 0},
        {"the last row", write(0xB800, 31999, 0x01), 0, 399},
        {"the other drawing page",
         [] {
             m().out(0xA6, 1);
             m().write_memory(0xA800, 0, 0x01);
         },
         1, 0},
        {"showing the other page", [] { m().out(0xA4, 1); }, -1, 0},
        {"charger tile write over zeros",
         [] {
             // In mode 80h the tiles replace the whole byte and the value written is ignored. The
             // FFh below therefore stores zeros over zeros, which is no change.
             m().out(0x7C, 0x80);
             for (int i = 0; i < 4; ++i) m().out(0x7E, 0x00);
             m().write_memory(0xA800, 200, 0xFF);
         },
         -1, 0},
        {"charger read-modify-write that sets a bit",
         [] {
             m().out(0x7C, 0xC0);
             // Only plane 1 has a tile with bits set, so mask 10h changes one bit in one plane.
             // Offset 200 lies in row 200 / 80 = 2 of page 1.
             for (int t : {0x00, 0xFF, 0x00, 0x00}) m().out(0x7E, static_cast<std::uint8_t>(t));
             m().write_memory(0xA800, 200, 0x10);
         },
         1, 2},
    };
    testing_support::fresh_machine();
    const pc98::GraphicsMemory& g = m().gvram;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The stamps are copied before the step because g refers to the live memory and would show
        // the new values afterwards.
        const std::uint64_t before = g.generation();
        const std::array<std::uint64_t, 2> pages = {g.page_generation(0), g.page_generation(1)};
        s.act();
        if (s.page < 0) {
            EXPECT_EQ(g.generation(), before);
            continue;
        }
        // A changing step moves the generation on by exactly one, and the page written takes that
        // number as its stamp while the other page keeps its old one.
        EXPECT_EQ(g.generation(), before + 1);
        EXPECT_EQ(g.page_generation(s.page), g.generation());
        EXPECT_EQ(g.page_generation(1 - s.page), pages[static_cast<std::size_t>(1 - s.page)]);
        for (int y = 0; y < pc98::kScreenHeight; ++y) {
            // A stamp above the old generation means changed since then. The test demands it of
            // the written row and forbids it for the others, so stamping too much fails as surely
            // as stamping too little; the bands below are held to the same rule.
            EXPECT_EQ(g.row_generation(s.page, y) > before, y == s.row) << "row " << y;
        }
        for (int b = 0; b < pc98::kBands; ++b) {
            EXPECT_EQ(g.band_generation(s.page, b) > before, b == s.row / pc98::kRowsPerBand) << "band " << b;
        }
    }
    // A reset leaves the planes clear; a reader that saw the old contents must look again.
    const std::uint64_t seen = g.generation();
    m().reset();
    EXPECT_GT(g.row_generation(1, 2), seen);
    // Row 0 of page 0 was not written by any step, yet the reset must stamp it too: a reader
    // cannot tell from its own stamp which rows held something.
    EXPECT_GT(g.row_generation(0, 0), seen);
}

// A reset clears the planes only when something may have written them since
// the last clear; every way a byte gets there must make it clear them.
TEST(GraphicsMemory, ResetClearsWhateverReachedThePlanes) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"nothing", [] {}},
        {"a plain write to page 1",
         [] {
             m().out(0xA6, 1);
             m().write_memory(0xE000, 31999, 0x80);
         }},
        {"a charger write",
         [] {
             m().out(0x7C, 0x80);
             for (int i = 0; i < 4; ++i) m().out(0x7E, 0xFF);
             // With the charger in mode 80h the tiles decide what is stored, so writing 00h still
             // fills the byte with FFh in the four planes. A check that looked only at the value
             // written would miss this.
             m().write_memory(0xA800, 0, 0x00);
         }},
        {"through a writable view", [] { m().gvram.plane(1, 2)[4321] = 0x42; }},
    };
    testing_support::fresh_machine();
    // The check reads through a const reference to get the read-only view of a plane. The writable
    // view would count as a possible write and make the next reset clear the planes for the wrong
    // reason.
    const pc98::GraphicsMemory& g = m().gvram;
    for (const auto& [what, act] : ways) {
        SCOPED_TRACE(what);
        act();
        m().reset();
        for (int page = 0; page < 2; ++page) {
            for (int p = 0; p < 4; ++p) {
                const auto& plane = g.plane(page, p);
                EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), pc98::kPlaneBytes) << page << " " << p;
            }
        }
        // The reset also brings the drawing page back to 0, which the second way had moved to 1.
        // Without that, the next way would draw on a page it did not choose.
        EXPECT_EQ(g.drawing_page(), 0);
        EXPECT_EQ(m().read_memory(0xE000, 31999), 0);
    }
}

// A word or double word stored at once leaves the planes, the generation
// and every stamp as its bytes written one by one do.
TEST(GraphicsMemory, WordsAndDoubleWordsAreTheirBytesWrittenInTurn) {
    // One store as both memories receive it. The value is little-endian: its lowest byte goes to
    // offset, the next to offset + 1. Plane -1 stands for an address that belongs to no plane.
    struct Store {
        const char* what;
        std::uint8_t mode;  // the charger's port 7Ch
        int drawing_page;
        int plane;
        std::uint16_t offset;
        std::uint32_t value;
        int bytes;
    };
    // The stores build on one another, so "the same again" relies on the bytes an earlier entry
    // left. For edges, 31998 with four bytes stores two and drops two, and FFFEh with four bytes
    // drops two and stores the last two at offsets 0 and 1. A set low bit in the charger mode
    // leaves that plane out: 85h turns off planes 0 and 2.
    const Store stores[] = {
        {"a double word", 0x00, 0, 1, 80 * 7 + 78, 0x44332211, 4},  // across a row's end
        {"a double word inside a row", 0x00, 0, 1, 80 * 9 + 4, 0x44332211, 4},
        {"the same, two bytes changed", 0x00, 0, 1, 80 * 9 + 4, 0x44AA22BB, 4},
        {"a word at the row's end", 0x00, 0, 1, 80 * 9 + 78, 0x0102, 2},
        {"the same again", 0x00, 0, 1, 80 * 7 + 78, 0x44332211, 4},
        {"partly the same", 0x00, 0, 1, 80 * 7 + 78, 0x44FF2211, 4},
        {"a word on page 1", 0x00, 1, 3, 500, 0xA55A, 2},
        {"past the plane's end", 0x00, 0, 0, 31998, 0x01020304, 4},
        {"wrapping past FFFFh", 0x00, 0, 2, 0xFFFE, 0x0A0B0C0D, 4},
        {"no plane", 0x00, 0, -1, 10, 0xFFFFFFFF, 4},
        {"charger, read-modify-write", 0xC2, 0, 0, 1000, 0x0FF0F00F, 4},
        {"charger, tile write", 0x81, 1, 2, 31999, 0x12345678, 2},
        {"charger, tile write inside a row", 0x80, 0, 3, 4000, 0x12345678, 4},
        {"charger, read-modify-write across a row's end", 0xC8, 1, 1, 80 * 3 + 79, 0x00FF5A, 2},
        {"a word ending the plane", 0x00, 0, 3, 31998, 0xBEEF, 2},
        {"a double word ending the plane", 0x00, 1, 0, 31996, 0x01020304, 4},
        {"charger, every plane, a word as a clear writes it", 0xC0, 0, 0, 80 * 5 + 10, 0xFFFF, 2},
        {"the same again", 0xC0, 0, 0, 80 * 5 + 10, 0xFFFF, 2},
        {"charger, tile write of a word, planes 0 and 2 off", 0x85, 1, 3, 80 * 20 + 6, 0x1234, 2},
        {"charger, read-modify-write of a double word ending its row", 0xC4, 0, 2, 80 * 30 + 76, 0xF0F00FF0, 4},
        {"the same, one byte more", 0xC4, 0, 2, 80 * 30 + 76, 0xF0F0FFF0, 4},
    };
    const std::uint8_t tiles[] = {0xFF, 0x0F, 0xF0, 0x3C};
    // by_bytes is the reference, written only through the single-byte write(); at_once takes the
    // same stores through write_bytes(). They must start alike and get the same mode, tiles and
    // page before a store, or a difference would say nothing about the store.
    auto by_bytes = std::make_unique<pc98::GraphicsMemory>();
    auto at_once = std::make_unique<pc98::GraphicsMemory>();
    for (pc98::GraphicsMemory* g : {by_bytes.get(), at_once.get()}) {
        g->reset();
        for (std::uint8_t t : tiles) g->write_charger_tile(t);
    }
    for (const Store& s : stores) {
        SCOPED_TRACE(s.what);
        for (pc98::GraphicsMemory* g : {by_bytes.get(), at_once.get()}) {
            g->write_charger_mode(s.mode);
            for (std::uint8_t t : tiles) g->write_charger_tile(t);
            g->select_drawing_page(static_cast<std::uint8_t>(s.drawing_page));
        }
        // The cast to 16 bits makes the offset wrap as an address in a segment does: FFFEh + 2
        // becomes 0. The shift takes the low byte first, so 44332211h stores 11h, 22h, 33h, 44h.
        for (int i = 0; i < s.bytes; ++i) {
            by_bytes->write(s.plane, static_cast<std::uint16_t>(s.offset + i),
                            static_cast<std::uint8_t>(s.value >> (8 * i)));
        }
        at_once->write_bytes(s.plane, s.offset, s.value, s.bytes);
        const pc98::GraphicsMemory& a = *by_bytes;
        const pc98::GraphicsMemory& b = *at_once;
        // ASSERT and not EXPECT: the memories carry over to the next store, so after a first
        // difference the later comparisons would only report it again.
        ASSERT_EQ(a.generation(), b.generation());
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(a.page_generation(page), b.page_generation(page));
            for (int y = 0; y < pc98::kScreenHeight; ++y)
                ASSERT_EQ(a.row_generation(page, y), b.row_generation(page, y));
            for (int band = 0; band < pc98::kBands; ++band) {
                // The band's stamp is worked out afresh as the latest of its rows' stamps.
                // Comparing the two memories alone would miss a mistake that both make in the same
                // way.
                std::uint64_t latest = 0;
                for (int y = band * pc98::kRowsPerBand; y < (band + 1) * pc98::kRowsPerBand; ++y)
                    latest = std::max(latest, a.row_generation(page, y));
                ASSERT_EQ(a.band_generation(page, band), latest);
                ASSERT_EQ(b.band_generation(page, band), latest);
            }
            for (int p = 0; p < 4; ++p) ASSERT_TRUE(a.plane(page, p) == b.plane(page, p)) << page << " " << p;
        }
    }
    // Two memories that ignored their stores would agree on everything, so this makes sure there
    // was something to compare.
    EXPECT_GT(by_bytes->generation(), 8u);  // the stores changed something
}

// The words a clear writes through the charger are held back and written
// later: whatever comes after them (a read, another store, a change of the
// charger or of the drawing page, a reset) finds the planes, the generation
// and every stamp as their bytes written one by one leave them.
TEST(GraphicsMemory, HeldBackClearWordsAreTheirBytesWrittenInTurn) {
    // One step of a case. Which fields count depends on the kind: mode, tile and page use only
    // value, reset uses none, and bytes matters only to store.
    struct Op {
        enum Kind { mode, tile, page, store, byte, read, reset } kind;
        std::uint32_t value = 0;
        std::uint16_t offset = 0;
        int bytes = 0;
        int plane = 0;
    };
    using Ops = std::vector<Op>;
    // `words` stores of `bytes` each from `from` on, as a clear makes them.
    const auto clear = [](std::uint16_t from, int words, int bytes, std::uint32_t value = 0xFFFFFFFF) {
        // The stores follow on without a gap, since each starts where the one before ended. For
        // words the value is cut to 16 bits, so the default becomes FFFFh.
        Ops ops;
        for (int w = 0; w < words; ++w)
            ops.push_back({Op::store, bytes == 2 ? value & 0xFFFF : value, static_cast<std::uint16_t>(from + w * bytes),
                           bytes, 0});
        return ops;
    };
    // The first list is taken by value and extended as a copy, so every_plane and tiles stay as
    // they are for the next case.
    const auto then = [](Ops a, const Ops& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Ops tiles = {{Op::tile, 0xFF}, {Op::tile, 0x0F}, {Op::tile, 0xF0}, {Op::tile, 0x3C}};
    const Ops every_plane = then({{Op::mode, 0xC0}}, tiles);
    // The offsets are chosen to meet edges. The first run covers 311 to 328, so its reads at 319
    // and 320 fall on both sides of the end of row 3. The 44 double words from 800 are 176 bytes:
    // rows 10 and 11 and 16 bytes of row 12. The run at 1000 ends at 1007, and after the words at
    // 2000 it goes on at 1008. The run from 31990 ends at 31999, the last byte of a plane.
    const struct {
        const char* what;
        Ops ops;
    } cases[] = {
        {"words across rows, read inside the run",
         then(then(every_plane, clear(80 * 3 + 71, 9, 2)),
              {{Op::read, 0, 80 * 3 + 79, 0, 2}, {Op::read, 0, 80 * 4, 0, 3}})},
        {"double words over two whole rows and part of a third, then the charger off",
         then(then(every_plane, clear(80 * 10, 44, 4)), {{Op::mode, 0x00}, {Op::store, 0x1234, 80 * 10 + 6, 2, 1}})},
        {"a byte through the charger inside the run",
         then(then(every_plane, clear(400, 10, 2)), {{Op::byte, 0x81, 405, 1, 2}})},
        {"a word that does not follow the run, then the run again",
         then(then(every_plane, clear(1000, 4, 2)), then(clear(2000, 3, 2), clear(1008, 2, 2)))},
        {"a read-modify-write of some bits inside the run",
         then(then(every_plane, clear(3000, 8, 4)), {{Op::store, 0x00F0F00F, 3004, 4, 3}})},
        {"the tiles changed, a second run over the first",
         then(then(then(every_plane, clear(5000, 12, 2)), tiles),
              then({{Op::tile, 0}, {Op::tile, 0xAA}, {Op::tile, 0}, {Op::tile, 0x55}}, clear(5000, 12, 2)))},
        {"the drawing page switched between runs",
         then(then(then(every_plane, clear(6000, 5, 2)), {{Op::page, 1}}), clear(6010, 5, 2))},
        {"tile writes with planes 0 and 2 disabled, any value",
         then(then({{Op::mode, 0x85}}, tiles), clear(7000, 6, 4, 0x12345678))},
        {"the same bytes written twice", then(then(every_plane, clear(8000, 20, 2)), clear(8000, 20, 2))},
        {"a run that ends the plane, then a store past it",
         then(then(every_plane, clear(31990, 5, 2)), {{Op::store, 0xFFFF, 32000, 2, 0}})},
        {"a run, then a reset", then(then(every_plane, clear(0, 100, 2)), {{Op::reset}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case gets a new pair of memories, so unlike the stores of the test before, the cases
        // do not depend on their order.
        auto by_bytes = std::make_unique<pc98::GraphicsMemory>();
        auto at_once = std::make_unique<pc98::GraphicsMemory>();
        for (pc98::GraphicsMemory* g : {by_bytes.get(), at_once.get()}) g->reset();
        for (const Op& op : c.ops) {
            const auto v8 = static_cast<std::uint8_t>(op.value);
            for (pc98::GraphicsMemory* g : {by_bytes.get(), at_once.get()}) {
                switch (op.kind) {
                    case Op::mode: g->write_charger_mode(v8); break;
                    case Op::tile: g->write_charger_tile(v8); break;
                    case Op::page: g->select_drawing_page(v8); break;
                    case Op::byte: g->write(op.plane, op.offset, v8); break;
                    case Op::reset: g->reset(); break;
                    // Reads and stores are left to the code below, because there the two memories
                    // are not treated alike.
                    case Op::read:
                    case Op::store: break;
                }
            }
            if (op.kind == Op::store) {
                for (int i = 0; i < op.bytes; ++i)
                    by_bytes->write(op.plane, static_cast<std::uint16_t>(op.offset + i),
                                    static_cast<std::uint8_t>(op.value >> (8 * i)));
                at_once->write_bytes(op.plane, op.offset, op.value, op.bytes);
            }
            if (op.kind == Op::read) {
                // The read comes while words may still be held back, so at_once must answer with
                // what they will store. The check against 0 guards the case itself: an offset
                // outside the run would read 0 from both and prove nothing.
                const std::uint8_t want = by_bytes->read(op.plane, op.offset);
                EXPECT_EQ(at_once->read(op.plane, op.offset), want) << op.offset;
                EXPECT_NE(want, 0) << "the read looks inside the run";
            }
        }
        // No operation comes between the last one of the case and this comparison, so looking at a
        // plane through a const reference must already show words that are still held back.
        const pc98::GraphicsMemory& a = *by_bytes;
        const pc98::GraphicsMemory& b = *at_once;
        for (int page = 0; page < 2; ++page) {
            for (int p = 0; p < 4; ++p) ASSERT_TRUE(a.plane(page, p) == b.plane(page, p)) << page << " " << p;
            ASSERT_EQ(a.page_generation(page), b.page_generation(page));
            for (int y = 0; y < pc98::kScreenHeight; ++y)
                ASSERT_EQ(a.row_generation(page, y), b.row_generation(page, y)) << page << " " << y;
            for (int band = 0; band < pc98::kBands; ++band)
                ASSERT_EQ(a.band_generation(page, band), b.band_generation(page, band)) << page << " " << band;
        }
        ASSERT_EQ(a.generation(), b.generation());
    }
}

TEST(Palette, WritesThatChangeAnEntryAdvanceTheGeneration) {
    testing_support::fresh_machine();
    testing_support::choose_16_colours();
    const pc98::Palette& p = m().palette;
    // Taken after the switch to 16 colours, because the switch is a change of its own and would
    // upset the counts below.
    const std::uint64_t start = p.generation();
    m().out(0xA8, 11);
    m().out(0xAA, 0);  // already 0
    EXPECT_EQ(p.generation(), start);
    m().out(0xAC, 0x17);  // only the low four bits count
    EXPECT_EQ(p.generation(), start + 1);
    EXPECT_EQ(p.entry_generation(11), start + 1);
    // Entries 10 and 12 still share a stamp, so the write to entry 11 touched neither neighbour.
    EXPECT_EQ(p.entry_generation(10), p.entry_generation(12));
    // 17h was kept as 7, so 7 is the same value again. Comparing before cutting to four bits would
    // have counted one of these writes wrongly.
    m().out(0xAC, 7);
    EXPECT_EQ(p.generation(), start + 1);
    m().out(0xA8, 3);
    m().out(0xAE, 15);
    EXPECT_EQ(p.entry_generation(3), start + 2);
    EXPECT_EQ(p.entry_generation(11), start + 1);
    m().reset();
    EXPECT_GT(p.entry_generation(11), start + 2);
}

TEST(Palette, IndexThenGreenRedBlueIn16ColourMode) {
    testing_support::fresh_machine();
    m().out(0x6A, 1);
    m().out(0xA8, 11);
    m().out(0xAA, 3);
    m().out(0xAC, 4);
    m().out(0xAE, 0x1F);  // only four bits are kept
    // The colour lists green, red, blue, in the order of ports AAh, ACh and AEh: 3, 4, and 1Fh cut
    // to 15.
    EXPECT_EQ(m().palette.entry(11), (pc98::Rgb4{3, 4, 15}));
    // A write to port 6Ch leaves the mode as it was; only port 6Ah changes it.
    m().out(0x6C, 0);
    EXPECT_EQ(m().palette.mode(), 1);
    EXPECT_TRUE(m().palette.analog());
}

// The machine starts in 8-colour mode, where the same ports are the digital
// registers; only flip-flop 0 of port 6Ah switches between the two.
TEST(Palette, In8ColourModeThePortsAreTheDigitalRegisters) {
    testing_support::fresh_machine();
    EXPECT_FALSE(m().palette.analog());
    const std::uint64_t start = m().palette.generation();
    m().out(0xA8, 0x37);
    m().out(0xAA, 0x26);
    m().out(0xAC, 0x15);
    m().out(0xAE, 0x04);
    // In this mode A8h is a register and not the index, so the index stays 0 and no colour entry
    // takes a value from the four writes.
    for (int e = 0; e < 16; ++e) EXPECT_EQ(m().palette.entry(e), pc98::Rgb4{}) << "entry " << e;
    EXPECT_EQ(m().palette.index(), 0);
    const std::uint8_t want[] = {0x37, 0x26, 0x15, 0x04};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m().palette.digital(r), want[r]);
    EXPECT_EQ(m().palette.generation(), start + 4) << "what the 8-colour screen shows changed";

    // Bit 0 is the new state and the bits above it choose the flip-flop: 03h sets flip-flop 1, 01h
    // sets flip-flop 0 and 00h clears it. The generation ends at start + 5, four register writes
    // and one switch, so 03h counted for nothing.
    m().out(0x6A, 0x03);  // another flip-flop, set
    EXPECT_FALSE(m().palette.analog());
    m().out(0x6A, 0x01);
    EXPECT_TRUE(m().palette.analog());
    EXPECT_EQ(m().palette.generation(), start + 5);
    m().out(0xA8, 2);
    m().out(0xAC, 9);
    EXPECT_EQ(m().palette.entry(2).red, 9);
    EXPECT_EQ(m().palette.digital(0), 0x37) << "the digital registers keep their values";
    m().out(0x6A, 0x00);
    EXPECT_FALSE(m().palette.analog());
}

TEST(Beeper, DivisorLowThenHighGateThroughPortCBit3) {
    testing_support::fresh_machine();
    m().out(0x3FDB, 0xD1);
    EXPECT_TRUE(m().beeper.changes().empty());  // half a divisor changes nothing
    m().out(0x3FDB, 0x15);
    // Bits 1 to 3 of this byte number the port C bit and bit 0 is its new value. 06h clears bit 3
    // and opens the gate, 07h sets it and shuts the gate, so the beeper sounds while the bit is 0.
    m().out(0x37, 0x06);
    m().clock.advance(10 * kMilli);
    m().out(0x37, 0x07);
    const auto& c = m().beeper.changes();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].divisor, 0x15D1);
    EXPECT_FALSE(c[0].sounding);
    EXPECT_TRUE(c[1].sounding);
    EXPECT_FALSE(c[2].sounding);
    // One port access lies between the two changes besides the 10 ms, because a write to a port
    // takes virtual time.
    EXPECT_EQ(c[2].at - c[1].at, 10 * kMilli + pc98::kPortCost);
    // 15D1h is 5585, and 2457600 / 5585 is about 440 Hz.
    EXPECT_NEAR(m().beeper.frequency(), 2457600.0 / 0x15D1, 1e-6);
}

TEST(Beeper, Port42Bit5TellsTheCounterClock) {
    testing_support::fresh_machine();
    EXPECT_EQ(m().in(0x42) & 0x20, 0);
    EXPECT_DOUBLE_EQ(m().beeper.counter_clock(), 2457600.0);
    // The clock is part of the configuration a machine is made with, so the other rate needs a
    // fresh machine and not a port write.
    pc98::MachineConfig eight_mhz;
    eight_mhz.eight_mhz_clock = true;
    testing_support::fresh_machine(eight_mhz);
    EXPECT_EQ(m().in(0x42) & 0x20, 0x20);
    EXPECT_DOUBLE_EQ(m().beeper.counter_clock(), 1996800.0);
}

// A key code gives its group in the bits above the lowest three and its place in the group in
// those three: 47h is group 8, bit 7, and 43h group 8, bit 3. Both held give 80h + 08h = 88h.
TEST(Keyboard, KeySenseReportsHeldKeysOfAGroup) {
    testing_support::fresh_machine();
    m().key_down(pc98::key::kp5);  // 47h: group 8, bit 7
    m().key_down(pc98::key::kp8);  // 43h: group 8, bit 3
    pc98::Regs r;
    r.set_ah(0x04);
    r.set_al(8);
    m().int18(r);
    EXPECT_EQ(r.ah(), 0x88);
    m().key_up(pc98::key::kp5);
    // The answer came back in AH, over the function number, so AH has to be loaded again before
    // the next call.
    r.set_ah(0x04);
    r.set_al(8);
    m().int18(r);
    EXPECT_EQ(r.ah(), 0x08);
}

TEST(Keyboard, PressesFeedTheTypeAheadBufferOfSixteen) {
    testing_support::fresh_machine();
    // Twenty presses with no release between them: the first sixteen fill the buffer and the last
    // four are dropped.
    for (int i = 0; i < 20; ++i) m().key_down(pc98::key::kp1);
    EXPECT_EQ(m().keyboard.buffered(), pc98::kTypeAheadCapacity);
    pc98::Regs r;
    r.set_ah(0x07);
    m().int21(r);
    EXPECT_EQ(r.al(), '1');
    // AH = 0Ch empties the buffer, and AL = 0 asks for no input call after it. Function 0Bh then
    // reports AL = 0, no character waiting.
    r.ax = 0x0C00;
    m().int21(r);
    EXPECT_EQ(m().keyboard.buffered(), 0u);
    r.set_ah(0x0B);
    m().int21(r);
    EXPECT_EQ(r.al(), 0x00);
}

TEST(Dos, CharacterInputWaitsForAKeyAsTimePasses) {
    testing_support::fresh_machine();
    // The buffer is empty when the call is made, so the call itself must let time pass until this
    // key arrives. If it waited without moving the clock, the key would never come.
    m().schedule_key(250 * kMilli, pc98::key::return_, true);
    pc98::Regs r;
    r.set_ah(0x07);
    m().int21(r);
    EXPECT_EQ(r.al(), 0x0D);
    EXPECT_GE(m().clock.now(), 250 * kMilli);
    EXPECT_LT(m().clock.now(), 252 * kMilli);
}

TEST(Dos, DirectConsoleOutputKeepsEveryByte) {
    testing_support::fresh_machine();
    for (int b : {0x1B, 0x82, 0xA0, 0x0A, 0x0D}) {
        pc98::Regs r;
        r.set_ah(0x06);
        // Function 06h prints the byte in DL, except FFh, which asks for input instead; none of
        // the bytes here is FFh.
        r.dx = static_cast<std::uint16_t>(b);
        m().int21(r);
    }
    EXPECT_EQ(m().console.output(), std::string("\x1B\x82\xA0\n\r"));
}

TEST(Vectors, GetAndSetThroughDos) {
    testing_support::fresh_machine();
    pc98::Regs r;
    // Function 25h sets vector 05h from DS:DX, and 35h returns it in ES:BX. The registers are
    // cleared in between, so what is compared can only come from the second call.
    r.ax = 0x2505;
    r.dx = 0x1234;
    r.ds = 0x5678;
    m().int21(r);
    r = {};
    r.ax = 0x3505;
    m().int21(r);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.es, 0x5678);
}

// What COPY, STOP and Ctrl-C do while the system's own handlers hold the vectors.
TEST(Vectors, DefaultHandlersActAsTheSystemDoes) {
    testing_support::fresh_machine();
    m().key_down(pc98::key::copy);
    EXPECT_EQ(m().hardcopies, 1);

    m().key_down(pc98::key::stop);  // STOP is a break, which DOS acts on at its next check
    pc98::Regs r;
    r.ax = 0x0C00;
    // Caught by hand and not with EXPECT_THROW, because the exit status inside the exception is
    // checked too.
    try {
        m().int21(r);
        FAIL() << "STOP did not end the program";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, pc98::kBreakExitStatus);
    }

    testing_support::fresh_machine();
    m().key_down(pc98::key::ctrl);
    m().key_down(pc98::key::kp1);  // no break: not a C
    r.ax = 0x0C00;
    EXPECT_NO_THROW(m().int21(r));
    // Ctrl has been down since before kp1, so this C completes Ctrl-C. The break stays pending
    // through function 06h, and function 0Bh, the next call that looks for one, ends the program.
    m().key_down(pc98::key_code_for_name("c").value());
    r.set_ah(0x06);  // direct console I/O does not look for a break
    r.dx = 0xFF;
    EXPECT_NO_THROW(m().int21(r));
    r.ax = 0x0B00;
    EXPECT_THROW(m().int21(r), pc98::ProgramExit);
}

// Asks the BIOS for one call of `tick` in `tens` of 10 ms.
void arm_timer(pc98::Routine tick, std::uint16_t tens) {
    // The BIOS takes the handler as a far address in ES:BX, so the C++ function first needs an
    // address in the machine's vectors. CX holds the count of 10 ms steps.
    const pc98::FarPtr handler = m().vectors.address_of(tick);
    pc98::Regs r;
    r.set_ah(0x02);
    r.cx = tens;
    r.bx = handler.offset;
    r.es = handler.segment;
    m().int1c(r);
}

// The moment record_tick() was last called. The test sets it to 0 beforehand, so 0 means no call
// yet.
pc98::Nanos fired_at;
void record_tick() { fired_at = pc98::machine().clock.now(); }

TEST(IntervalTimer, OneShotInUnitsOfTenMilliseconds) {
    testing_support::fresh_machine();
    fired_at = 0;
    arm_timer(record_tick, 3);
    // Read after the BIOS call, whose cost is not part of the wait: the 30 ms count from here. The
    // advances of 29 and 2 ms put the due moment between them, and the handler must see exactly
    // that moment, not the 31 ms where the second advance ends.
    const Nanos armed = m().clock.now();
    EXPECT_TRUE(m().timer_armed());
    m().clock.advance(29 * kMilli);
    EXPECT_EQ(fired_at, 0u);
    m().clock.advance(2 * kMilli);
    EXPECT_EQ(fired_at, armed + 30 * kMilli);
    EXPECT_FALSE(m().timer_armed());
    fired_at = 0;
    m().clock.advance(100 * kMilli);
    EXPECT_EQ(fired_at, 0u);  // once only
}

std::vector<std::string> tie_trace;
void trace_tick() {
    // Records whether the key already reads as held when the timer's routine runs, which shows
    // more than the order of the entries does.
    tie_trace.push_back(pc98::machine().keyboard.held(pc98::key::kp5) ? "timer, kp5 held" : "timer, kp5 up");
}

// A key due at the very moment of the timer's call is seen by it, whether the
// key was scheduled long before (a replay) or just before its moment (a key
// pressed live, after the timer was armed).
TEST(IntervalTimer, AKeyAtTheMomentOfItsCallComesFirstHoweverLateItWasScheduled) {
    for (const bool key_late : {false, true}) {
        SCOPED_TRACE(key_late ? "key scheduled after the timer" : "key scheduled before the timer");
        testing_support::fresh_machine();
        tie_trace.clear();
        // The request is made once the BIOS call's own cost has passed.
        constexpr Nanos due = pc98::kBiosCallCost + 3 * pc98::kTimerStep;
        // Schedules the key and, at the same moment, a host_input event that leaves a mark in the
        // trace. The mark shows when host input ran in relation to the timer.
        auto press = [] {
            m().schedule_key(due, pc98::key::kp5, true);
            m().clock.schedule(due, pc98::EventKind::host_input, [] { tie_trace.push_back("kp5"); });
        };
        if (!key_late) press();
        arm_timer(trace_tick, 3);
        // The test means something only if key and timer fall on the very same nanosecond, so a
        // timer due at another moment stops it here.
        ASSERT_EQ(m().timer_due(), due);
        if (key_late) {
            // Stops one nanosecond before the shared moment, the latest the key can be scheduled
            // and still be due in the future. Running tied events in the order they were scheduled
            // would now put the timer first.
            m().clock.advance(due - m().clock.now() - 1);
            press();
        }
        m().clock.advance(due + kMilli - m().clock.now());
        EXPECT_EQ(tie_trace, (std::vector<std::string>{"kp5", "timer, kp5 held"}));
    }
}

TEST(Files, ReadThroughDosHandles) {
    auto files = testing_support::fresh_machine();
    files->put("round.dat", std::string("abc"));
    // A missing file and an empty name both give -1, so 0 and above are valid handles. Neither
    // failed open may leave a file open, which the count at the end would show.
    EXPECT_EQ(m().dos_open("missing.dat"), -1);
    EXPECT_EQ(m().dos_open(""), -1);
    const int h = m().dos_open("round.dat");
    ASSERT_GE(h, 0);
    std::uint8_t buf[8];
    // The read asks for 8 bytes and returns the 3 there are; at the end of the file it returns 0,
    // which is not an error.
    EXPECT_EQ(m().dos_read(h, buf, sizeof buf), 3u);
    EXPECT_EQ(m().dos_read(h, buf, sizeof buf), 0u);
    m().dos_close(h);
    EXPECT_EQ(files->open_count(), 0);
}

}  // namespace
