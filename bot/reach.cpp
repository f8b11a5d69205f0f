#include "bot/reach.h"

#include <algorithm>
#include <array>

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::size_t kPixels = std::size_t{kW} * kH;

// What a road map holds besides steps: none leads (a wall, off the field, or
// out of reach), not yet entered; and the most steps it holds.
template <class T>
struct Marks;
template <>
struct Marks<std::int32_t> {
    static constexpr std::int32_t none = -1, unvisited = -3, most = 0x7FFFFFFE;
};
template <>
struct Marks<std::uint16_t> {
    static constexpr std::uint16_t none = kNoShortRoad, unvisited = 0xFFFE, most = 0xFFFD;
};

// The walls of row `row` of the field into `out`, the rest unvisited; the
// open pixels counted. (Written so that it goes many pixels at a time.)
template <class T>
std::size_t mark_row(const std::uint8_t* __restrict row, T* __restrict out) {
    // A row's count fits 16 bits, which the compiler adds many at a time.
    static_assert(kFieldRight - kFieldLeft + 1 <= 0xffff);
    std::uint16_t open = 0;
    for (int x = kFieldLeft; x <= kFieldRight; ++x) {
        const bool wall = is_wall(row[x]);
        out[x] = wall ? Marks<T>::none : Marks<T>::unvisited;
        open = static_cast<std::uint16_t>(open + (wall ? 0 : 1));
    }
    return open;
}

template <class T>
bool search(const Field& f, int own, std::vector<T>& road, std::vector<std::int32_t>& queue) {
    // Walls and everything off the field hold their final mark throughout,
    // apart from the unvisited, so one comparison tells a pixel worth
    // entering; the field lies inside the screen, so the pixels round it
    // are there to read.
    // Nothing off the field is written: once set, it stays.
    if (road.size() != kPixels) road.assign(kPixels, Marks<T>::none);
    // Each pixel of the field is entered once.
    constexpr std::size_t kField = std::size_t{kFieldRight - kFieldLeft + 1} * (kFieldBottom - kFieldTop + 1);
    if (queue.size() < kField) queue.resize(kField);
    std::int32_t* q = queue.data();
    std::size_t tail = 0, open = 0;
    T* d = road.data();
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        const std::uint8_t* row = f.row(y);
        T* out = d + y * kW;
        open += mark_row(row, out);
        std::uint8_t drop = 0;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) drop |= static_cast<std::uint8_t>(row[x] - 1) < 4;
        if (!drop) continue;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (is_drop(row[x]) && row[x] != own) {
                out[x] = 0;
                q[tail++] = y * kW + x;
            }
        }
    }
    auto enter = [&](std::int32_t n, T next) __attribute__((always_inline)) {
        if (d[n] == Marks<T>::unvisited) {
            d[n] = next;
            q[tail++] = n;
        }
    };
    // The queue runs nearer pixels first, a stretch of it a step further
    // than the one before: the sources, then those one step away, and so
    // on.
    T steps = 0;
    for (std::size_t head = 0; head < tail; ++steps) {
        if (steps == Marks<T>::most) return false;
        const auto next = static_cast<T>(steps + 1);
        for (const std::size_t end = tail; head < end; ++head) {
            const std::int32_t at = q[head];
            enter(at + 1, next);
            enter(at - 1, next);
            enter(at + kW, next);
            enter(at - kW, next);
        }
    }
    // Where the road reached every open pixel, none is left unvisited.
    if (tail == open) return true;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        T* out = d + y * kW;
        for (int x = kFieldLeft; x <= kFieldRight; ++x)
            out[x] = out[x] == Marks<T>::unvisited ? Marks<T>::none : out[x];
    }
    return true;
}
}  // namespace

void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue) {
    // No road on the field is as long as 32 bits hold.
    search(f, own, road, queue);
}

bool fill_short_road(const Field& f, int own, std::vector<std::uint16_t>& road, std::vector<std::int32_t>& queue) {
    return search(f, own, road, queue);
}

}  // namespace bot
