#include "host/process/large_pages.h"

#include <cstdint>
#include <cstdlib>  // and with it the C library's own macros

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define GLOOBIX_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLOOBIX_OWN_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(GLOOBIX_OWN_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace host {

#if defined(__GLIBC__) && !defined(GLOOBIX_OWN_ALLOCATOR) && defined(MADV_HUGEPAGE)

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// How far the heap grows past a request: the span asked for large pages.
// A large page counts whole once touched, and the players' maps leave parts
// of their blocks untouched: 10 MB holds a short match's heap and keeps a
// long one's peak within 2 MB of what small pages take.
constexpr int kHeapPad = 10 << 20;
// Blocks up to this size come from the heap rather than from maps of their
// own (each a fresh set of small pages, given back when freed).
constexpr int kOwnMapFrom = 32 << 20;

// Never freed: the heap below the first large page, which the spacer spans.
void* spacer = nullptr;

// Whether the process's memory is capped: the pad and the rounding to large
// pages would count against the cap, so the heap takes only what is asked.
bool memory_capped() {
    rlimit space{}, data{};
    return getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY || getrlimit(RLIMIT_DATA, &data) != 0 ||
           data.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void heap_on_large_pages() {
    if (spacer != nullptr || memory_capped()) return;
    if (mallopt(M_MMAP_THRESHOLD, kOwnMapFrom) == 0 || mallopt(M_TRIM_THRESHOLD, 2 * kHeapPad) == 0 ||
        mallopt(M_TOP_PAD, kHeapPad) == 0) {
        return;
    }
    // The heap ends in its top block, which ends at the break. A large page
    // takes a whole aligned 2 MB of a mapping that no small page has touched
    // yet, so the blocks already made stay on small pages and the spacer
    // reaches from the top block's start to a boundary past the break: the
    // heap grows (by the pad as well) and the next block's memory starts on
    // it, its 16-byte header (written before the pages are asked for) just
    // below.
    const auto brk_now = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t top_size = mallinfo2().keepcost;
    if (brk_now == static_cast<std::uintptr_t>(-1) || top_size == 0 || top_size > brk_now) return;
    const std::uintptr_t top_start = brk_now - top_size;
    const std::uintptr_t boundary = (brk_now + 4096 + kLargePage - 1) & ~(kLargePage - 1);
    // A block's size counts its 8-byte header; its memory starts 16 bytes in.
    spacer = std::malloc(boundary - 16 - top_start - 8);
    if (spacer == nullptr) return;
    char* const brk_ptr = static_cast<char*>(sbrk(0));
    const auto brk_after = reinterpret_cast<std::uintptr_t>(brk_ptr);
    const std::uintptr_t end = brk_after & ~(kLargePage - 1);
    // Anything else (a block found elsewhere, a heap not grown in place)
    // leaves the heap as it was, on small pages.
    if (reinterpret_cast<std::uintptr_t>(spacer) != top_start + 16 || end <= boundary) return;
    madvise(brk_ptr - (brk_after - boundary), end - boundary, MADV_HUGEPAGE);
}

#else

void heap_on_large_pages() {}

#endif

}  // namespace host
