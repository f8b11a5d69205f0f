#include "host/input/quit_prompt_watch.h"

#include <cstring>
#include <map>
#include <utility>

namespace host::input {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 400;
constexpr std::size_t kMostGlyphBytes = 32;  // the game's font buffer holds 256 of at most this

}  // namespace

void QuitPromptWatch::load_font(pc98::FileStore& files) {
    std::vector<std::uint8_t> file;
    const int h = files.open("gloob.fnt");
    if (h >= 0) {
        std::uint8_t buf[4096];
        for (std::size_t n; (n = files.read(h, buf, sizeof buf)) > 0;) file.insert(file.end(), buf, buf + n);
        files.close(h);
    }
    set_font(file);
}

void QuitPromptWatch::set_font(const std::vector<std::uint8_t>& file) {
    cells_.clear();
    // A byte past the end of the file reads as FFh, as the game's loader has it.
    auto byte = [&file](std::size_t i) -> std::uint8_t { return i < file.size() ? file[i] : 0xFF; };
    const int width = byte(0), height = byte(1);
    const int byte_width = width / 8;
    if (width % 8 != 0 || static_cast<std::size_t>(byte_width * height) > kMostGlyphBytes) return;
    const int top = kQuitPromptRow * 8;
    const int text_length = static_cast<int>(std::strlen(kQuitPromptText));
    if (kQuitPromptColumn + text_length - 1 + byte_width > kColumns || top + height > kRows) return;
    // Drawn in order, so a wide font's later characters cover the earlier ones.
    std::map<std::pair<int, int>, std::uint8_t> drawn;
    bool any_ink = false;
    for (int k = 0; k < text_length; ++k) {
        const auto code = static_cast<unsigned char>(kQuitPromptText[k]);
        const std::size_t glyph = 2 + static_cast<std::size_t>(byte_width * height) * code;
        for (int i = 0; i < height; ++i) {
            for (int j = 0; j < byte_width; ++j) {
                const std::uint8_t b = byte(glyph + static_cast<std::size_t>(i * byte_width + j));
                drawn[{top + i, kQuitPromptColumn + k + j}] = b;
                any_ink = any_ink || b != 0;
            }
        }
    }
    // A font whose prompt draws no ink cannot be told from a blank line.
    if (!any_ink) return;
    for (const auto& [at, ink] : drawn) cells_.push_back(Cell{at.second, at.first, ink});
}

bool QuitPromptWatch::shown(const pc98::Machine& m) const {
    if (cells_.empty() || !m.display.graphics_shown) return false;
    const int page = m.gvram.display_page();
    for (const Cell& c : cells_) {
        const std::size_t at = static_cast<std::size_t>(c.y * kColumns + c.column);
        // Colour 7 is planes 0-2 lit and plane 3 dark; colour 0 all dark.
        for (int p = 0; p < pc98::kPlanes; ++p) {
            const std::uint8_t want = ((kQuitPromptColour >> p) & 1) ? c.ink : 0;
            if (m.gvram.plane(page, p)[at] != want) return false;
        }
    }
    return true;
}

bool QuitPromptWatch::shown_reading_font(const pc98::Machine& m) {
    if (!font_read_ && m.file_store()) {
        load_font(*m.file_store());
        font_read_ = true;
    }
    return shown(m);
}

}  // namespace host::input
