/*
 * Moves virtual time forward and runs the events that fall due on the way. advance() has
 * run_one_due() take them one by one from the two queues, then sets now_ and gives the pacer its
 * turn. The cached due times let it skip the queues while nothing is due: schedule() can only
 * lower them, and refresh_due() makes them exact.
 */
#include "machine/clock.h"

#include <algorithm>
#include <utility>

namespace pc98 {

void Clock::reset() {
    now_ = 0;
    next_id_ = 1;
    interrupt_depth_ = 0;
    interrupts_ = Queue{};
    observers_ = Queue{};
    observer_due_ = interrupt_due_ = kNever;
    pacer_ = nullptr;
    last_paced_ = 0;
}

std::uint64_t Clock::schedule(Nanos at, EventKind kind, Action action) {
    const std::uint64_t id = next_id_++;
    if (kind != EventKind::observer) {
        interrupts_.push(Event{at, kind, id, std::move(action), false});
        interrupt_due_ = std::min(interrupt_due_, at);
    } else {
        observers_.push(Event{at, kind, id, std::move(action), false});
        observer_due_ = std::min(observer_due_, at);
    }
    return id;
}

void Clock::cancel(std::uint64_t id) {
    // The queues hold a few events: marked where it stands, once, rather
    // than looked for again each time the heads are looked at.
    for (Queue* q : {&interrupts_, &observers_}) {
        for (Event& e : q->c) {
            if (e.id == id) {
                e.cancelled = true;
                return;
            }
        }
    }
}

void Clock::refresh_due() {
    pop_cancelled(observers_);
    pop_cancelled(interrupts_);
    observer_due_ = observers_.empty() ? kNever : observers_.top().at;
    interrupt_due_ = interrupts_.empty() ? kNever : interrupts_.top().at;
}

void Clock::run_as_interrupt(const std::function<void()>& fn) {
    ++interrupt_depth_;
    try {
        fn();
    } catch (...) {
        // The depth must drop on a throw too, such as a stop that falls due while fn advances the
        // clock; otherwise interrupts would stay held back.
        --interrupt_depth_;
        throw;
    }
    --interrupt_depth_;
}

// Runs the earliest event due at or before `limit`, if any; ties go by kind
// (EventKind).
bool Clock::run_one_due(Nanos limit) {
    refresh_due();
    const bool obs = !observers_.empty() && observers_.top().at <= limit;
    const bool irq = !in_interrupt() && !interrupts_.empty() && interrupts_.top().at <= limit;
    if (!obs && !irq) return false;
    const bool take_obs = obs && (!irq || observers_.top().at <= interrupts_.top().at);
    Queue& q = take_obs ? observers_ : interrupts_;
    // Moved out rather than copied (an action's copy may allocate): the
    // queue's order reads only the time, kind and number, which stay.
    Event ev = std::move(const_cast<Event&>(q.top()));
    q.pop();
    // The event is off its queue and the due times are exact before the action runs, since the
    // action may itself schedule, cancel or advance.
    refresh_due();
    // An interrupt held back by a handler may be overdue: due at 100 but run at 130, it leaves
    // now_ at 130.
    now_ = std::max(now_, ev.at);
    if (take_obs) {
        ev.action();
    } else {
        run_as_interrupt(ev.action);
    }
    return true;
}

void Clock::advance(Nanos dt) {
    Nanos target = now_ + dt;
    if (target >= earliest_due()) {
        while (run_one_due(target)) {
            // An action may advance the clock itself: with a target of 1000, one that ends at 1200
            // moves the target there, so time never steps back below.
            target = std::max(target, now_);
        }
    }
    now_ = target;
    pace();
}

void Clock::advance_to_next_event(Nanos limit) {
    refresh_due();
    const Nanos next = std::min(now_ + limit, earliest_due());
    // An overdue event gives advance(0), which still runs it.
    advance(next > now_ ? next - now_ : 0);
}

Nanos Clock::next_wake() {
    refresh_due();
    const Nanos pace_at = pacer_ ? last_paced_ + pace_granularity_ : kNever;
    return std::min(earliest_due(), pace_at);
}

void Clock::pass_quietly(Nanos t) {
    if (t <= now_) return;
    if (t < next_wake()) {
        now_ = t;
    } else {
        advance(t - now_);
    }
}

void Clock::set_stop_time(Nanos at) {
    // The throw leaves advance() before it moves now_ on to its target.
    schedule(at, EventKind::observer, [this] { throw MachineStopped{now_}; });
}

void Clock::set_pacer(std::function<void(Nanos)> pacer, Nanos granularity) {
    pacer_ = std::move(pacer);
    pace_granularity_ = granularity;
    last_paced_ = now_;
}

void Clock::pace() {
    if (pacer_ && now_ - last_paced_ >= pace_granularity_) {
        // Counted from now_, so a jump over many granules makes one call, not a burst.
        last_paced_ = now_;
        pacer_(now_);
    }
}

}  // namespace pc98
