/*
 * Builds a PNG in memory from an indexed picture. The rows, each behind its filter byte, are
 * packed into a single deflate block by a greedy search at two distances, then wrapped with a
 * checksum as a zlib stream and written out in chunks. The bit writer puts the packed bits
 * straight into the output vector, so it has to be finished before that vector is used.
 */
#include "host/web/png_encoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace host::web {

namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Extra bits and block headers go least significant bit first.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            acc_ |= ((value >> i) & 1u) << fill_;
            if (++fill_ == 8) flush_byte();
        }
    }
    // Huffman codes go most significant bit first.
    void code(std::uint32_t value, int count) {
        // The bits are sent one at a time from the top: code(6, 3) writes 1, 1, 0, where bits(6,
        // 3) would write 0, 1, 1.
        for (int i = count - 1; i >= 0; --i) bits((value >> i) & 1u, 1);
    }
    void finish() {
        // The unused high bits of the last byte stay 0. Without this call up to seven bits would
        // be lost.
        if (fill_ > 0) flush_byte();
    }

private:
    void flush_byte() {
        out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint32_t acc_ = 0;
    int fill_ = 0;
};

// Entry l covers the lengths from its base on, told apart by its extra bits: 19 with 2 extra bits
// stands for 19 to 22. The distance tables below work the same way.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The fixed literal/length code of deflate.
void literal_or_length(BitWriter& w, int symbol) {
    // Symbol 65 becomes 0x30 + 65 = 0x71 in 8 bits, and 200 becomes 0x190 + 56 = 0x1C8 in 9. The
    // end mark, 256, is seven zero bits.
    if (symbol < 144) {
        w.code(static_cast<std::uint32_t>(0x30 + symbol), 8);
    } else if (symbol < 256) {
        w.code(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
    } else if (symbol < 280) {
        w.code(static_cast<std::uint32_t>(symbol - 256), 7);
    } else {
        w.code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
    }
}

void match(BitWriter& w, int length, int distance) {
    // Searching from the top finds the largest base that fits, and gives 258 its own entry. The
    // length must be at least 3 and the distance at least 1, or the searches run off the front of
    // the tables. Length 20 at distance 641 gives symbol 269 with extra 1 in 2 bits, then distance
    // code 18 with extra 128 in 8 bits.
    int l = 28;
    while (kLengthBase[l] > length) --l;
    literal_or_length(w, 257 + l);
    w.bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    w.code(static_cast<std::uint32_t>(d), 5);
    w.bits(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

std::vector<std::uint8_t> deflate_fixed(const std::vector<std::uint8_t>& data, std::size_t row_stride) {
    constexpr int kMinMatch = 3, kMaxMatch = 258;
    std::vector<std::uint8_t> out;
    BitWriter w(out);
    w.bits(1, 1);  // the last block
    w.bits(1, 2);  // fixed codes
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        int best = 0;
        std::size_t best_distance = 0;
        for (const std::size_t distance : {std::size_t{1}, row_stride}) {
            // A match cannot reach back before the start of the data, so the first row has only
            // the byte before to match.
            if (distance == 0 || distance > i) continue;
            int len = 0;
            while (len < kMaxMatch && i + len < n && data[i + len] == data[i + len - distance]) ++len;
            // On a tie the distance of 1 wins, being tried first; its code is short of extra bits.
            // A match may overlap itself: 300 equal bytes at the start become one literal and
            // matches of 258 and 41.
            if (len > best) {
                best = len;
                best_distance = distance;
            }
        }
        if (best >= kMinMatch) {
            match(w, best, static_cast<int>(best_distance));
            i += static_cast<std::size_t>(best);
        } else {
            literal_or_length(w, data[i]);
            ++i;
        }
    }
    // The end mark is written even for empty data, as a reader stops only there.
    literal_or_length(w, 256);
    w.finish();
    return out;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so they fit the two 16-bit halves of
        // the result.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The mask is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    // Taken after the length, because the CRC covers the type and the body but not the length,
    // which itself counts the body alone.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const media::IndexedImage& image) {
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    // Each row behind a filter byte of 0 (none).
    std::vector<std::uint8_t> rows;
    rows.reserve(height * (width + 1));
    for (std::size_t y = 0; y < height; ++y) {
        rows.push_back(0);
        // The picture must hold at least width * height pixels; nothing here checks it.
        const auto first = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * width);
        rows.insert(rows.end(), first, first + static_cast<std::ptrdiff_t>(width));
    }

    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    // The filter byte makes a row one longer than the picture is wide: at a width of 640, the
    // pixel above lies 641 bytes back.
    const std::vector<std::uint8_t> packed = deflate_fixed(rows, width + 1);
    zlib.insert(zlib.end(), packed.begin(), packed.end());
    // The checksum is of the rows before packing, which is what a reader has after unpacking.
    put32(zlib, adler32(rows));

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter choice, no interlace
    std::vector<std::uint8_t> palette;
    for (const auto& rgb : image.rgb) palette.insert(palette.end(), rgb.begin(), rgb.end());

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The format wants the header first, the palette before the pixel data and the end chunk last.
    chunk(png, "IHDR", header);
    chunk(png, "PLTE", palette);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace host::web
