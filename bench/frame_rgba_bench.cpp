// How long one frame of the shown page takes to light through the palette.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/media/frame_rgba.h"

namespace {

// Fills the four-bit palette and page 0's planes from one generator, so a given seed gives the
// same picture each time; both benchmarks pass 7 and so light identical input.
void fill_random(pc98::Machine& m, unsigned seed) {
    std::mt19937 gen(seed);
    for (int p = 0; p < pc98::kPlanes; ++p) {
        for (auto& b : m.gvram.plane(0, p)) b = static_cast<std::uint8_t>(gen());
    }
    for (int i = 0; i < 16; ++i) {
        // Selects the entry first, since the three level writes below carry no index of their own.
        m.palette.write_index(static_cast<std::uint8_t>(i));
        m.palette.write_green(static_cast<std::uint8_t>(gen() & 15), 0);
        m.palette.write_red(static_cast<std::uint8_t>(gen() & 15), 0);
        m.palette.write_blue(static_cast<std::uint8_t>(gen() & 15), 0);
    }
}

void BM_frame_xrgb(benchmark::State& state) {
    pc98::Machine& m = pc98::machine();
    m.reset();
    fill_random(m, 7);
    std::vector<host::media::Xrgb> out(host::media::kFrameWidth * host::media::kFrameHeight);
    for (auto _ : state) {
        // The capture sits inside the timed loop, so its cost counts along with the conversion.
        host::media::ShownPage::capture(m).to_xrgb(out.data(), host::media::kFrameWidth);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts the plane bytes of one page per frame, not the larger output in pixels.
    state.SetBytesProcessed(state.iterations() * pc98::kPlanes * pc98::kPlaneBytes);
}
BENCHMARK(BM_frame_xrgb);

// The reference a pixel at a time, to show what the byte-column method buys.
void BM_frame_by_pixel(benchmark::State& state) {
    pc98::Machine& m = pc98::machine();
    m.reset();
    fill_random(m, 7);
    std::vector<host::media::Xrgb> out(host::media::kFrameWidth * host::media::kFrameHeight);
    for (auto _ : state) {
        // Rebuilt every iteration, so the palette's conversion is part of the frame's time.
        const host::media::XrgbPalette lut = host::media::palette_xrgb(m.palette.entries());
        for (int y = 0; y < host::media::kFrameHeight; ++y) {
            for (int x = 0; x < host::media::kFrameWidth; ++x) {
                // Rows lie end to end: x 3, y 2 lands at 2 * kFrameWidth + 3.
                out[static_cast<std::size_t>(y * host::media::kFrameWidth + x)] = lut[m.gvram.pixel(0, x, y)];
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frame_by_pixel);

}  // namespace
