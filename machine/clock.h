#pragma once
// One clock for the whole machine. Time is virtual nanoseconds since the
// program's main started; every device reads it, nothing reads wall time.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace pc98 {

using Nanos = std::uint64_t;

// A moment that never comes.
constexpr Nanos kNever = ~Nanos{0};

constexpr Nanos kMicro = 1000;
constexpr Nanos kMilli = 1000 * kMicro;

// What a port access or a service call costs the clock.
constexpr Nanos kPortCost = 1 * kMicro;
constexpr Nanos kBiosCallCost = 10 * kMicro;
constexpr Nanos kDosCallCost = 20 * kMicro;

// The machine stops (headless --until, or a limit set by the host).
struct MachineStopped {
    Nanos at;
};

// What an event is. Observers only look at the machine (screenshots, frames
// for the window) and may run at any moment. The others are interrupts: they
// run machine or program code and are held back while an interrupt handler
// runs, as the CPU's interrupt flag would.
//
// Events due at one moment run in the order of this list, and only events of
// one kind in the order they were scheduled: a key pressed live is scheduled
// just before its moment, the same key in a replay long before, and both
// runs must still order it alike against the timer. Observers come first, so
// a screenshot at time T shows the screen before T's key arrives.
enum class EventKind {
    observer,
    host_input,      // keys reaching the keyboard
    interval_timer,  // the BIOS interval timer's call
};

class Clock {
public:
    using Action = std::function<void()>;

    Nanos now() const { return now_; }

    // Let dt pass, running every event that falls due on the way.
    void advance(Nanos dt);
    // Jump to the earliest pending event (or by `limit` if none is sooner).
    void advance_to_next_event(Nanos limit);

    std::uint64_t schedule(Nanos at, EventKind kind, Action action);
    void cancel(std::uint64_t id);

    bool in_interrupt() const { return interrupt_depth_ > 0; }
    // Runs `fn` as interrupt context: further interrupts wait until it ends.
    void run_as_interrupt(const std::function<void()>& fn);

    // The machine stops at `at`, after every observer due by then.
    void set_stop_time(Nanos at);

    // Called as time passes, no more often than every `granularity`, so a
    // windowed host can hold virtual time to wall time.
    void set_pacer(std::function<void(Nanos)> pacer, Nanos granularity);

    // The earliest moment at which letting time pass would run an event or
    // call the pacer (interrupts count only outside interrupt handlers); it
    // may be now or past when something is already due.
    Nanos next_wake();
    // Lets time pass to `t` with nothing to run: only for a `t` before
    // next_wake(), when advancing there one step or many would do nothing but
    // move the clock. A later `t` is advanced to the ordinary way.
    void pass_quietly(Nanos t);

    void reset();

private:
    struct Event {
        Nanos at;
        EventKind kind;
        std::uint64_t id;
        Action action;
        bool cancelled = false;  // dropped when it comes to the head; not part of the order
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            if (a.at != b.at) return a.at > b.at;
            if (a.kind != b.kind) return a.kind > b.kind;
            return a.id > b.id;
        }
    };
    // A queue whose events a cancel can reach.
    struct Queue : std::priority_queue<Event, std::vector<Event>, Later> {
        using priority_queue::c;
    };

    bool run_one_due(Nanos limit);
    static void pop_cancelled(Queue& q) {
        while (!q.empty() && q.top().cancelled) q.pop();
    }
    // Drops cancelled events from the queues' heads and makes the cached due
    // times exact.
    void refresh_due();
    Nanos earliest_due() const { return std::min(observer_due_, in_interrupt() ? kNever : interrupt_due_); }
    void pace();

    Nanos now_ = 0;
    std::uint64_t next_id_ = 1;
    int interrupt_depth_ = 0;
    Queue interrupts_;
    Queue observers_;
    // No later than the earliest live event of each queue (exact after
    // refresh_due; a cancel may leave them early, never late), so that
    // time can pass without queue work while nothing is due.
    Nanos observer_due_ = kNever;
    Nanos interrupt_due_ = kNever;
    std::function<void(Nanos)> pacer_;
    Nanos pace_granularity_ = kMilli;
    Nanos last_paced_ = 0;
};

}  // namespace pc98
