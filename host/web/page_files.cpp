/*
 * Keeps each file twice, once in the store the game reads from and once as plain bytes, so that
 * opening a round can also judge its contents and tell the player of a failure.
 */
#include "host/web/page_files.h"

#include "host/input/excerpt.h"
#include "host/run/round_words.h"

namespace host::web {

namespace {

constexpr char kFontName[] = "gloob.fnt";

}  // namespace

void PageFiles::put(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_.put(name, bytes);
    copies_[name] = std::move(bytes);
}

void PageFiles::say(const std::string& line) {
    if (note_ && !line.empty() && said_.insert(line).second) note_(line);
}

int PageFiles::open(const std::string& name) {
    const int h = files_.open(name);
    // The font gets no note, found or not.
    if (name == kFontName) return h;
    if (h < 0) {
        say("gloobix: round " + input::excerpt(name, 100) + " not found; the built-in field is played");
    } else {
        const std::vector<std::uint8_t>& bytes = copies_[name];
        say(refused_round_note(name, bytes.data(), bytes.size()));
    }
    return h;
}

}  // namespace host::web
