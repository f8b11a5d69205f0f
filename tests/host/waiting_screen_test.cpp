// The waiting room of a shared match as the window draws it and names it
// in its title: the code, the lines that join it, each seat's player and
// round trip, the watchers, and what the person here may do.
#include "host/run/waiting_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/media/host_font.h"
#include "host/media/shown_page.h"

namespace {

using host::RoomView;
using Seat = host::RoomView::Seat;

// A file that cannot be opened gives the font no bytes and raises nothing here, so the caller has
// to check usable() before trusting any search made with the font.
host::media::HostFont built_font() {
    std::ifstream in(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
    host::media::HostFont font;
    font.set(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return font;
}

// Whether `text` stands somewhere on the page in the font's glyphs, in one
// colour, every cell's ink and blank as the glyph has it.
bool shows_text(const host::media::ShownPage& page, const host::media::HostFont& font, const std::string& text) {
    // The search works on colour indices, not RGB, so the palette has no say in whether a text is
    // found.
    const host::media::IndexedImage img = page.indexed();
    const int w = font.width(), h = font.height();
    const int width = w * static_cast<int>(text.size());
    auto at = [&](int x, int y) { return img.pixels[static_cast<std::size_t>(y * 640 + x)]; };
    // Tries every pixel position, not only whole character cells, so the layout may move without
    // breaking the tests. A text wider than 640 pixels gets no position and is not found; an empty
    // one matches at once.
    for (int y = 0; y + h <= 400; ++y) {
        for (int x = 0; x + width <= 640; ++x) {
            // The first inked pixel met sets the colour and the rest must match it. Colour 0 never
            // counts as ink, otherwise a blank area would pass for any text.
            int ink = -1;
            bool same = true;
            // `same` stands in all three loop conditions, so a position is given up at its first
            // wrong pixel; without that the search over the whole page would be very slow.
            for (int i = 0; same && i < static_cast<int>(text.size()); ++i) {
                for (int gy = 0; same && gy < h; ++gy) {
                    for (int gx = 0; same && gx < w; ++gx) {
                        const int c = at(x + i * w + gx, y + gy);
                        if (font.ink(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]), gx, gy)) {
                            if (ink < 0) ink = c;
                            same = c == ink && c != 0;
                        } else {
                            same = c == 0;
                        }
                    }
                }
            }
            if (same) return true;
        }
    }
    return false;
}

// Seats hold a state and the peer sitting there. Peers 1 and 2 have seats and peer 4 has none, so
// it is the watcher, and its missing round trip is what the title writes as "?". The fourth seat
// is absent, so "Player 4" must not be drawn.
RoomView room_of_three() {
    RoomView r;
    r.code = "K7QX2M";
    r.address = "127.0.0.1:7300";
    r.me = 1;
    r.seats = {Seat{Seat::taken, 1}, Seat{Seat::taken, 2}, Seat{Seat::open, 0}, Seat{Seat::absent, 0}};
    r.peers = {{1, 0}, {2, 12}, {4, std::nullopt}};
    return r;
}

TEST(WaitingScreen, ShowsTheRoomItsJoinLinesItsSeatsAndWhatThePersonMayDo) {
    const host::media::HostFont font = built_font();
    ASSERT_TRUE(font.usable());
    // The same room seen by peer 2: peer 1 turns from "you" into "the host", and the offer to
    // start gives way to waiting.
    RoomView joiner = room_of_three();
    joiner.me = 2;
    RoomView full = room_of_three();
    // With the one open seat given to the computer, the word "open" must vanish everywhere, also
    // from the end of the Enter line, since the search would find it inside a longer sentence.
    full.seats[2] = {Seat::computer, 0};
    const struct {
        const char* what;
        RoomView room;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    } cases[] = {
        {"the host's",
         room_of_three(),
         {"Room K7QX2M", "gloobix --join=127.0.0.1:7300/K7QX2M", "index.html?join=127.0.0.1:7300/K7QX2M", "Player 3",
          "open", "you", "peer 2", "12 ms", "Watching", "peer 4",
          "Enter starts now: the computer plays the open seats"},
         {"Player 4", "The match begins"}},
        {"a joining peer's",
         joiner,
         {"gloobix --join=127.0.0.1:7300/K7QX2M", "the host", "you", "The match begins when the host starts it"},
         {"Enter starts"}},
        {"no seat open", full, {"computer", "Enter starts now"}, {"open", "the computer plays"}},
    };
    for (const auto& c : cases) {
        // A new page for each case, so that no text of an earlier room is left to be found.
        host::media::ShownPage page;
        host::draw_waiting_screen(c.room, page, font);
        for (const std::string& s : c.shown) EXPECT_TRUE(shows_text(page, font, s)) << c.what << ": " << s;
        for (const std::string& s : c.not_shown) EXPECT_FALSE(shows_text(page, font, s)) << c.what << ": " << s;
    }
}

TEST(WaitingScreen, TheTitleNamesThePeersAndTheirRoundTrips) {
    RoomView r = room_of_three();
    EXPECT_EQ(host::room_words(r), "room K7QX2M: you 0 ms, peer 2 12 ms, peer 4 watching ?");
    r.me = 2;
    // Peer 1 now holds no seat, just like peer 4, yet only peer 4 may be called watching.
    r.seats[0] = {Seat::computer, 0};
    EXPECT_EQ(host::room_words(r), "room K7QX2M: the host 0 ms, you 12 ms, peer 4 watching ?")
        << "the host plays its computer's seats; it never watches";
    // The page shows the same words after its room's code and seats.
    EXPECT_EQ(host::room_peers_words(r), "the host 0 ms, you 12 ms, peer 4 watching ?");
    // Without peers the colon stays and no space follows it.
    r.peers.clear();
    EXPECT_EQ(host::room_words(r), "room K7QX2M:");
}

}  // namespace
