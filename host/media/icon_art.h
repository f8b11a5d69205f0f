#pragma once
// The program's icon, drawn from the game's own art: a square of the wall
// blocks the rounds are built from, round a piece of black field on which
// the four players' drops stand in their colours (those of the built-in
// round) and one of them aims. The window shows it and gloobix-icon writes
// it as PNG files for the desktop entry.
#include <cstdint>
#include <vector>

namespace host::media {

// The picture's own size: larger icons scale it by whole pixels, so the
// blocks stay as sharp as on the machine.
inline constexpr int kIconSide = 32;

// `size` x `size` pixels of red, green, blue and alpha; `size` a multiple
// of kIconSide (otherwise all transparent).
std::vector<std::uint8_t> icon_rgba(int size);

}  // namespace host::media
