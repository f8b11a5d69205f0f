#pragma once
// The parts of the C library the game uses that touch the machine: the
// pseudo-random generator, the calendar clock and buffered file reading
// over DOS handles.
#include <cstdint>
#include <ctime>

namespace platform {

constexpr int kRandMax = 32767;

// The C standard's portable generator: the same sequence for the same seed
// on every host.
int c_rand();
void c_srand(unsigned seed);
std::time_t c_time();
// The generator's state, for the host's check that two runs still agree.
std::uint32_t c_rand_state();

struct CFile;
constexpr int kEof = -1;

CFile* c_fopen_read(const char* name);  // binary read; nullptr when it cannot be opened
int c_fgetc(CFile* f);                  // next byte 0-255, or kEof
void c_fclose(CFile* f);

}  // namespace platform
