#pragma once
// The program's icon, drawn from the game's own art: a drop above a wall
// block, in the colours the match shows them in. The window uses it, and
// the build writes it as PNG files for a desktop entry.
#include <cstdint>
#include <vector>

namespace host::media {

// Sizes the build writes, as icons/gloobix-N.png.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// `size` x `size` pixels of red, green, blue and alpha; `size` a multiple of 16.
std::vector<std::uint8_t> icon_rgba(int size);

}  // namespace host::media
