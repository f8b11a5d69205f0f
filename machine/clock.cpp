#include "machine/clock.h"

#include <algorithm>

namespace pc98 {

void Clock::reset() {
    now_ = 0;
    next_id_ = 1;
    interrupt_depth_ = 0;
    interrupts_ = Queue{};
    observers_ = Queue{};
    cancelled_.clear();
    pacer_ = nullptr;
    last_paced_ = 0;
}

std::uint64_t Clock::schedule(Nanos at, EventKind kind, Action action) {
    const std::uint64_t id = next_id_++;
    (kind == EventKind::interrupt ? interrupts_ : observers_).push(Event{at, id, std::move(action)});
    return id;
}

void Clock::cancel(std::uint64_t id) { cancelled_.push_back(id); }

void Clock::pop_cancelled(Queue& q) {
    while (!q.empty()) {
        auto it = std::find(cancelled_.begin(), cancelled_.end(), q.top().id);
        if (it == cancelled_.end()) return;
        cancelled_.erase(it);
        q.pop();
    }
}

void Clock::run_as_interrupt(const std::function<void()>& fn) {
    ++interrupt_depth_;
    try {
        fn();
    } catch (...) {
        --interrupt_depth_;
        throw;
    }
    --interrupt_depth_;
}

// Runs the earliest event due at or before `limit`, if any. Observers win
// ties so a screenshot at time T shows the screen before T's key arrives.
bool Clock::run_one_due(Nanos limit) {
    pop_cancelled(observers_);
    pop_cancelled(interrupts_);
    const bool obs = !observers_.empty() && observers_.top().at <= limit;
    const bool irq = !in_interrupt() && !interrupts_.empty() && interrupts_.top().at <= limit;
    if (!obs && !irq) return false;
    const bool take_obs = obs && (!irq || observers_.top().at <= interrupts_.top().at);
    Queue& q = take_obs ? observers_ : interrupts_;
    Event ev = q.top();
    q.pop();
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
    while (run_one_due(target)) {
        target = std::max(target, now_);
    }
    now_ = target;
    pace();
}

void Clock::advance_to_next_event(Nanos limit) {
    pop_cancelled(observers_);
    pop_cancelled(interrupts_);
    Nanos next = now_ + limit;
    if (!observers_.empty()) next = std::min(next, observers_.top().at);
    if (!in_interrupt() && !interrupts_.empty()) next = std::min(next, interrupts_.top().at);
    advance(next > now_ ? next - now_ : 0);
}

void Clock::set_stop_time(Nanos at) {
    schedule(at, EventKind::observer, [this] { throw MachineStopped{now_}; });
}

void Clock::set_pacer(std::function<void(Nanos)> pacer, Nanos granularity) {
    pacer_ = std::move(pacer);
    pace_granularity_ = granularity;
    last_paced_ = now_;
}

void Clock::pace() {
    if (pacer_ && now_ - last_paced_ >= pace_granularity_) {
        last_paced_ = now_;
        pacer_(now_);
    }
}

}  // namespace pc98
