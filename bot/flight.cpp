#include "bot/flight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace bot {

namespace {

std::array<int, 360> make_sin_table() {
    std::array<int, 360> t{};
    const double pi = std::acos(-1.0);
    for (int d = 0; d < 360; ++d) {
        double v = 256.0 * std::sin(d * pi / 180.0);
        if (v > 0) v += 0.01;
        if (v < 0) v -= 0.01;
        t[d] = static_cast<int>(std::trunc(v));
    }
    return t;
}

}  // namespace

namespace detail {
const std::array<int, 360> sin256_table = make_sin_table();
}  // namespace detail

Point marker_offset(int deg) { return {(cos256(deg) * 16) >> 8, -((sin256(deg) * 16) >> 8)}; }

Field::Field() : c_(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0) {}

namespace {
// Byte b of a plane spread over eight pixels, leftmost (bit 7) first: each
// pixel's byte holds that bit as its lowest.
std::array<std::uint64_t, 256> make_spread() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::array<std::uint8_t, 8> px{};
        for (int bit = 7; bit >= 0; --bit) px[static_cast<std::size_t>(7 - bit)] = (b >> bit) & 1;
        std::memcpy(&t[b], px.data(), 8);
    }
    return t;
}
const std::array<std::uint64_t, 256> kSpread = make_spread();
}  // namespace

Field::Field(const Screen& s) : Field() {
    for (int y = 0; y < pc98::kScreenHeight; ++y) take_row(s, y);
}

void Field::take_row(const Screen& s, int y) { take_words(s, y, (1u << (pc98::kBytesPerRow / 8)) - 1); }

void Field::take_words(const Screen& s, int y, unsigned words) {
    // Eight pixels at a time from the planes.
    const auto& planes = s.planes();
    std::uint8_t* const row = c_.data() + static_cast<std::size_t>(y * pc98::kScreenWidth);
    const auto first = static_cast<std::size_t>(y * pc98::kBytesPerRow);
    for (std::size_t k = 0; k < pc98::kBytesPerRow / 8; ++k) {
        if (((words >> k) & 1) == 0) continue;
        std::uint8_t* out = row + 64 * k;
        for (std::size_t off = first + 8 * k; off < first + 8 * k + 8; ++off, out += 8) {
            const std::uint64_t v = kSpread[planes[0][off]] | (kSpread[planes[1][off]] << 1) |
                                    (kSpread[planes[2][off]] << 2) | (kSpread[planes[3][off]] << 3);
            std::memcpy(out, &v, 8);
        }
    }
}

void Field::set(int x, int y, int c) {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return;
    c_[static_cast<std::size_t>(y * pc98::kScreenWidth + x)] = static_cast<std::uint8_t>(c);
}

namespace {
// A row of a distance map from the row beyond `b` and what the row holds
// `r` (in the first pass the blocked pixels, 0, the rest kMost), into `n`:
// in step, as none of them overlap.
template <bool kFirst, int kWidth, std::uint8_t kMost>
void distance_in_step(const std::uint8_t* __restrict b, const std::uint8_t* __restrict r, std::uint8_t* __restrict n) {
    for (int x = 0; x < kWidth; ++x) {
        std::uint8_t m = b[x - 1] < b[x] ? b[x - 1] : b[x];
        m = static_cast<std::uint8_t>((m < b[x + 1] ? m : b[x + 1]) + 1);
        const std::uint8_t here = kFirst ? (r[x] ? 0 : kMost) : r[x];
        n[x] = here < m ? here : m;
    }
}

// One pass over a row of a distance map, `out` (kWidth wide, its neighbours
// out[-1] and out[kWidth] read): the row in step as above, through `step`,
// then each entry at most one more than the one before it along the pass's
// way, one after another.
template <bool kFirst, int kWidth, std::uint8_t kMost = 0>
void distance_pass(std::uint8_t* out, const std::uint8_t* b, const std::uint8_t* r, std::uint8_t* step,
                   bool rightwards) {
    distance_in_step<kFirst, kWidth, kMost>(b, r, step);
    if (rightwards) {
        std::uint8_t last = out[-1];
        for (int x = 0; x < kWidth; ++x) out[x] = last = std::min(step[x], static_cast<std::uint8_t>(last + 1));
    } else {
        std::uint8_t last = out[kWidth];
        for (int x = kWidth - 1; x >= 0; --x) out[x] = last = std::min(step[x], static_cast<std::uint8_t>(last + 1));
    }
}
}  // namespace

void fill_clearance(const std::vector<std::uint8_t>& blocked, std::vector<std::uint8_t>& clear, bool edge_blocks) {
    constexpr int w = pc98::kScreenWidth;
    constexpr int kWidth = kFieldRight - kFieldLeft + 1;
    // At most 254, so that one more still fits a byte.
    constexpr std::uint8_t kMost = 254;
    clear.assign(blocked.size(), edge_blocks ? 0 : kMost);
    // The field lies inside the screen, so every pixel of it has its eight
    // neighbours; the row beyond is taken first, in step (a whole row at
    // once), then the pixel before, one after another. The first pass
    // starts from the blocked pixels themselves.
    std::array<std::uint8_t, kWidth> step{};
    auto pass = [&]<bool kFirst>(int y, int beyond_y, bool rightwards) {
        std::uint8_t* out = clear.data() + y * w + kFieldLeft;
        const std::uint8_t* b = clear.data() + beyond_y * w + kFieldLeft;
        const std::uint8_t* r = kFirst ? blocked.data() + y * w + kFieldLeft : out;
        distance_pass<kFirst, kWidth, kMost>(out, b, r, step.data(), rightwards);
    };
    for (int y = kFieldTop; y <= kFieldBottom; ++y) pass.template operator()<true>(y, y - 1, true);
    for (int y = kFieldBottom; y >= kFieldTop; --y) pass.template operator()<false>(y, y + 1, false);
}

Point Path::landing(int power) const {
    Point p = start;
    for (const Step& s : steps) {
        if (s.need > power) break;
        if (!s.bounce) p = {s.x, s.y};
    }
    return p;
}

Path trace(const Field& f, Point start, int angle, int max_power) {
    Path path;
    path.steps.reserve(static_cast<std::size_t>(std::max(max_power, 0)) + 8);
    trace_into(f, start, angle, max_power, path);
    return path;
}

void trace_into(const Field& f, Point start, int angle, int max_power, Path& path) {
    path.start = start;
    path.steps.clear();
    path.stuck = !walk_flight(f, start, angle, max_power, [&](const Step& s) {
        path.steps.push_back(s);
        return true;
    });
}

int first_hit_need(const Field& f, Point start, int angle, int own, int max_power) {
    int need = -1;
    walk_flight(f, start, angle, max_power, [&](const Step& s) {
        const int g = f.at(s.x, s.y);
        if (g >= 1 && g <= 4 && g != own && !(s.x == start.x && s.y == start.y)) {
            need = s.need;
            return false;
        }
        return true;
    });
    return need;
}

std::vector<Hit> hits_along(const Field& f, const Path& p, int own) {
    std::vector<Hit> hits;
    bool straight = true;
    for (const Step& s : p.steps) {
        const Point at{s.x, s.y};
        const int g = f.at(at.x, at.y);
        // A drop is broken once, however often the flight comes by.
        if (g >= 1 && g <= 4 && g != own &&
            std::none_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.at == at; })) {
            hits.push_back({at, g, s.need, straight});
        }
        if (s.bounce) straight = false;
    }
    return hits;
}

Point Flight::landing(int power) const {
    Point p = start;
    for (const Leg& l : legs) {
        if (power <= l.need0) break;
        const int k = std::min<int>(l.moves, power - l.need0);
        if (k > 0) p = l.target(k);
        if (k < l.moves) break;
    }
    return p;
}

void trace_fan(const Field& f, Point start, Fan& fan) {
    fan.legs.clear();
    for (int a = 0; a < 360; ++a) {
        fan.begin[static_cast<std::size_t>(a)] = static_cast<std::uint32_t>(fan.legs.size());
        fan.stuck[static_cast<std::size_t>(a)] =
            !trace_legs(f, nullptr, start, a, 255, fan.legs, [](const Step&, Point) {});
    }
    fan.begin[360] = static_cast<std::uint32_t>(fan.legs.size());
}

void NearDrops::fill(const Field& f, int own) {
    std::vector<std::size_t> drops;
    for (int y = kFieldTop; y <= kFieldBottom; ++y)
        for (int x = kFieldLeft; x <= kFieldRight; ++x)
            if (is_drop(f.at(x, y)) && f.at(x, y) != own)
                drops.push_back(static_cast<std::size_t>(y * pc98::kScreenWidth + x));
    const std::vector<std::size_t>* lists[] = {&drops};
    fill(lists);
}

namespace {
// A row of a drop's square made nearer: each pixel at most its ramp or dy,
// whichever is more; in step, as the two never overlap.
template <int kSquare>
void nearer_row(std::uint8_t* __restrict row, const std::uint8_t* __restrict ramp, std::uint8_t dy) {
    for (int i = 0; i < kSquare; ++i) {
        const std::uint8_t m = ramp[i] > dy ? ramp[i] : dy;
        row[i] = row[i] < m ? row[i] : m;
    }
}
}  // namespace

void NearDrops::fill(std::span<const std::vector<std::size_t>* const> drops) {
    // The field is whole blocks: 1-60 across, 1-40 down.
    static_assert(kFieldLeft % 8 == 0 && kFieldTop % 8 == 0 && (kFieldRight + 1) % 8 == 0 &&
                  (kFieldBottom + 1) % 8 == 0);
    constexpr int kLeftBlock = kFieldLeft / 8;
    constexpr int kTopBlock = kFieldTop / 8, kBottomBlock = kFieldBottom / 8;
    constexpr int kBlocks = kWidth / 8;
    constexpr std::uint8_t kFar = 255;
    d_.fill(0);
    for (int by = kTopBlock; by <= kBottomBlock; ++by)
        std::fill_n(d_.begin() + by * kAcross + kLeftBlock, kBlocks, kFar);
    for (const std::vector<std::size_t>* colour : drops)
        for (const std::size_t p : *colour) d_[p / pc98::kScreenWidth / 8 * kAcross + p % pc98::kScreenWidth / 8] = 0;
    // Two passes, as fill_clearance, over the field's blocks only: those
    // around it are never far. Each row takes the row before it first, in
    // step, then the block before, one after another; no distance passes 40.
    std::array<std::uint8_t, kBlocks> step{};
    auto pass = [&](int by, int beyond_by, bool rightwards) {
        std::uint8_t* row = d_.data() + by * kAcross + kLeftBlock;
        distance_pass<false, kBlocks>(row, d_.data() + beyond_by * kAcross + kLeftBlock, row, step.data(), rightwards);
    };
    for (int by = kTopBlock; by <= kBottomBlock; ++by) pass(by, by - 1, true);
    for (int by = kBottomBlock; by >= kTopBlock; --by) pass(by, by + 1, false);
    // By pixel: a block further than kNear from any drop tells more than
    // its pixels; elsewhere the way off the field, then a square around each
    // drop. No such block lies within kNear of the field's edge (the blocks
    // beyond it are near), nor within a square.
    pixels_.resize(std::size_t{kStride} * kHeight);
    std::array<std::uint8_t, kWidth> across{}, line{};
    for (int x = 0; x < kWidth; ++x)
        across[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::min({x + 1, kWidth - x, kNear}));
    for (int by = kTopBlock; by <= kBottomBlock; ++by) {
        for (int bx = 0; bx < kBlocks; ++bx) {
            const int d = d_[static_cast<std::size_t>(by * kAcross + kLeftBlock + bx)];
            std::uint8_t* to = line.data() + 8 * bx;
            if (8 * (d - 1) + 1 <= kNear) {
                std::copy_n(across.data() + 8 * bx, 8, to);
            } else {
                std::fill_n(to, 8, static_cast<std::uint8_t>(std::min(8 * (d - 1) + 1, 255)));
            }
        }
        for (int y = by * 8 - kFieldTop; y < by * 8 - kFieldTop + 8; ++y) {
            std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y * kStride + kPad);
            std::copy(line.begin(), line.end(), row);
            const auto down = static_cast<std::uint8_t>(std::min({y + 1, kHeight - y, kNear}));
            if (down < kNear)
                for (int x = 0; x < kWidth; ++x) row[x] = std::min(row[x], down);
        }
    }
    // ramp[dx + kNear - 1] is |dx|, a square's row as wide as kSquare: the
    // pixel past its right end, in the padding or inside the field, gains
    // nothing from it. The padding is never read.
    constexpr int kSquare = 2 * kNear;
    static_assert(kPad >= kNear);
    std::array<std::uint8_t, kSquare> ramp{};
    for (int i = 0; i < kSquare; ++i)
        ramp[static_cast<std::size_t>(i)] =
            i == kSquare - 1 ? kFar : static_cast<std::uint8_t>(std::abs(i - kNear + 1));
    for (const std::vector<std::size_t>* colour : drops) {
        for (const std::size_t p : *colour) {
            const int qx = static_cast<int>(p % pc98::kScreenWidth) - kFieldLeft;
            const int qy = static_cast<int>(p / pc98::kScreenWidth) - kFieldTop;
            for (int y = std::max(qy - kNear + 1, 0); y <= std::min(qy + kNear - 1, kHeight - 1); ++y) {
                const auto dy = static_cast<std::uint8_t>(std::abs(y - qy));
                nearer_row<kSquare>(pixels_.data() + static_cast<std::size_t>(y * kStride + kPad + qx - kNear + 1),
                                    ramp.data(), dy);
            }
        }
    }
}

void hits_into(const Field& f, const NearDrops* near, const Flight& p, int own, std::vector<Hit>& hits) {
    hits.clear();
    bool straight = true;
    for (const Leg& l : p.legs) {
        const int n = l.steps();
        for (int i = 1; i <= n;) {
            const Point at = l.target(i);
            const int d = near ? near->skip(at) : 0;
            if (d > 0) {
                i += d;
                continue;
            }
            const int g = f.at(at.x, at.y);
            // A drop is broken once, however often the flight comes by.
            if (g >= 1 && g <= 4 && g != own &&
                std::none_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.at == at; })) {
                hits.push_back({at, g, l.need0 + i, straight});
            }
            ++i;
        }
        if (l.bounce) straight = false;
    }
}

}  // namespace bot
