#include "bot/reach.h"

#include <algorithm>
#include <array>

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::size_t kPixels = std::size_t{kW} * kH;
}  // namespace

void fill_reach(const Field& f, int own, std::vector<std::uint8_t>& reach, std::vector<std::int32_t>& queue) {
    // Pixels no move enters read 0 until the search is done, so that one
    // comparison tells a pixel worth entering; only the drops searched from
    // keep it.
    constexpr std::uint8_t shut = 0, unreached = kReachHorizon;
    std::array<std::uint8_t, 256> first{}, source{};
    for (int c = 0; c < 256; ++c) {
        source[static_cast<std::size_t>(c)] = is_drop(c) && c != own ? 1 : 0;
        first[static_cast<std::size_t>(c)] = source[static_cast<std::size_t>(c)] ? 0
                                             : meets_colour(c) == Meets::wall    ? shut
                                                                                 : unreached;
    }
    reach.resize(kPixels);
    // Every pixel is entered about once: the queue outgrows the screen only
    // by the few entered again, and is written through a pointer.
    if (queue.size() < kPixels) queue.resize(kPixels);
    std::int32_t* q = queue.data();
    std::size_t tail = 0;
    std::uint8_t* r = reach.data();
    std::vector<std::int32_t> between;  // pixels of the in-between colours: rare
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* row = f.row(y);
        std::uint8_t* out = r + y * kW;
        for (int x = 0; x < kW; ++x) {
            out[x] = first[row[x]];
            if (source[row[x]]) q[tail++] = y * kW + x;
            if (meets_colour(row[x]) == Meets::neither) between.push_back(y * kW + x);
        }
    }
    for (const std::int32_t at : between) {
        const int x = at % kW, y = at / kW;
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kH - 1); ++ny)
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kW - 1); ++nx) {
                const int i = ny * kW + nx;
                if (r[i] == shut && !source[f.row(ny)[nx]]) r[i] = unreached;
            }
    }
    bool outside_reached = false;
    auto relax = [&](std::int32_t i, int nd) __attribute__((always_inline)) {
        if (r[i] > nd) {
            r[i] = static_cast<std::uint8_t>(nd);
            if (tail == queue.size()) {
                queue.resize(2 * queue.size());
                q = queue.data();
            }
            q[tail++] = i;
        }
    };
    for (std::size_t head = 0; head < tail; ++head) {
        const std::int32_t at = q[head];
        const int x = at % kW, y = at / kW;
        const int nd = r[at] + 1;
        if (nd >= kReachHorizon) continue;
        if (x > 0 && x < kW - 1 && y > 0 && y < kH - 1) {
            relax(at - kW - 1, nd);
            relax(at - kW, nd);
            relax(at - kW + 1, nd);
            relax(at - 1, nd);
            relax(at + 1, nd);
            relax(at + kW - 1, nd);
            relax(at + kW, nd);
            relax(at + kW + 1, nd);
            continue;
        }
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kH - 1); ++ny)
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kW - 1); ++nx) relax(ny * kW + nx, nd);
        if (!outside_reached && nd + 1 < kReachHorizon) {
            // Out and back in: two moves at the least, to every edge pixel.
            outside_reached = true;
            for (int ex = 0; ex < kW; ++ex) {
                relax(ex, nd + 1);
                relax((kH - 1) * kW + ex, nd + 1);
            }
            for (int ey = 0; ey < kH; ++ey) {
                relax(ey * kW, nd + 1);
                relax(ey * kW + kW - 1, nd + 1);
            }
        }
    }
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* row = f.row(y);
        std::uint8_t* out = r + y * kW;
        for (int x = 0; x < kW; ++x) out[x] = out[x] == shut && !source[row[x]] ? unreached : out[x];
    }
}

void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue) {
    // Walls, and the ring around the field, are marked apart from the
    // unvisited, so that one comparison tells a pixel worth entering; the
    // field lies inside the screen, so the ring does too.
    constexpr std::int32_t unvisited = -1, blocked = -2;
    road.assign(kPixels, unvisited);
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
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (is_wall(row[x])) {
                d[y * kW + x] = blocked;
            } else if (is_drop(row[x]) && row[x] != own) {
                d[y * kW + x] = 0;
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
    for (std::size_t i = 0; i < kPixels; ++i) d[i] = d[i] == blocked ? unvisited : d[i];
}

}  // namespace bot
