// Note texts: the first byte is the octave shift, the rest the text. Any
// text plays inside its own bytes and leaves the beeper off.
#include <cstdlib>
#include <vector>

#include "machine/machine.h"
#include "src/sound/beeper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t shift = data[0];
    // Exactly the text and its NUL, so that a read or write past it is seen.
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    pc98::machine().reset();
    gloobix::play_notes(text.data(), shift, 0);
    if (pc98::machine().beeper.sounding()) std::abort();
    gloobix::play_tune(reinterpret_cast<const char*>(text.data()), shift, 0);
    if (pc98::machine().beeper.sounding()) std::abort();
    return 0;
}
