#include "machine/machine.h"

namespace pc98 {

namespace {

// The system's own handlers for the vectors the program takes over.
void default_copy_handler() { ++machine().hardcopies; }                // INT 05h: hard copy
void default_stop_handler() { machine().break_pending = true; }        // INT 06h: STOP is a break
void default_break_handler() { throw ProgramExit{kBreakExitStatus}; }  // INT 23h: end the program

}  // namespace

Machine the_machine;

Machine::Machine() { reset(); }

void Machine::reset(const MachineConfig& config) {
    config_ = config;
    clock.reset();
    gvram.reset();
    palette.reset();
    display.reset();
    beeper.reset(config.eight_mhz_clock);
    keyboard.reset();
    console.reset();
    vectors.reset();
    vectors.install_system(0x05, 0x0010, default_copy_handler);
    vectors.install_system(0x06, 0x0020, default_stop_handler);
    vectors.install_system(0x23, 0x0030, default_break_handler);
    hardcopies = 0;
    break_pending = false;
    timer.reset();
    frame_listeners_.clear();
    frames_scheduled_ = false;
    files_.reset();
}

std::uint8_t Machine::in(std::uint16_t port) {
    clock.advance(kPortCost);
    const Nanos t = clock.now();
    switch (port) {
        case 0x60: return display.text_status(t);
        case 0xA0: return display.graphics_status(t);
        case 0x42: return beeper.read_port_b();
        default: return 0xFF;  // nothing answers
    }
}

std::uint8_t Machine::wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
    const bool display_port = port == 0x60 || port == 0xA0;
    for (;;) {
        if (display_port) {
            // Between events and pacer calls the status is a function of the
            // time alone, so the reads that come before the first match or
            // the first wake can be stepped over: the k-th read from t0 is at
            // t0 + k * kPortCost.
            const Nanos t0 = clock.now();
            const Nanos wake = clock.next_wake();
            // The first read at or after a moment (always after t0).
            auto read_at_or_after = [t0](Nanos at) {
                return at <= t0 + kPortCost ? Nanos{1} : (at - t0 - 1) / kPortCost + 1;
            };
            const Nanos wake_read = read_at_or_after(wake);
            Nanos k = 1;
            while (k < wake_read) {
                const Nanos t = t0 + k * kPortCost;
                const std::uint8_t v = port == 0x60 ? display.text_status(t) : display.graphics_status(t);
                if ((v & mask) == want) break;
                k = std::min(wake_read, read_at_or_after(display.next_change(t)));
            }
            // Read k is done for real: it is the match, or an event or the
            // pacer precedes it and may change what it reads.
            clock.pass_quietly(t0 + (k - 1) * kPortCost);
        }
        const std::uint8_t v = in(port);
        if ((v & mask) == want) return v;
    }
}

void Machine::out(std::uint16_t port, std::uint8_t v) {
    clock.advance(kPortCost);
    const Nanos t = clock.now();
    switch (port) {
        case 0x6A: palette.write_mode(v); break;
        case 0x6C: palette.write_border(v); break;
        case 0x7C: gvram.write_charger_mode(v); break;
        case 0x7E: gvram.write_charger_tile(v); break;
        case 0xA4: gvram.select_display_page(v); break;
        case 0xA6: gvram.select_drawing_page(v); break;
        case 0xA8:
        case 0xAA:
        case 0xAC:
        case 0xAE: palette.write_port(port, v, t); break;
        case 0x37: beeper.write_port_c_control(v, t); break;
        case 0x3FDB: beeper.write_counter(v, t); break;
        default: break;
    }
}

void Machine::int18(Regs& r) {
    clock.advance(kBiosCallCost);
    switch (r.ah()) {
        case 0x04: r.set_ah(keyboard.group_state(r.al())); break;
        case 0x40: display.graphics_shown = true; break;
        case 0x41: display.graphics_shown = false; break;
        case 0x42:
            display.graphics_mode = r.ch();
            display.graphics_mode_set = true;
            break;
        default: break;
    }
}

void Machine::int1c(Regs& r) {
    clock.advance(kBiosCallCost);
    if (r.ah() != 0x02) return;
    const FarPtr handler{r.bx, r.es};
    timer.request(r.cx, [this, handler] {
        if (Routine fn = vectors.routine_at(handler)) fn();
    });
}

void Machine::raise_interrupt(std::uint8_t n) {
    const Routine fn = vectors.routine_at(vectors.get(n));
    if (!fn) return;
    clock.run_as_interrupt([fn] { fn(); });
}

// DOS looks for a break before console input and status calls; the program's
// INT 23h handler decides what happens (the system's ends the program).
void Machine::dos_break_check() {
    if (!break_pending) return;
    break_pending = false;
    raise_interrupt(0x23);
}

void Machine::wait_for_char() {
    while (!keyboard.has_char()) clock.advance_to_next_event(kMilli);
}

void Machine::int21(Regs& r) {
    clock.advance(kDosCallCost);
    switch (r.ah()) {
        case 0x01:  // input with echo
            dos_break_check();
            wait_for_char();
            r.set_al(keyboard.pop_char());
            console.write(r.al());
            break;
        case 0x06:  // direct console I/O
            if (r.dl() == 0xFF) {
                r.set_al(keyboard.has_char() ? keyboard.pop_char() : 0);
            } else {
                console.write(r.dl());
            }
            break;
        case 0x07:  // input, no echo, no break check
            wait_for_char();
            r.set_al(keyboard.pop_char());
            break;
        case 0x08:  // input, no echo
            dos_break_check();
            wait_for_char();
            r.set_al(keyboard.pop_char());
            break;
        case 0x0B:  // input status
            dos_break_check();
            r.set_al(keyboard.has_char() ? 0xFF : 0x00);
            break;
        case 0x0C: {  // flush, then run input function AL
            dos_break_check();
            keyboard.flush();
            const std::uint8_t fn = r.al();
            if (fn == 0x01 || fn == 0x06 || fn == 0x07 || fn == 0x08) {
                r.set_ah(fn);
                int21(r);
            }
            break;
        }
        case 0x25: vectors.set(r.al(), FarPtr{r.dx, r.ds}); break;
        case 0x35: {
            const FarPtr p = vectors.get(r.al());
            r.bx = p.offset;
            r.es = p.segment;
            break;
        }
        case 0x4C: throw ProgramExit{r.al()};
        default: break;
    }
}

int Machine::dos_open(const char* name) {
    clock.advance(kDosCallCost);
    if (!files_ || name == nullptr || *name == '\0') return -1;
    return files_->open(name);
}

std::size_t Machine::dos_read(int handle, std::uint8_t* buf, std::size_t n) {
    clock.advance(kDosCallCost);
    return files_ && handle >= 0 ? files_->read(handle, buf, n) : 0;
}

void Machine::dos_close(int handle) {
    clock.advance(kDosCallCost);
    if (files_ && handle >= 0) files_->close(handle);
}

void Machine::key_down(std::uint8_t code) {
    clock.run_as_interrupt([&] {
        const bool ctrl = keyboard.held(key::ctrl);
        keyboard.set_held(code, true);
        if (auto ch = key_character(code, ctrl)) {
            keyboard.push_char(*ch);
            if (*ch == 0x03) break_pending = true;
        }
        if (code == key::copy) raise_interrupt(0x05);
        if (code == key::stop) raise_interrupt(0x06);
    });
}

void Machine::key_up(std::uint8_t code) { keyboard.set_held(code, false); }

void Machine::type_byte(std::uint8_t b) {
    keyboard.push_char(b);
    if (b == 0x03) break_pending = true;
}

void Machine::schedule_key(Nanos at, std::uint8_t code, bool down) {
    clock.schedule(at, EventKind::host_input, [this, code, down] { down ? key_down(code) : key_up(code); });
}

void Machine::schedule_type(Nanos at, std::uint8_t b) {
    clock.schedule(at, EventKind::host_input, [this, b] { type_byte(b); });
}

void Machine::add_frame_listener(std::function<void(Machine&)> listener) {
    frame_listeners_.push_back(std::move(listener));
    if (!frames_scheduled_) {
        frames_scheduled_ = true;
        clock.schedule(DisplayStatus::next_frame_start(clock.now()), EventKind::observer, [this] { frame_event(); });
    }
}

void Machine::frame_event() {
    clock.schedule(clock.now() + kFrameTime, EventKind::observer, [this] { frame_event(); });
    for (auto& l : frame_listeners_) l(*this);
}

std::time_t Machine::calendar_time() const {
    return config_.calendar_start + static_cast<std::time_t>(clock.now() / (1000 * kMilli));
}

}  // namespace pc98
