#include "bot/threat.h"

namespace bot {

namespace {

template <class Pick>
std::vector<Point> drops_in(const Field& f, Pick pick) {
    std::vector<Point> out;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (pick(f.at(x, y))) out.push_back({x, y});
        }
    }
    return out;
}

}  // namespace

std::size_t index_of(Point p) { return static_cast<std::size_t>(p.y * pc98::kScreenWidth + p.x); }
bool on_screen(Point p) { return p.x >= 0 && p.x < pc98::kScreenWidth && p.y >= 0 && p.y < pc98::kScreenHeight; }

std::vector<Point> own_drops(const Field& f, int own) {
    return drops_in(f, [own](int c) { return c == own; });
}
std::vector<Point> enemy_drops(const Field& f, int own) {
    return drops_in(f, [own](int c) { return is_drop(c) && c != own; });
}

std::vector<std::uint16_t> threat_map(const Field& f, int own, const std::function<void()>& poll) {
    std::vector<std::uint16_t> threat(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0);
    std::vector<std::uint32_t> stamp(threat.size(), 0);
    std::uint32_t path_no = 0;
    for (const Point e : enemy_drops(f, own)) {
        if (poll) poll();
        for (int a = 0; a < 360; ++a) {
            ++path_no;
            for (const Step& s : trace(f, e, a).steps) {
                if (s.x < 0 || s.x >= pc98::kScreenWidth || s.y < 0 || s.y >= pc98::kScreenHeight) continue;
                const std::size_t i = index_of({s.x, s.y});
                if (stamp[i] == path_no) continue;
                stamp[i] = path_no;
                if (threat[i] < 0xFFFF) ++threat[i];
            }
        }
    }
    return threat;
}

std::vector<int> road_distance(const Field& f, int own) {
    const int w = pc98::kScreenWidth, h = pc98::kScreenHeight;
    std::vector<int> dist(static_cast<std::size_t>(w * h), -1);
    std::vector<Point> queue = enemy_drops(f, own);
    for (const Point p : queue) dist[index_of(p)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const Point p = queue[head];
        const int d = dist[index_of(p)];
        for (const Point n : {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1}, Point{p.x, p.y - 1}}) {
            if (n.x < kFieldLeft || n.x > kFieldRight || n.y < kFieldTop || n.y > kFieldBottom) continue;
            if (is_wall(f.at(n.x, n.y)) || dist[index_of(n)] >= 0) continue;
            dist[index_of(n)] = d + 1;
            queue.push_back(n);
        }
    }
    return dist;
}

}  // namespace bot
