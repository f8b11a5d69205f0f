/*
 * Checks how font images are loaded and how their glyphs reach the video planes. An image is two
 * header bytes, width and height in pixels, followed by 256 glyphs. The load cases read from an
 * in-memory file store and compare the whole buffer, prefilled with a marker, so a stray write
 * shows up. The drawing tests generate a font file, load and select it, and then compare plane
 * bytes or pixel colours with that file. The selected font is global state, so selecting must come
 * before drawing.
 */
#include "src/gfx/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "src/gfx/planes.h"
#include "tests/support/fresh_machine.h"

namespace {

using gloobix::FontImage;
using gloobix::kOpaque;
using gloobix::kTransparent;
using Bytes = std::vector<std::uint8_t>;

// Marks buffer bytes that a load has not written.
constexpr std::uint8_t kUntouched = 0xA5;

// A font file whose glyph bytes differ from glyph to glyph and row to row.
Bytes font_file(int width, int height) {
    Bytes f = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)};
    const int g = width * height / 8;
    for (int c = 0; c < 256; ++c) {
        // Both factors are odd, so within one byte no two codes agree at the same k and successive
        // bytes of a glyph differ. Glyph 1 starts 14, 51, 88.
        for (int k = 0; k < g; ++k) f.push_back(static_cast<std::uint8_t>(c * 13 + k * 37 + 1));
    }
    return f;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = testing_support::fresh_machine();
        image_ = std::make_unique<FontImage>();
        std::memset(image_->bytes, kUntouched, sizeof image_->bytes);
    }
    std::shared_ptr<pc98::MemoryFileStore> files_;
    // Owns the bytes that font_glyphs points into after select_font, so it has to outlive the
    // drawing calls.
    std::unique_ptr<FontImage> image_;
};

TEST_F(FontTest, LoadTakesWhatFitsTheBufferAndRefusesTheRest) {
    struct Case {
        const char* what;
        Bytes file;
        bool present;
        int result;
        Bytes expected_prefix;  // what the buffer starts with; the rest is untouched
    };
    Bytes short_file = {8, 8, 1, 2, 3};
    Bytes short_want = short_file;
    // A short file still yields a full 8 by 8 font of 2 + 256 * 8 = 2050 bytes; the marker must
    // survive from there on.
    short_want.resize(2 + 256 * 8, 0xFF);
    Bytes trailing = font_file(8, 8);
    const Bytes exact8 = trailing;
    trailing.insert(trailing.end(), 100, 0x77);

    // Size limits in numbers: 16x16 and 32x8 both need 32 bytes a glyph, 8194 with the header, and
    // are accepted. 16x17 needs 34 a glyph, 8706 in total, and is refused, as is F8h by 2, which
    // is 31 * 2 = 62 bytes a glyph. A width of 0 is accepted and leaves just the header in the
    // buffer.
    const Case cases[] = {
        {"missing file", {}, false, 0, {}},
        {"exact 8x8 file", exact8, true, 1, exact8},
        {"exact 16x16 file fills the buffer", font_file(16, 16), true, 1, font_file(16, 16)},
        {"32x8 also fills it", font_file(32, 8), true, 1, font_file(32, 8)},
        {"bytes after the 256th glyph are not read", trailing, true, 1, exact8},
        {"short file: missing bytes read as FFh", short_file, true, 1, short_want},
        {"header only",
         {8, 8},
         true,
         1,
         [] {
             Bytes b = {8, 8};
             b.resize(2 + 256 * 8, 0xFF);
             return b;
         }()},
        {"empty glyphs", {0, 8, 9, 9}, true, 1, {0, 8}},
        // Glyphs that could not be drawn from the buffer: refused.
        {"empty file (header FFh FFh)", {}, true, 0, {}},
        {"one byte file (height FFh)", {8}, true, 0, {}},
        {"16x17 glyphs overrun the buffer", font_file(16, 17), true, 0, {}},
        {"width not whole bytes", font_file(12, 8), true, 0, {}},
        {"31 bytes wide, 2 rows", {0xF8, 2}, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called again by hand to refill the buffer with the marker; otherwise glyphs from the
        // case before would remain and a refused font would seem to have written them.
        SetUp();
        if (c.present) files_->put("gloob.fnt", c.file);
        EXPECT_EQ(gloobix::load_font("gloob.fnt", *image_), c.result);
        EXPECT_EQ(files_->open_count(), 0) << "the file is closed again";
        for (int i = 0; i < gloobix::kFontBufferSize; ++i) {
            // Refused fonts have an empty prefix, so even the two header bytes must still be the
            // marker: load_font may not touch the buffer before it has accepted the size.
            const std::uint8_t want =
                i < static_cast<int>(c.expected_prefix.size()) ? c.expected_prefix[i] : kUntouched;
            ASSERT_EQ(image_->bytes[i], want) << "buffer offset " << i;
        }
    }
}

// Draws a glyph of the loaded font and checks every byte it covers.
class TextTest : public FontTest {
protected:
    void use_font(int width, int height) {
        file_ = font_file(width, height);
        files_->put("gloob.fnt", file_);
        // A failed assertion leaves this helper before select_font, but the calling test carries
        // on.
        ASSERT_EQ(gloobix::load_font("gloob.fnt", *image_), 1);
        gloobix::select_font(*image_);
    }
    std::uint8_t glyph_byte(int code, int k) const {
        // Relies on the size globals that select_font sets, so it is valid only after use_font. k
        // counts bytes row by row: in an 8x8 font 'G', code 71, starts at 2 + 71 * 8 = 570.
        return file_[2 + static_cast<std::size_t>(code) * gloobix::font_byte_width * gloobix::font_height + k];
    }
    // Colour of pixel b (0-7) of byte column col at row y.
    static int colour_at(int col, int y, int b) { return pc98::machine().gvram.pixel(0, col * 8 + b, y); }
    // The expected glyphs come from this copy of the file, not from the buffer that load_font
    // filled.
    Bytes file_;
};

TEST_F(TextTest, SelectFontTakesSizeAndGlyphsFromTheImage) {
    use_font(16, 12);
    EXPECT_EQ(gloobix::font_byte_width, 2);
    EXPECT_EQ(gloobix::font_height, 12);
    // Glyphs are used in place, just past the two header bytes, so changing the image changes the
    // selected font.
    EXPECT_EQ(gloobix::font_glyphs, image_->bytes + 2);
}

TEST_F(TextTest, TransparentKeepsTheBackdropOpaqueClearsItColourZeroBlanks) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        gloobix::ColourIndex colour;
    };
    const Case cases[] = {
        {"transparent", kTransparent, 7},
        {"opaque", kOpaque, 7},
        {"opaque colour 0", kOpaque, 0},
        {"opaque, colour bits above 3 ignored", kOpaque, 0x1C},
    };
    use_font(8, 8);
    const int backdrop = 9;
    const std::uint8_t code = 'G';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Backdrop 9 sets planes 0 and 3 while ink 7 sets planes 0 to 2, so drawing must also
        // clear plane 3 under the glyph, even in transparent mode.
        gloobix::clear_planes(static_cast<gloobix::ColourIndex>(backdrop));
        gloobix::put_char(5, 3, c.colour, code, c.mode);
        // Only the low four bits select planes: 1Ch draws as 12.
        const int ink = c.colour & 15;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t bits = glyph_byte(code, i);
            for (int b = 0; b < 8; ++b) {
                const bool set = (bits >> (7 - b)) & 1;
                const int want = set ? ink : (c.mode == kOpaque ? 0 : backdrop);
                ASSERT_EQ(colour_at(5, 24 + i, b), want) << "row " << i << " pixel " << b;
            }
        }
        // Neighbouring bytes and rows stay as they were.
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(colour_at(4, 24, b), backdrop);
            EXPECT_EQ(colour_at(6, 24, b), backdrop);
            EXPECT_EQ(colour_at(5, 23, b), backdrop);
            EXPECT_EQ(colour_at(5, 32, b), backdrop);
        }
    }
}

TEST_F(TextTest, TextAdvancesOneColumnPerCharacterAndUsesUnsignedCodes) {
    use_font(8, 8);
    const char text[] = "Hi!\xC8";
    gloobix::put_text(76, 49, 15, text, kOpaque);
    for (int k = 0; k < 4; ++k) {
        const int code = static_cast<unsigned char>(text[k]);
        for (int i = 0; i < 8; ++i) {
            // A line is 80 bytes. Colour 15 sets the same bits in the four planes, so looking at
            // one is enough.
            ASSERT_EQ(pc98::machine().gvram.plane(0, 0)[(392 + i) * 80 + 76 + k], glyph_byte(code, i))
                << "char " << k << " row " << i;
        }
    }
    gloobix::put_text_px(0, 13, 15, "A", kOpaque);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc98::machine().gvram.plane(0, 3)[(13 + i) * 80], glyph_byte('A', i));
    gloobix::put_char_px(1, 101, 15, 'B', kOpaque);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc98::machine().gvram.plane(0, 2)[(101 + i) * 80 + 1], glyph_byte('B', i));
}

TEST_F(TextTest, NothingIsDrawnForAnEmptyTextOrAnUnknownModeAndTheNextCallWorks) {
    use_font(8, 8);
    gloobix::clear_planes(4);
    const auto before = pc98::machine().gvram.plane(0, 2);
    gloobix::put_text(10, 10, 1, "", kOpaque);
    gloobix::put_text(10, 10, 1, "xyz", 2);
    gloobix::put_char(10, 10, 1, 'x', 0xFF);
    gloobix::put_text_px(10, 10, 1, "xyz", 2);
    gloobix::put_char_px(10, 10, 1, 'x', 2);
    for (int i = 0; i < 4; ++i) {
        // Colour 4 fills plane 2 alone, so a stray write of colour 1 would show in plane 0, and
        // one that clears the cell in plane 2.
        const std::uint8_t want = i == 2 ? 0xFF : 0x00;
        for (int off = 0; off < pc98::kPlaneBytes; ++off) ASSERT_EQ(pc98::machine().gvram.plane(0, i)[off], want);
    }
    EXPECT_EQ(pc98::machine().gvram.plane(0, 2), before);

    gloobix::put_char(10, 10, 1, 'x', kTransparent);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc98::machine().gvram.plane(0, 0)[(80 + i) * 80 + 10], glyph_byte('x', i));
}

// With a 16-pixel-wide font each character still starts one column after
// the previous, so in opaque mode the next one covers the right half.
TEST_F(TextTest, WideGlyphsOverlapTheirNeighbours) {
    use_font(16, 8);
    gloobix::put_text(20, 5, 1, "ab", kOpaque);
    const auto& plane0 = pc98::machine().gvram.plane(0, 0);
    for (int i = 0; i < 8; ++i) {
        const int row = (40 + i) * 80;
        EXPECT_EQ(plane0[row + 20], glyph_byte('a', 2 * i)) << "row " << i;
        // Each row of a 16-pixel glyph is 2 bytes, the left half at 2 * i. Column 21 first
        // receives the right half of 'a' and must end up with the left half of 'b'.
        EXPECT_EQ(plane0[row + 21], glyph_byte('b', 2 * i)) << "row " << i;
        EXPECT_EQ(plane0[row + 22], glyph_byte('b', 2 * i + 1)) << "row " << i;
    }
}

// An image put together by hand, not by load_font, with glyphs that would
// reach past the buffer, gets a font that draws nothing.
TEST_F(TextTest, AnOversizedImageSelectsAFontThatDrawsNothing) {
    std::memset(image_->bytes, 0xFF, sizeof image_->bytes);
    gloobix::select_font(*image_);
    EXPECT_EQ(gloobix::font_height, 0);
    // Code 255 is the last glyph, so its bytes would lie furthest past the buffer if the header's
    // size were used as it stands.
    gloobix::put_char(0, 0, 15, 255, kOpaque);
    for (int i = 0; i < 4; ++i) {
        for (int off = 0; off < pc98::kPlaneBytes; ++off) ASSERT_EQ(pc98::machine().gvram.plane(0, i)[off], 0);
    }
}

}  // namespace
