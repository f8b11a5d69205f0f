#include "bot/view.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bot {

namespace {
template <class C, class F>
auto& cached(C& c, F&& read) {
    if (!c.known) {
        c.value = read();
        c.known = true;
    }
    return c.value;
}
}  // namespace

void View::changed() {
    ++version_;
    highlight_.known = marker_.known = turn_.known = gauge_.known = winner_.known = false;
}

namespace {
constexpr std::size_t kNearBytes = (kMarkerRight + 1) / 8;  // bytes 0-62 of a row
static_assert((kMarkerRight + 1) % 8 == 0);

using Word = std::uint64_t;
constexpr std::size_t kWordBytes = 8;
constexpr int kWordPixels = 8 * kWordBytes;
static_assert(pc98::kBytesPerRow % kWordBytes == 0);

Word load(const std::uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first n bytes of a word as loaded, whatever the byte order.
Word first_bytes(std::size_t n) {
    std::array<std::uint8_t, kWordBytes> b{};
    std::fill_n(b.begin(), n, std::uint8_t{0xFF});
    return load(b.data());
}

// The colours (bit c for colour c) of the pixels that `keep` selects in
// the same word of the four planes: a pixel has colour c where each plane's
// bit is the bit of c, so the pairs of planes 0-1 and 2-3 are split into
// their four bit pairs and each of the sixteen colours is one and.
std::uint16_t colours_in(const std::array<Word, pc98::kPlanes>& p, Word keep) {
    if (((p[0] | p[1] | p[2] | p[3]) & keep) == 0) return 1;
    const std::array<Word, 4> low = {~p[0] & ~p[1] & keep, p[0] & ~p[1] & keep, ~p[0] & p[1] & keep,
                                     p[0] & p[1] & keep};
    const std::array<Word, 4> high = {~p[2] & ~p[3], p[2] & ~p[3], ~p[2] & p[3], p[2] & p[3]};
    // A word holds few colours: a pair of planes' bit pair that no pixel
    // has rules out its four colours at once.
    unsigned out = 0;
    for (std::size_t l = 0; l < 4; ++l) {
        if (low[l] == 0) continue;
        for (std::size_t h = 0; h < 4; ++h) out |= static_cast<unsigned>((low[l] & high[h]) != 0) << (4 * h + l);
    }
    return static_cast<std::uint16_t>(out);
}

// Calls fn(from, to) for each stretch of left..right of a row that lies in
// one of its words (`words`, by word their colours) holding colour c, left
// to right, until fn says it found what it wanted; whether it did.
template <class Fn>
bool each_word_with(const std::array<std::uint16_t, pc98::kBytesPerRow / kWordBytes>& words, int c, int left, int right,
                    Fn&& fn) {
    for (int k = std::max(left, 0) / kWordPixels; k <= std::min(right, pc98::kScreenWidth - 1) / kWordPixels; ++k) {
        if (!((words[static_cast<std::size_t>(k)] >> c) & 1)) continue;
        if (fn(std::max(left, k * kWordPixels), std::min(right, k * kWordPixels + kWordPixels - 1))) return true;
    }
    return false;
}
}  // namespace

void View::read_row(int y, std::uint16_t words) {
    const auto& planes = screen_.planes();
    const auto row = static_cast<std::size_t>(y);
    const auto base = row * pc98::kBytesPerRow;
    auto& colours = word_colours_[row];
    for (std::size_t k = 0; k < colours.size(); ++k) {
        if (((words >> k) & 1) == 0) continue;
        const std::size_t at = k * kWordBytes;
        std::array<Word, pc98::kPlanes> p{};
        for (std::size_t i = 0; i < pc98::kPlanes; ++i) p[i] = load(planes[i].data() + base + at);
        colours[k] = colours_in(p, ~Word{0});
        if (at < kNearBytes && at + kWordBytes > kNearBytes)
            near_end_colours_[row] = colours_in(p, first_bytes(kNearBytes - at));
    }
    std::uint16_t near = 0, all = 0;
    for (std::size_t k = 0; k < colours.size(); ++k) {
        all = static_cast<std::uint16_t>(all | colours[k]);
        if ((k + 1) * kWordBytes <= kNearBytes) near = static_cast<std::uint16_t>(near | colours[k]);
    }
    if (kNearBytes % kWordBytes != 0) near = static_cast<std::uint16_t>(near | near_end_colours_[row]);
    near_colours_[row] = near;
    row_colours_[row] = all;
}

void View::read_bands(int first_row, int last_row) {
    for (int b = first_row / pc98::kRowsPerBand; b <= last_row / pc98::kRowsPerBand; ++b) {
        std::uint16_t near = 0, all = 0;
        for (int y = b * pc98::kRowsPerBand; y < (b + 1) * pc98::kRowsPerBand; ++y) {
            near = static_cast<std::uint16_t>(near | near_colours_[static_cast<std::size_t>(y)]);
            all = static_cast<std::uint16_t>(all | row_colours_[static_cast<std::size_t>(y)]);
        }
        near_bands_[static_cast<std::size_t>(b)] = near;
        row_bands_[static_cast<std::size_t>(b)] = all;
    }
}

void View::look(const pc98::Machine& m) {
    // The players read colour numbers only: the palette is nothing to them.
    const host::media::ShownPage::Rows& moved = screen_.refresh(m);
    const host::media::ShownPage& page = screen_.page();
    if (page.first_changed() > page.last_changed()) return;
    for (int y = page.first_changed(); y <= page.last_changed(); ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (!moved[row]) continue;
        read_row(y, page.changed_words(y));
        field_words_[row] = static_cast<std::uint16_t>(field_words_[row] | page.changed_words(y));
        row_version_[row] = version_ + 1;
        band_version_[row / pc98::kRowsPerBand] = version_ + 1;
    }
    read_bands(page.first_changed(), page.last_changed());
    changed();
}

void View::show(const Screen& s) {
    screen_ = s;
    for (int y = 0; y < pc98::kScreenHeight; ++y) read_row(y, host::media::ShownPage::kEveryWord);
    read_bands(0, pc98::kScreenHeight - 1);
    changed();
    row_version_.fill(version_);
    band_version_.fill(version_);
    field_words_.fill(host::media::ShownPage::kEveryWord);
    screen_.forget_refresh();  // the next look compares every row with this picture
}

namespace {
// Whether rows y to y + 7 are a band with no pixel of colour c, by the
// bands' colours: such rows can be passed over whatever box is searched.
bool band_without(const std::array<std::uint16_t, pc98::kBands>& bands, int c, int y) {
    return y % pc98::kRowsPerBand == 0 && y >= 0 && y < pc98::kScreenHeight &&
           !((bands[static_cast<std::size_t>(y / pc98::kRowsPerBand)] >> c) & 1);
}
}  // namespace

std::optional<Point> View::first(int c, int left, int top, int right, int bottom) const {
    const bool near = left >= 0 && right <= kMarkerRight;
    const auto& rows = near ? near_colours_ : row_colours_;
    const auto& bands = near ? near_bands_ : row_bands_;
    top = std::max(top, 0);
    bottom = std::min(bottom, pc98::kScreenHeight - 1);
    // A band without the colour is passed over whole, even where the box
    // cuts it: its rows hold no more colours than it does.
    for (int b = top / pc98::kRowsPerBand; top <= bottom && b <= bottom / pc98::kRowsPerBand; ++b) {
        if (!((bands[static_cast<std::size_t>(b)] >> c) & 1)) continue;
        const int last = std::min(bottom, (b + 1) * pc98::kRowsPerBand - 1);
        for (int y = std::max(top, b * pc98::kRowsPerBand); y <= last; ++y) {
            if (!((rows[static_cast<std::size_t>(y)] >> c) & 1)) continue;
            std::optional<Point> p;
            if (each_word_with(word_colours_[static_cast<std::size_t>(y)], c, left, right, [&](int from, int to) {
                    p = screen_.first(c, from, y, to, y);
                    return p.has_value();
                }))
                return p;
        }
    }
    return std::nullopt;
}

std::vector<Point> View::find(int c, int left, int top, int right, int bottom) const {
    const bool near = left >= 0 && right <= kMarkerRight;
    const auto& rows = near ? near_colours_ : row_colours_;
    const auto& bands = near ? near_bands_ : row_bands_;
    std::vector<Point> out;
    for (int y = top; y <= bottom; ++y) {
        if (band_without(bands, c, y)) {
            y += pc98::kRowsPerBand - 1;
            continue;
        }
        if (y < 0 || y >= pc98::kScreenHeight) {
            const std::vector<Point> row = screen_.find(c, left, y, right, y);
            out.insert(out.end(), row.begin(), row.end());
            continue;
        }
        if (!((rows[static_cast<std::size_t>(y)] >> c) & 1)) continue;
        each_word_with(word_colours_[static_cast<std::size_t>(y)], c, left, right, [&](int from, int to) {
            const std::vector<Point> row = screen_.find(c, from, y, to, y);
            out.insert(out.end(), row.begin(), row.end());
            return false;
        });
    }
    return out;
}

const Field& View::field() {
    if (field_version_ == version_) return field_;
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        std::uint16_t& words = field_words_[static_cast<std::size_t>(y)];
        if (words == 0) continue;
        field_.take_words(screen_, y, words);
        words = 0;
    }
    field_version_ = version_;
    return field_;
}

std::optional<Point> View::highlight() {
    return cached(highlight_,
                  [&] { return first(colour::highlight, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom); });
}
std::optional<Point> View::marker() {
    return cached(marker_, [&] { return first(colour::marker, 0, 0, kMarkerRight, kMarkerBottom); });
}
int View::lit_turn_marker() {
    return cached(turn_, [&] { return bot::lit_turn_marker(screen_, erased_); });
}

void View::learn_turn(int current) {
    if (current < 1 || current > 4) return;
    // Learnt again from the same picture it ends the same: the erased shape
    // is the last other seat's shape that shows ink and differs from the lit one.
    if (learnt_.known && learnt_.value == Learnt{version_, current}) return;
    learnt_ = {true, {version_, current}};
    const MarkerShape none{}, lit = turn_marker_shape(screen_, current);
    if (lit == none) return;
    for (int k = 1; k <= 4; ++k) {
        if (k == current) continue;
        const MarkerShape shape = turn_marker_shape(screen_, k);
        if (shape != none && shape != lit && shape != erased_) {
            erased_ = shape;
            turn_.known = false;
        }
    }
}
bool View::winner_shown() {
    return cached(
        winner_, [&] { return first(colour::winner, kFieldLeft, kWinnerTop, kFieldRight, kWinnerBottom).has_value(); });
}
int View::gauge_length() {
    return cached(gauge_, [&] { return bot::gauge_length(screen_); });
}

}  // namespace bot
