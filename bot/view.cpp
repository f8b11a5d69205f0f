#include "bot/view.h"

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

void View::look(const pc98::Machine& m) {
    screen_.take(m);
    changed();
}

void View::show(const Screen& s) {
    screen_ = s;
    changed();
}

std::optional<Point> View::highlight() {
    return cached(highlight_, [&] { return screen_.first(colour::highlight, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom); });
}
std::optional<Point> View::marker() {
    return cached(marker_, [&] { return screen_.first(colour::marker, 0, 0, kMarkerRight, kMarkerBottom); });
}
int View::lit_turn_marker() {
    return cached(turn_, [&] { return bot::lit_turn_marker(screen_); });
}
bool View::winner_shown() {
    return cached(winner_, [&] { return bot::winner_shown(screen_); });
}
int View::gauge_length() {
    return cached(gauge_, [&] { return bot::gauge_length(screen_); });
}

}  // namespace bot
