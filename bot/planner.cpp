#include "bot/planner.h"

#include <algorithm>
#include <array>

#include "bot/lookahead.h"
#include "bot/reach.h"

namespace bot {

namespace {

// Quiet shots are tried at every this many steps of power.
constexpr int kQuietPowerStep = 8;
// The most power a quiet shot is tried at: half a step short of the gauge's end.
constexpr int kQuietMostPower = 255 - kQuietPowerStep / 2;

// The gauge misses by more at small powers, where it is stopped on a later
// sweep from a pace measured over fewer steps.
int power_margin(const PlanOptions& opt, int need) { return need < 48 ? opt.power_margin + 4 : opt.power_margin; }

void poll(const PlanOptions& opt) {
    if (opt.poll) opt.poll();
}

// What one plan knows of the field, and the best shot offered so far.
struct Planning {
    const Field& f;
    int own;
    XorShift& rng;
    const PlanOptions& opt;
    PlanResult result;
    int enemies = 0;
    const ThreatKeeper* threats = nullptr;
    bool have = false;
    Shot best;
    std::vector<QuietShot>& quiet;  // shots that break nothing, in case nothing breaks anything
    PlanMemory* memory;
    const std::vector<Point>* mine = nullptr;  // the drops planned for

    long danger(Point p) const { return threats->danger(p, own); }
    // Whether no quiet shot of this plan landed on `p` before.
    bool first_to(Point p) {
        if (!on_screen(p))
            return memory->landed_off.insert(std::uint64_t{std::uint32_t(p.x)} << 32 | std::uint32_t(p.y)).second;
        const std::size_t i = index_of(p);
        std::uint64_t& marks = memory->landed[i / 64];
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (marks & bit) return false;
        marks |= bit;
        return true;
    }
    void offer(const Shot& s) {
        ++result.candidates;
        if (!have || s.score > best.score) {
            best = s;
            have = true;
        }
    }
};

int hits_within(const std::vector<Hit>& hits, int power) {
    int n = 0;
    for (const Hit& h : hits) n += h.need <= power;
    return n;
}

// Every line from one drop: the shots that break something are offered, the
// landings of those that break nothing kept as quiet shots.
void shots_from(Planning& pl, std::size_t drop, const Flight& path, int a, const std::vector<Hit>& hits) {
    const Point d = (*pl.mine)[drop];
    const int last_need = path.last_need();
    for (const Hit& h : hits) {
        if (h.straight) pl.result.straight_free = true;
        const int margin = power_margin(pl.opt, h.need);
        const int power = std::min(255, h.need + margin);
        if (path.stuck && power > last_need) continue;
        Shot s;
        s.drop = d;
        s.angle = a;
        s.power = power;
        s.hits = hits_within(hits, power);
        s.landing = path.landing(power);
        s.score = 1000L * s.hits - h.need / 4;
        if (s.hits >= pl.enemies) s.score += 1000000;
        // A short gauge is the likelier miss: keep the full margin where it fits.
        if (power - h.need < margin) s.score -= 300L * (margin - (power - h.need));
        s.score += pl.rng.below(30);
        // Weighed once every line is flown (see choose_breaking).
        pl.memory->breaking.push_back(s);
        pl.have = true;
    }
    // Quiet shots matter only while nothing breaks anything.
    if (!hits.empty() || pl.have) return;
    // A spot's worth is the spot's alone, and of equals the earliest is
    // looked at first: only the first shot to land on a spot is kept.
    auto keep = [&](Point at, int power) {
        if (!pl.first_to(at)) return;
        pl.quiet.push_back({static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y),
                            static_cast<std::uint32_t>(drop), static_cast<std::uint16_t>(a),
                            static_cast<std::uint16_t>(power)});
    };
    const int most = path.stuck ? std::min(last_need, kQuietMostPower) : kQuietMostPower;
    // Each leg's moves follow on the last one's (bounces take none), so the
    // powers that end on a leg are those up to its last move.
    int power = kQuietPowerStep;
    Point at = path.start;
    for (const Leg& l : path.legs) {
        if (power > most) return;
        for (const int end = std::min(l.need0 + l.moves, most); power <= end; power += kQuietPowerStep)
            keep(l.target(power - l.need0), power);
        if (l.moves > 0) at = l.target(l.moves);
    }
    // Every power beyond the flight's moves (a flight walled in, with its
    // bounce on the spot) lands where it ends: on a spot taken once.
    if (power <= most) keep(at, power);
}

// The best of the shots that break something: the earliest of the highest
// scores less their danger. The danger only takes from a score, so the
// shots are weighed from the highest score down, and those that cannot come
// up to the best with no danger at all need none read.
void choose_breaking(Planning& pl) {
    std::vector<Shot>& shots = pl.memory->breaking;
    std::vector<std::uint32_t>& left = pl.memory->unweighed;
    left.resize(shots.size());
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = static_cast<std::uint32_t>(i);
    bool have = false;
    std::uint32_t first = 0;
    while (!left.empty()) {
        // The highest score not yet weighed, the earliest of equals.
        std::size_t k = 0;
        for (std::size_t j = 1; j < left.size(); ++j) {
            const long a = shots[left[j]].score, b = shots[left[k]].score;
            if (a > b || (a == b && left[j] < left[k])) k = j;
        }
        const std::uint32_t i = left[k];
        if (have && shots[i].score < pl.best.score) break;
        left[k] = left.back();
        left.pop_back();
        Shot s = shots[i];
        s.score -= 4 * pl.danger(s.landing);
        if (!have || s.score > pl.best.score || (s.score == pl.best.score && i < first)) {
            pl.best = s;
            first = i;
            have = true;
        }
    }
    pl.result.candidates += static_cast<int>(shots.size());
}

bool opens(const PlanOptions& opt, int need) { return need > 0 && need + power_margin(opt, need) <= 255; }

// Shots of a drop that break something next turn from where it lands: the
// angles whose first enemy hit comes at a power the gauge can give.
int openings_from(const Planning& pl, LookField& look, Point from) {
    int longest = 0;  // the largest need that opens
    for (int n = 255; n > 0 && !longest; --n) longest = opens(pl.opt, n) ? n : 0;
    std::array<int, 360> need{};
    look.first_hits(from, longest, need);
    int openings = 0;
    for (const int n : need) openings += opens(pl.opt, n);
    return openings;
}

// Nothing breaks anything now: go where the most shots will break something
// next turn, counted exactly for the likeliest spots; where no enemy line
// runs, the spots nearest the enemy by the open road.
void offer_openings(Planning& pl) {
    const Field& f = pl.f;
    PlanMemory& mem = *pl.memory;
    // Lines run both ways, near enough: where enemy lines run is where
    // lines to the enemy start. Every quiet spot is read, so the threat
    // counts are made whole at once.
    pl.threats->settle(pl.own);
    // Best first, the earlier of equals first; each spot is there once, and
    // only the best are looked at: the rest need no order, nor the road
    // searched as far as them.
    const std::size_t n = pl.quiet.size();
    mem.spot_at.resize(n);
    mem.spot_danger.resize(n);
    for (std::size_t i = 0; i < n; ++i) mem.spot_at[i] = {pl.quiet[i].x, pl.quiet[i].y};
    pl.threats->dangers(mem.spot_at, pl.own, mem.spot_danger);
    mem.spots.resize(n);
    for (std::size_t i = 0; i < n; ++i) mem.spots[i] = {mem.spot_at[i], mem.spot_danger[i]};
    const std::size_t spots = std::min(mem.spots.size(), static_cast<std::size_t>(std::max(pl.opt.lookahead_spots, 0)));
    rank_by_road(f, pl.own, mem.spots, spots, mem.roads, mem.order, mem.steps);
    const std::vector<std::pair<long, std::uint32_t>>& order = mem.order;
    mem.look.fill(f, pl.own);
    for (std::size_t k = 0; k < spots; ++k) {
        const QuietShot& q = pl.quiet[order[k].second];
        poll(pl.opt);
        Shot s;
        s.drop = (*pl.mine)[q.drop];
        s.angle = q.angle;
        s.power = q.power;
        s.landing = {q.x, q.y};
        const int openings = openings_from(pl, mem.look, s.landing);
        // Where nothing opens either, keep closing in on the enemy lines.
        s.score = openings > 0 ? 100000000L + 1000L * openings - pl.danger(s.landing)
                               : 4 * pl.danger(s.landing) - 8 * mem.steps[k];
        s.score += pl.rng.below(30);
        s.hits = 0;
        pl.offer(s);
    }
    pl.result.openings_looked = static_cast<int>(spots);
}

}  // namespace

PlanResult plan_shot(const Field& f, int own, XorShift& rng, const PlanOptions& opt) {
    std::optional<PlanMemory> own_memory;
    PlanMemory& mem = opt.memory ? *opt.memory : own_memory.emplace();
    mem.quiet.clear();
    mem.breaking.clear();
    mem.landed.assign(std::size_t{pc98::kScreenWidth} * pc98::kScreenHeight / 64, 0);
    mem.landed_off.clear();
    Planning pl{f, own, rng, opt, {}, 0, nullptr, false, {}, mem.quiet, &mem};
    // The threat counts keep the field's drops.
    mem.threats.update(f, opt.poll);
    pl.threats = &mem.threats;
    std::vector<Point> mine = mem.threats.drops(own);
    if (opt.only) mine.assign(1, *opt.only);
    if (mine.empty()) return pl.result;
    pl.mine = &mine;
    pl.enemies = static_cast<int>(mem.threats.others(own));
    // Every line of every drop may leave a quiet shot at each power step.
    mem.quiet.reserve(mine.size() * 360 * (256 / kQuietPowerStep));

    // Hits are looked for only where an enemy drop is near.
    mem.threats.near_drops(own, mem.near);
    for (std::size_t drop = 0; drop < mine.size(); ++drop) {
        const Point d = mine[drop];
        poll(opt);
        // The threat counts flew every drop's flights over this very field.
        const Fan* fan = mem.threats.fan(d);
        if (!fan) {
            trace_fan(f, d, mem.fan);
            fan = &mem.fan;
        }
        // The threat counts keep what their flights found from plan to plan.
        const std::array<std::vector<Hit>, 360>* kept = fan == &mem.fan ? nullptr : mem.threats.hits(d, own, mem.near);
        if (!kept)
            for (std::size_t a = 0; a < 360; ++a)
                hits_into(f, &mem.near, fan->flight(d, static_cast<int>(a)), own, mem.hits[a]);
        for (std::size_t a = 0; a < 360; ++a)
            shots_from(pl, drop, fan->flight(d, static_cast<int>(a)), static_cast<int>(a),
                       kept ? (*kept)[a] : mem.hits[a]);
    }
    if (pl.have) choose_breaking(pl);
    if (!pl.have && !pl.quiet.empty()) offer_openings(pl);
    if (!pl.have) {
        pl.best.drop = mine.front();
        pl.best.power = 1;
        pl.best.landing = mine.front();
    }
    pl.result.shot = pl.best;
    return pl.result;
}

}  // namespace bot
