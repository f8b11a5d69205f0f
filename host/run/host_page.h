#pragma once
// What the host's own screens share: a page of the machine's size in the
// game's colours inside a frame of its wall blocks, and words in its font.
#include <string>

#include "host/media/host_font.h"
#include "host/media/shown_page.h"

namespace host {

// Colours of the game's palette: the players' 1-4, text white, the chosen
// row in the teal of the game's turn marker, hints grey, titles yellow.
constexpr int kPageText = 7, kPageChosen = 14, kPageDim = 8, kPageTitle = 6;

// A blank page in the game's colours, framed by its wall blocks.
void start_host_page(media::ShownPage& page);

// Words in the font's glyphs from (x, y), the top left of the first cell.
void page_text(media::ShownPage& page, const media::HostFont& font, int x, int y, const std::string& s, int colour);

// The same, centred on the page's width.
void page_text_centred(media::ShownPage& page, const media::HostFont& font, int y, const std::string& s, int colour);

}  // namespace host
