#pragma once
// What the page lends the machine, implemented in JavaScript (library.js).
#include <cstdint>

extern "C" {
// Ends a slice: the page draws the shown page and hands the browser its
// turn; returns at the next animation frame (paced) or at once after the
// browser's pending events (fast). The machine's stack is put aside meanwhile.
void gx_page_slice_end(int fast);
// The beeper's samples of the slice, for the page's sound queue.
void gx_page_samples(const std::int16_t* samples, int count);
// The next key event the page has queued: 0 for none, -1 to let go of every
// key, else 2 * (page key + 1) + (1 when pressed).
int gx_page_next_key();
// Wall time in milliseconds, for pacing.
double gx_page_now();
// A follower's hold and a link's waits: the page draws what the machine
// shows and has its turn until gx_page_wake() or `ms` have passed; the
// machine's stack is put aside meanwhile.
void gx_page_wait(int ms);
// Something came in for a wait (a line, the connection's end).
void gx_page_wake();
}
