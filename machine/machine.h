#pragma once
// The emulated PC-9801: its devices on one clock, the port map, the BIOS and
// DOS services the program calls, and the events that hosts feed in.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "machine/beeper.h"
#include "machine/clock.h"
#include "machine/console.h"
#include "machine/disk.h"
#include "machine/display_status.h"
#include "machine/graphics_memory.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/palette.h"
#include "machine/vectors.h"

namespace pc98 {

// The program ended through DOS (function 4Ch, or a break).
struct ProgramExit {
    int status;
};

// What DOS's own Ctrl-C handler ends a program with, as shells report an interrupt.
constexpr int kBreakExitStatus = 130;

// Registers as the services see them.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, ds = 0, es = 0;
    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

struct MachineConfig {
    bool eight_mhz_clock = false;                // port 42h bit 5, beeper counter clock
    std::optional<std::uint16_t> seed_override;  // host --seed: the generator's seed
    std::time_t calendar_start = 0;              // calendar time when main starts
};

class Machine {
public:
    Machine();

    void reset(const MachineConfig& config = {});
    const MachineConfig& config() const { return config_; }

    // Ports (each access costs kPortCost).
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    // The poll loop `do v = in(port); while ((v & mask) != want);`, returning
    // the last value read. It ends at the same moment, with the same events
    // run at the same moments and the pacer called as often, but for the
    // display status ports it reads only where something could differ: at
    // a blank's edge, where an event or the pacer is due, and the final read.
    std::uint8_t wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want);

    // CPU memory accesses to graphics memory by segment and offset.
    std::uint8_t read_memory(std::uint16_t segment, std::uint32_t offset) const {
        return gvram.read(plane_of_segment(segment), offset);
    }
    void write_memory(std::uint16_t segment, std::uint32_t offset, std::uint8_t value) {
        gvram.write(plane_of_segment(segment), offset, value);
    }
    // A word (2) or a double word (4) stored low byte first.
    void write_memory(std::uint16_t segment, std::uint16_t offset, std::uint32_t value, int bytes) {
        gvram.write_bytes(plane_of_segment(segment), offset, value, bytes);
    }

    // BIOS and DOS services (each call costs its service cost).
    void int18(Regs& r);  // PC-9801 BIOS: keyboard, graphics
    void int1c(Regs& r);  // PC-9801 BIOS: interval timer
    void int21(Regs& r);  // DOS

    // Runs the routine that vector n names, as an interrupt.
    void raise_interrupt(std::uint8_t n);

    // Input as hardware sees it; these run as the keyboard interrupt.
    void key_down(std::uint8_t code);
    void key_up(std::uint8_t code);
    void type_byte(std::uint8_t b);
    // The same, at a later virtual time.
    void schedule_key(Nanos at, std::uint8_t code, bool down);
    void schedule_type(Nanos at, std::uint8_t b);

    // Called at the start of every frame's vertical blank.
    void add_frame_listener(std::function<void(Machine&)> listener);

    // Calendar seconds now, for the C library's time().
    std::time_t calendar_time() const;

    // The interval timer's pending request, for tests.
    bool timer_armed() const { return timer.armed(); }
    Nanos timer_due() const { return timer.due(); }

    // DOS file handles (functions 3Dh, 3Fh, 3Eh); names pass as text
    // rather than through DS:DX. Each call costs a DOS call.
    int dos_open(const char* name);  // handle, or -1
    std::size_t dos_read(int handle, std::uint8_t* buf, std::size_t n);
    void dos_close(int handle);
    void set_file_store(std::shared_ptr<FileStore> store) { files_ = std::move(store); }
    const std::shared_ptr<FileStore>& file_store() const { return files_; }

    Clock clock;
    IntervalTimer timer{clock};
    GraphicsMemory gvram;
    Palette palette;
    DisplayStatus display;
    Beeper beeper;
    Keyboard keyboard;
    Console console;
    Vectors vectors;

    // What the system's default handlers have seen.
    int hardcopies = 0;  // COPY through the default INT 05h handler
    bool break_pending = false;

private:
    void dos_break_check();
    void wait_for_char();
    void frame_event();

    MachineConfig config_;
    std::vector<std::function<void(Machine&)>> frame_listeners_;
    bool frames_scheduled_ = false;
    std::shared_ptr<FileStore> files_;
};

// The one machine of the process. Nothing uses it before main starts; it is
// reached directly, as every service call and memory access of the program
// starts here.
extern Machine the_machine;
inline Machine& machine() { return the_machine; }

}  // namespace pc98
