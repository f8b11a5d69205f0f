#include "src/platform/clib.h"

#include <array>

#include "machine/machine.h"

namespace platform {

namespace {
std::uint32_t rand_next = 1;
}

int c_rand() {
    rand_next = rand_next * 1103515245u + 12345u;
    return static_cast<int>((rand_next / 65536u) % 32768u);
}

std::uint32_t c_rand_state() { return rand_next; }

// The host may fix the seed from outside (--seed); the program's own choice
// of seed is then replaced, and nothing else about the generator changes.
void c_srand(unsigned seed) {
    const auto& override_seed = pc98::machine().config().seed_override;
    rand_next = override_seed ? *override_seed : seed;
}

std::time_t c_time() { return pc98::machine().calendar_time(); }

struct CFile {
    int handle;
    std::array<std::uint8_t, 512> buffer;
    std::size_t fill = 0;
    std::size_t pos = 0;
};

namespace {
// Files a program can hold open at once, as DOS's default FILES= gave it.
constexpr int kMaxFiles = 8;
std::array<CFile, kMaxFiles> files;
std::array<bool, kMaxFiles> in_use{};
}  // namespace

CFile* c_fopen_read(const char* name) {
    int slot = 0;
    while (slot < kMaxFiles && in_use[slot]) ++slot;
    if (slot == kMaxFiles) return nullptr;
    const int h = pc98::machine().dos_open(name);
    if (h < 0) return nullptr;
    in_use[slot] = true;
    files[slot].handle = h;
    files[slot].fill = files[slot].pos = 0;
    return &files[slot];
}

int c_fgetc(CFile* f) {
    if (f->pos == f->fill) {
        f->fill = pc98::machine().dos_read(f->handle, f->buffer.data(), f->buffer.size());
        f->pos = 0;
        if (f->fill == 0) return kEof;
    }
    return f->buffer[f->pos++];
}

void c_fclose(CFile* f) {
    pc98::machine().dos_close(f->handle);
    in_use[static_cast<std::size_t>(f - files.data())] = false;
}

}  // namespace platform
