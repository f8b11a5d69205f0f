// --gif: the machine's frames as an animated GIF, read back with giflib.
#include "host/media/gif_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <gif_lib.h>
#include <string>
#include <vector>

#include "host/media/png.h"
#include "host/media/shown_page.h"
#include "machine/display_status.h"
#include "machine/machine.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/host_process.h"

namespace {

using host::media::GifWriter;
using host::media::IndexedImage;
using host::media::ShownPage;
using Rgb = std::array<std::uint8_t, 3>;

constexpr pc98::Nanos kFrame = pc98::kFrameTime;
constexpr pc98::Nanos kCs = 10 * pc98::kMilli;

std::string temp_file(const char* name) { return ::testing::TempDir() + "gloobix_" + name; }

// One picture of the file as a viewer shows it once the picture is drawn.
struct Seen {
    int left, top, width, height;
    int delay_cs;
    std::array<Rgb, 16> palette;
    const std::vector<std::uint8_t>& index;  // the whole canvas, colour numbers
    const std::vector<Rgb>& rgb;             // the whole canvas, lit
};

// Decodes the file picture by picture onto a canvas; an empty string or why not.
std::string decode_gif(const std::string& path, const std::function<void(const Seen&)>& visit) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) return "cannot open";
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &err);
        return "cannot decode";
    }
    std::string why;
    if (gif->SWidth != 640 || gif->SHeight != 400) why = "wrong size";
    std::vector<std::uint8_t> index(640 * 400, 0);
    std::vector<Rgb> rgb(640 * 400, Rgb{});
    for (int i = 0; why.empty() && i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        GraphicsControlBlock gcb{};
        if (!d.ColorMap || d.ColorMap->ColorCount != 16) why = "a picture without its own 16 colours";
        if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) why = "a picture without a delay";
        if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > 640 || d.Top + d.Height > 400) why = "outside the screen";
        if (!why.empty()) break;
        std::array<Rgb, 16> palette{};
        for (int c = 0; c < 16; ++c) {
            const GifColorType& g = d.ColorMap->Colors[c];
            palette[static_cast<std::size_t>(c)] = {g.Red, g.Green, g.Blue};
        }
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const std::uint8_t p = im.RasterBits[y * d.Width + x];
                const auto at = static_cast<std::size_t>((d.Top + y) * 640 + d.Left + x);
                index[at] = p;
                rgb[at] = palette[p & 15];
            }
        }
        visit(Seen{d.Left, d.Top, d.Width, d.Height, gcb.DelayTime, palette, index, rgb});
    }
    DGifCloseFile(gif, &err);
    return why;
}

// The lit colours of a page as the monitor shows them.
std::vector<Rgb> lit(const ShownPage& page) {
    const IndexedImage img = page.indexed();
    std::vector<Rgb> out;
    out.reserve(img.pixels.size());
    for (std::uint8_t p : img.pixels) out.push_back(page.graphics_shown() ? img.rgb[p] : Rgb{});
    return out;
}

void set_entry(pc98::Machine& m, int index, std::uint8_t g, std::uint8_t r, std::uint8_t b) {
    m.palette.write_index(static_cast<std::uint8_t>(index));
    m.palette.write_green(g, m.clock.now());
    m.palette.write_red(r, m.clock.now());
    m.palette.write_blue(b, m.clock.now());
}

void set_pixel(pc98::Machine& m, int x, int y, int colour) {
    ShownPage page = ShownPage::capture(m);
    page.set_pixel(x, y, colour);
    for (int p = 0; p < pc98::kPlanes; ++p) {
        m.gvram.plane(m.gvram.display_page(), p) = page.planes()[static_cast<std::size_t>(p)];
    }
}

class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fresh_machine();
        pc98::machine().display.graphics_shown = true;
    }
};

// A few scenes, each lasting some frames; the writer must give one picture
// to each scene that looks new, lasting as the scene did.
TEST_F(GifWriterTest, OnePictureForEachChangeWithItsPaletteAndItsTime) {
    pc98::Machine& m = pc98::machine();
    const std::string path = temp_file("scenes.gif");
    GifWriter gif;
    ASSERT_EQ(gif.open(path), "");

    struct Expected {
        ShownPage page;
        pc98::Nanos start;
    };
    std::vector<Expected> expected;
    const struct Scene {
        const char* what;
        std::function<void(pc98::Machine&)> change;
        bool looks_new;
        int frames;
    } scenes[] = {
        {"first picture",
         [](pc98::Machine& mm) {
             set_entry(mm, 1, 15, 0, 10);
             set_entry(mm, 2, 3, 12, 0);
             set_pixel(mm, 100, 50, 1);
             set_pixel(mm, 101, 50, 2);
         },
         true, 3},
        {"a pixel", [](pc98::Machine& mm) { set_pixel(mm, 300, 200, 2); }, true, 2},
        {"a used colour", [](pc98::Machine& mm) { set_entry(mm, 2, 9, 9, 9); }, true, 1},
        {"an unused colour", [](pc98::Machine& mm) { set_entry(mm, 7, 15, 15, 15); }, false, 2},
        {"graphics off", [](pc98::Machine& mm) { mm.display.graphics_shown = false; }, true, 2},
        {"graphics on, one pixel moves",
         [](pc98::Machine& mm) {
             mm.display.graphics_shown = true;
             set_pixel(mm, 300, 200, 0);
             set_pixel(mm, 310, 205, 2);
         },
         true, 1},
        {"nothing", [](pc98::Machine&) {}, false, 4},
    };
    // Changes fall half a frame before a frame start; the first at time 0.
    for (const Scene& s : scenes) {
        s.change(m);
        const pc98::Nanos next_look = pc98::DisplayStatus::next_frame_start(m.clock.now());
        if (s.looks_new) expected.push_back({ShownPage::capture(m), next_look});
        if (&s == &scenes[0]) {
            gif.attach(m);
            m.clock.advance(kFrame / 2);
            m.clock.advance(static_cast<pc98::Nanos>(s.frames - 1) * kFrame);
        } else {
            m.clock.advance(static_cast<pc98::Nanos>(s.frames) * kFrame);
        }
    }
    m.clock.advance(7 * pc98::kMilli);  // the run ends between two frames
    const pc98::Nanos end = m.clock.now();
    ASSERT_EQ(gif.finish(m), "");

    auto round_cs = [](pc98::Nanos t) { return static_cast<int>((t + kCs / 2) / kCs); };
    std::size_t n = 0;
    int total = 0;
    const std::string err = decode_gif(path, [&](const Seen& seen) {
        ASSERT_LT(n, expected.size()) << "more pictures than scenes that look new";
        const Expected& e = expected[n];
        const pc98::Nanos until = n + 1 < expected.size() ? expected[n + 1].start : end;
        EXPECT_EQ(seen.delay_cs, round_cs(until) - round_cs(e.start)) << "picture " << n;
        const IndexedImage img = e.page.indexed();
        EXPECT_EQ(seen.index, img.pixels) << "picture " << n;
        EXPECT_EQ(seen.rgb, lit(e.page)) << "picture " << n;
        for (std::size_t c = 0; c < 16; ++c) {
            EXPECT_EQ(seen.palette[c], e.page.graphics_shown() ? img.rgb[c] : Rgb{})
                << "picture " << n << " colour " << c;
        }
        total += seen.delay_cs;
        ++n;
    });
    ASSERT_EQ(err, "");
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(total, round_cs(end));
    EXPECT_EQ(gif.centiseconds_written(), static_cast<std::uint64_t>(round_cs(end)));
}

// Only the rectangle round what changed is written: the moved pixel's
// picture covers the two pixels and what lies between them.
TEST_F(GifWriterTest, APictureCoversOnlyWhatChanged) {
    pc98::Machine& m = pc98::machine();
    const std::string path = temp_file("rect.gif");
    GifWriter gif;
    ASSERT_EQ(gif.open(path), "");
    set_entry(m, 3, 15, 15, 15);
    set_pixel(m, 20, 30, 3);
    gif.look(m);
    m.clock.advance(kFrame);
    set_pixel(m, 20, 30, 0);
    set_pixel(m, 25, 33, 3);
    gif.look(m);
    m.clock.advance(kFrame);
    ASSERT_EQ(gif.finish(m), "");
    std::vector<std::array<int, 4>> rects;
    ASSERT_EQ(decode_gif(path, [&](const Seen& s) { rects.push_back({s.left, s.top, s.width, s.height}); }), "");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (std::array<int, 4>{0, 0, 640, 400}));
    EXPECT_EQ(rects[1], (std::array<int, 4>{20, 30, 6, 4}));
}

// A picture that stands longer than a GIF delay can say (655.35 s) is held
// by more pictures, so the time still adds up.
TEST_F(GifWriterTest, ALongStillPictureIsHeldByMorePictures) {
    pc98::Machine& m = pc98::machine();
    const std::string path = temp_file("long.gif");
    GifWriter gif;
    ASSERT_EQ(gif.open(path), "");
    set_entry(m, 5, 15, 15, 0);
    set_pixel(m, 0, 0, 5);
    const IndexedImage want = ShownPage::capture(m).indexed();
    gif.look(m);
    m.clock.advance(1400 * 1000 * pc98::kMilli);  // 1400 s, no frame looked at
    ASSERT_EQ(gif.finish(m), "");
    std::vector<int> delays;
    ASSERT_EQ(decode_gif(path,
                         [&](const Seen& s) {
                             delays.push_back(s.delay_cs);
                             EXPECT_EQ(s.index, want.pixels);
                         }),
              "");
    EXPECT_EQ(delays, (std::vector<int>{65535, 65535, 8930}));
}

TEST_F(GifWriterTest, AFileThatCannotBeMadeIsSaid) {
    GifWriter gif;
    EXPECT_EQ(gif.open(temp_file("no/such/folder/x.gif")), "No such file or directory");
    EXPECT_NE(gif.finish(pc98::machine()), "");
}

// The program: a computer match written whole; at a frame start the GIF
// shows what a screenshot at that moment shows, and its delays add up to
// the virtual time of the run.
TEST(GifOption, AComputerMatchAsTheScreenShowedIt) {
    testing_support::GameDir dir;
    // 625 frames are 11077 ms exactly: a frame start on a whole millisecond.
    const auto r = testing_support::run_game_in(
        dir, {"--headless", "--cpu=all", "--seed=1", "--gif=match.gif", "--shot=11077:at.png", "--report-time"});
    ASSERT_EQ(r.status, 0) << dir.read("stderr.txt");
    const std::string err = dir.read("stderr.txt");
    const auto at = err.find("virtual time ");
    ASSERT_NE(at, std::string::npos) << err;
    const long long ms = std::stoll(err.substr(at + 13));

    IndexedImage shot;
    ASSERT_EQ(host::media::read_png(dir.path("at.png"), shot), "");
    long long cs = 0;
    int pictures = 0;
    bool compared = false;
    ASSERT_EQ(decode_gif(dir.path("match.gif"),
                         [&](const Seen& s) {
                             // The picture shown from cs to cs + delay; each starts at
                             // its time rounded to hundredths, 11077 ms at 1108.
                             if (!compared && cs <= 1108 && 1108 < cs + s.delay_cs) {
                                 EXPECT_EQ(s.index, shot.pixels);
                                 for (std::size_t c = 0; c < 16; ++c) EXPECT_EQ(s.palette[c], shot.rgb[c]) << c;
                                 compared = true;
                             }
                             cs += s.delay_cs;
                             ++pictures;
                         }),
              "");
    EXPECT_TRUE(compared);
    EXPECT_LE(std::llabs(cs * 10 - ms), 10) << cs << " cs against " << ms << " ms";
    // Many frames showed nothing new.
    EXPECT_LT(pictures, static_cast<int>(ms * pc98::kMilli / kFrame));
}

TEST(GifOption, ABadFileOrValueStopsTheRunAtItsStart) {
    const struct {
        const char* arg;
        const char* says;
    } cases[] = {
        {"--gif", "needs a value"},
        {"--gif=", "needs a file name"},
        {"--gif=no/such/dir/x.gif", "--gif=no/such/dir/x.gif: the folder no/such/dir does not exist"},
    };
    testing_support::GameDir dir;
    for (const auto& c : cases) {
        const auto r = testing_support::run_game_in(dir, {"--headless", "--until=100", c.arg});
        EXPECT_EQ(r.status, 2) << c.arg;
        EXPECT_EQ(r.out, "") << c.arg;
        const std::string err = dir.read("stderr.txt");
        EXPECT_NE(err.find(c.says), std::string::npos) << c.arg << ": " << err;
    }
}

}  // namespace
