#include "host/media/wav_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace host::media {

namespace {

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
std::uint32_t get16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

constexpr std::size_t kHeaderBytes = 44;
// The data size field is 32 bits; a longer run keeps its first 12 hours.
constexpr std::uint64_t kMaxSamples = 0x7FFFFFF0u / 2;

}  // namespace

std::string WavWriter::open(const std::string& path, int sample_rate) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return "cannot write the file";
    sample_rate_ = sample_rate;
    samples_ = 0;
    write_header();
    if (std::ferror(file_)) {
        close();
        return "cannot write the file";
    }
    return "";
}

void WavWriter::write_header() {
    std::array<std::uint8_t, kHeaderBytes> h{};
    const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
    const auto rate = static_cast<std::uint32_t>(sample_rate_);
    std::copy_n("RIFF", 4, h.begin());
    put32(&h[4], 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put32(&h[16], 16);  // size of the format chunk
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], rate);
    put32(&h[28], rate * 2);  // bytes a second
    put16(&h[32], 2);         // bytes a frame
    put16(&h[34], 16);        // bits a sample
    std::copy_n("data", 4, h.begin() + 36);
    put32(&h[40], data_bytes);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), file_);
    std::fseek(file_, 0, SEEK_END);
}

void WavWriter::write(const std::int16_t* samples, std::size_t n) {
    if (!file_) return;
    if (samples_ + n > kMaxSamples) n = static_cast<std::size_t>(kMaxSamples - samples_);
    std::vector<std::uint8_t> bytes(n * 2);
    for (std::size_t i = 0; i < n; ++i) put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    samples_ += n;
}

void WavWriter::close() {
    if (!file_) return;
    write_header();
    std::fclose(file_);
    file_ = nullptr;
}

bool read_wav(const std::string& path, int& sample_rate, std::vector<std::int16_t>& samples) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kHeaderBytes || !std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") ||
        !std::equal(bytes.begin() + 8, bytes.begin() + 16, "WAVEfmt ") || get16(&bytes[20]) != 1 ||
        get16(&bytes[22]) != 1 || get16(&bytes[34]) != 16 ||
        !std::equal(bytes.begin() + 36, bytes.begin() + 40, "data")) {
        return false;
    }
    const std::uint32_t data = get32(&bytes[40]);
    if (data > bytes.size() - kHeaderBytes) return false;
    sample_rate = static_cast<int>(get32(&bytes[24]));
    samples.resize(data / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(get16(&bytes[kHeaderBytes + 2 * i]));
    }
    return true;
}

}  // namespace host::media
