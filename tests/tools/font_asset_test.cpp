// The font file the build makes, and the tool that makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/gfx/font.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/host_process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kBuildDir = GLOOBIX_BUILD_DIR;

// A file that cannot be opened gives an empty vector, not an error, so callers notice a missing
// file through their check of the size or contents.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A font is two header bytes, then eight bytes per code in code order: code 65 starts at byte 2 +
// 65 * 8 = 522. The range is not checked here, so tests assert the full size of 2050 bytes first.
Bytes glyph(const Bytes& font, int code) { return Bytes(font.begin() + 2 + code * 8, font.begin() + 2 + code * 8 + 8); }

bool blank(const Bytes& g) {
    for (auto b : g) {
        if (b != 0) return false;
    }
    return true;
}

TEST(FontAssetTest, TheBuiltFontHasEveryTextCharacterAndTheColourSample) {
    const Bytes font = read_file(kBuildDir + "/gloob.fnt");
    ASSERT_EQ(font.size(), 2u + 256u * 8u);
    EXPECT_EQ(font[0], 8);
    EXPECT_EQ(font[1], 8);
    std::set<Bytes> seen;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const Bytes g = glyph(font, c);
        // Code 16 and codes 33 to 126 must have pixels, 95 glyphs in all. The space, 32, falls
        // outside the range and so has to be blank.
        const bool drawn = c == 16 || (c > 32 && c < 127);
        EXPECT_EQ(!blank(g), drawn);
        // Blank glyphs are all equal, so they must not reach the set that looks for duplicates.
        if (!drawn) continue;
        EXPECT_TRUE(seen.insert(g).second) << "two characters share one glyph";
        // The rightmost column is the gap between neighbouring characters.
        for (auto b : g) EXPECT_EQ(b & 0x01, 0);
    }

    // The game reads it as it is.
    auto files = testing_support::fresh_machine();
    files->put("gloob.fnt", font);
    auto image = std::make_unique<gloobix::FontImage>();
    ASSERT_EQ(gloobix::load_font("gloob.fnt", *image), 1);
    EXPECT_TRUE(std::equal(font.begin(), font.end(), image->bytes));
}

struct ToolRun {
    int status;
    std::string errors;
    bool wrote;
    Bytes output;
};

// Runs the built tool on one source text in a GameDir of its own, and copies out all that the
// tests look at before that object goes out of scope.
ToolRun run_tool(const std::string& source) {
    const testing_support::GameDir dir(false);
    dir.write("font.txt", source);
    const auto run = testing_support::run_program_in(dir, kBuildDir + "/gloobix-font", {"font.txt", "font.fnt"});
    // "wrote" only asks whether the output can be opened, so even an empty output file counts as
    // written.
    ToolRun r{run.status, dir.read("stderr.txt"), std::ifstream(dir.path("font.fnt")).good(), {}};
    if (r.wrote) r.output = read_file(dir.path("font.fnt"));
    return r;
}

// Read as bits with the leftmost character highest, this row is 01000010, or 0x42; kRowB is 0xFF.
const char kRowA[] = ".#....#.\n";
const char kRowB[] = "########\n";

std::string rows(int n, const char* row = kRowA) {
    std::string s;
    for (int i = 0; i < n; ++i) s += row;
    return s;
}

TEST(FontToolTest, AWellFormedSourceGivesTheBits) {
    // One source covers what is allowed around the rows: a comment, an empty line, words after the
    // code, both kinds of line end, and glyphs out of code order. The last row of glyph 255
    // differs from the others, so rows stored upside down would show.
    const std::string source =
        "; a comment\n\nglyph 255 last code\r\n" + rows(7) + "#......#\r\n" + "glyph 0\n" + rows(8, kRowB) + "\n";
    const ToolRun r = run_tool(source);
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.output.size(), 2u + 256u * 8u);
    EXPECT_EQ(glyph(r.output, 255), (Bytes{0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x81}));
    EXPECT_EQ(glyph(r.output, 0), Bytes(8, 0xFF));
    for (int c = 1; c < 255; ++c) EXPECT_TRUE(blank(glyph(r.output, c))) << c;
}

TEST(FontToolTest, MalformedSourcesNameTheirLineAndWriteNothing) {
    struct Case {
        const char* name;
        std::string source;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"short_row", "glyph 65\n" + rows(3) + ".#..#.\n" + rows(4), 5, "row 4"},
        {"long_row", "glyph 65\n" + rows(7) + ".#..#.#..\n", 9, "8 characters"},
        {"bad_char", "glyph 65\n" + rows(2) + ".#..x...\n" + rows(5), 4, "'.' or '#'"},
        {"blank_inside", "glyph 65\n" + rows(4) + "\n" + rows(4), 6, "row 5"},
        {"code_too_big", "glyph 256\n" + rows(8), 1, "0-255"},
        {"code_missing", "glyph\n" + rows(8), 1, "0-255"},
        {"code_not_number", "glyph A\n" + rows(8), 1, "0-255"},
        {"code_negative", "glyph -1\n" + rows(8), 1, "0-255"},
        {"duplicate", "glyph 7\n" + rows(8) + "; again\nglyph 7\n" + rows(8), 11, "line 1"},
        {"stray_row", "glyph 7\n" + rows(8) + rows(1), 10, "glyph CODE"},
        {"unknown_line", "; ok\nfont 8x8\n", 2, "glyph CODE"},
        {"ends_inside", "glyph 9\n" + rows(6), 7, "6 of its 8 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run_tool(c.source);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(".txt:" + std::to_string(c.line) + ":"), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
        EXPECT_FALSE(r.wrote);
    }
}

}  // namespace
