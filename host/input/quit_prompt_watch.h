#pragma once
// Whether the quit prompt is on the screen, told from the shown picture as
// a person would: the prompt's words in the place and colour the game draws
// them, in the glyphs of the font the game loaded. No font look is assumed:
// the cells are compared with what the loaded font draws there.
#include <cstdint>
#include <vector>

#include "machine/disk.h"
#include "machine/machine.h"

namespace host::input {

// Where and how the game draws its prompt: opaque text at a byte column and
// a cell row of 8 pixel rows.
inline constexpr char kQuitPromptText[] = " QUIT? (Y/N) ";
inline constexpr int kQuitPromptColumn = 65;
inline constexpr int kQuitPromptRow = 33;
inline constexpr int kQuitPromptColour = 7;

class QuitPromptWatch {
public:
    // Reads the font file as the game does (its name, its header rules);
    // without a font the game could draw with, the prompt is never seen.
    void load_font(pc98::FileStore& files);
    void set_font(const std::vector<std::uint8_t>& file);
    // Whether the machine's shown page holds the prompt now.
    bool shown(const pc98::Machine& m) const;
    // The same for a front end: the font is read from the files the game
    // loaded it from, the first time the question comes once it has any.
    bool shown_reading_font(const pc98::Machine& m);

private:
    struct Cell {
        int column, y;
        std::uint8_t ink;  // bit 7 the leftmost pixel
    };
    std::vector<Cell> cells_;  // every byte the prompt leaves on the screen
    bool font_read_ = false;
};

}  // namespace host::input
