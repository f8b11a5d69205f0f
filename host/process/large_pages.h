#pragma once
// The process's heap on the system's large pages, where it has them.

namespace host {

// From here on the heap grows on 2 MB pages where the system grants them
// when asked, large blocks included: a computer match touches several
// megabytes of fresh maps in its first plans, and a first touch of a small
// page costs as much as thousands of instructions. Memory use moves by the
// rounding to whole large pages. Once per process, before the game starts;
// under a cap on the process's memory, or elsewhere (another C library, a
// sanitizer's allocator), it does nothing.
void heap_on_large_pages();

}  // namespace host
