#include "bot/reach.h"

#include <algorithm>
#include <array>

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::size_t kPixels = std::size_t{kW} * kH;
}  // namespace

void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue) {
    // Walls, and the ring around the field, are marked apart from the
    // unvisited, so that one comparison tells a pixel worth entering; the
    // field lies inside the screen, so the ring does too.
    constexpr std::int32_t unvisited = -1, blocked = -2;
    // Nothing off the field and its ring is written: once set, it stays.
    if (road.size() != kPixels) road.assign(kPixels, unvisited);
    // Each pixel of the field is entered once.
    constexpr std::size_t kField = std::size_t{kFieldRight - kFieldLeft + 1} * (kFieldBottom - kFieldTop + 1);
    if (queue.size() < kField) queue.resize(kField);
    std::int32_t* q = queue.data();
    std::size_t tail = 0;
    std::int32_t* d = road.data();
    for (int x = kFieldLeft - 1; x <= kFieldRight + 1; ++x) {
        d[(kFieldTop - 1) * kW + x] = blocked;
        d[(kFieldBottom + 1) * kW + x] = blocked;
    }
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        d[y * kW + kFieldLeft - 1] = blocked;
        d[y * kW + kFieldRight + 1] = blocked;
        const std::uint8_t* row = f.row(y);
        std::int32_t* out = d + y * kW;
        bool enemy = false;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            out[x] = is_wall(row[x]) ? blocked : unvisited;
            enemy |= is_drop(row[x]) && row[x] != own;
        }
        if (!enemy) continue;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (is_drop(row[x]) && row[x] != own) {
                out[x] = 0;
                q[tail++] = y * kW + x;
            }
        }
    }
    auto enter = [&](std::int32_t n, std::int32_t next) __attribute__((always_inline)) {
        if (d[n] == unvisited) {
            d[n] = next;
            q[tail++] = n;
        }
    };
    for (std::size_t head = 0; head < tail; ++head) {
        const std::int32_t at = q[head];
        const std::int32_t next = d[at] + 1;
        enter(at + 1, next);
        enter(at - 1, next);
        enter(at + kW, next);
        enter(at - kW, next);
    }
    for (int y = kFieldTop - 1; y <= kFieldBottom + 1; ++y) {
        std::int32_t* out = d + y * kW;
        for (int x = kFieldLeft - 1; x <= kFieldRight + 1; ++x) out[x] = out[x] == blocked ? unvisited : out[x];
    }
}

}  // namespace bot
