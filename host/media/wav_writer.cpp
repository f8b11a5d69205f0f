/*
 * Turns 16-bit samples into a mono WAV stream and reads such a file back. Samples go from write
 * into pending_ and from there through flush to the descriptor; update_header then counts what
 * arrived, so data goes out before the header that claims it. samples_ runs ahead of data_bytes_
 * while bytes wait, and header_samples_ lags behind until the next update. The first failure stays
 * in failure_ and stops further data until open clears it.
 */
#include "host/media/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "files/stream_output.h"

namespace host::media {

namespace {

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first, as RIFF is little-endian whatever the machine: 0x12345678 becomes 78 56 34 12.
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
std::uint32_t get16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t get32(const std::uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// 12 bytes of RIFF and WAVE, 24 of format chunk and 8 to open the data chunk.
constexpr std::size_t kHeaderBytes = 44;
// The data size field is 32 bits; a longer run keeps its first 12 hours.
constexpr std::uint64_t kMaxSamples = 0x7FFFFFF0u / 2;

std::array<std::uint8_t, kHeaderBytes> header(int sample_rate, std::uint64_t samples) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
    const auto rate = static_cast<std::uint32_t>(sample_rate);
    std::copy_n("RIFF", 4, h.begin());
    // The RIFF size leaves out its own tag and size field, 8 bytes: 1000 samples give 2000 data
    // bytes and 2036 here.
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
    return h;
}

// Every byte, through short writes and interrupted calls; `done` counts the
// bytes that got there, also when it fails (errno says why).
bool write_all(int fd, const std::uint8_t* bytes, std::size_t n, std::uint64_t& done) {
    std::size_t at = 0;
    while (at < n) {
        const ssize_t w = ::write(fd, bytes + at, n - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller to report.
            if (w == 0) errno = EIO;
            done += at;
            return false;
        }
        at += static_cast<std::size_t>(w);
    }
    done += at;
    return true;
}

}  // namespace

std::string WavWriter::open(const std::string& path, int sample_rate) {
    close();
    path_ = path;
    failure_.clear();
    files::StreamOutput out = files::open_stream_output(path);
    if (out.fd < 0) return out.reason;
    fd_ = out.fd;
    seekable_ = out.regular;
    sample_rate_ = sample_rate;
    samples_ = data_bytes_ = header_samples_ = 0;
    // A failed run can leave bytes here, since flush returns early once failure_ is set.
    pending_.clear();
    // A stream that cannot be rewritten says "as long as it goes".
    const std::array<std::uint8_t, kHeaderBytes> h = header(sample_rate_, seekable_ ? 0 : kMaxSamples);
    if (!write_all(fd_, h.data(), h.size(), data_bytes_)) {
        std::string why = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return why;
    }
    // write_all counted the header into it; from here on it counts sound bytes alone.
    data_bytes_ = 0;
    return "";
}

void WavWriter::fail(int error) {
    if (failure_.empty()) failure_ = std::strerror(error);
}

void WavWriter::flush() {
    if (pending_.empty() || !failure_.empty()) return;
    std::uint64_t done = 0;
    if (!write_all(fd_, pending_.data(), pending_.size(), done)) fail(errno);
    // Counted after a failure too, so that the header update that follows covers the part that
    // arrived.
    data_bytes_ += done;
    pending_.clear();
}

void WavWriter::update_header() {
    if (!seekable_) return;
    // Whole samples only: a write cut short by a full disk may end inside one.
    const std::uint64_t whole = data_bytes_ / 2;
    // 2001 bytes on disk count as 1000 samples. An unchanged count saves the rewrite.
    if (whole == header_samples_) return;
    const std::array<std::uint8_t, kHeaderBytes> h = header(sample_rate_, whole);
    // Written in place, so a full disk has room for it.
    if (::pwrite(fd_, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) {
        fail(errno);
        return;
    }
    header_samples_ = whole;
}

void WavWriter::write(const std::int16_t* samples, std::size_t n) {
    if (fd_ < 0 || !failure_.empty()) return;
    // Cut to what the size field can still hold; at the limit n becomes 0 and the call adds
    // nothing.
    if (samples_ + n > kMaxSamples) n = static_cast<std::size_t>(kMaxSamples - samples_);
    const std::size_t at = pending_.size();
    pending_.resize(at + n * 2);
    for (std::size_t i = 0; i < n; ++i) put16(&pending_[at + 2 * i], static_cast<std::uint16_t>(samples[i]));
    samples_ += n;
    // At 44100 Hz this comes true once 44100 samples are not yet in the header. For a pipe
    // header_samples_ stays 0, so after its first second each call flushes.
    if (samples_ - header_samples_ >= static_cast<std::uint64_t>(sample_rate_)) {
        flush();
        update_header();
    }
}

void WavWriter::close() {
    if (fd_ < 0) return;
    flush();
    update_header();
    // An interrupted close is not counted as a failure, and the descriptor is given up either way.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
    fd_ = -1;
}

std::string wav_failure(const WavWriter& wav) {
    return wav.failure().empty() ? "" : "--wav=" + wav.path() + ": " + wav.failure();
}

bool read_wav(const std::string& path, int& sample_rate, std::vector<std::int16_t>& samples) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first because the others index into the header; a file that cannot be
    // opened reads as empty and stops here. The fields are looked for just where header puts them,
    // so a WAV with other chunks before its data is refused.
    if (bytes.size() < kHeaderBytes || !std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") ||
        !std::equal(bytes.begin() + 8, bytes.begin() + 16, "WAVEfmt ") || get16(&bytes[20]) != 1 ||
        get16(&bytes[22]) != 1 || get16(&bytes[34]) != 16 ||
        !std::equal(bytes.begin() + 36, bytes.begin() + 40, "data")) {
        return false;
    }
    const std::uint32_t data = get32(&bytes[40]);
    // Trailing bytes are accepted, missing ones are not. A header written to a pipe claims
    // kMaxSamples, so a shorter recording is refused here.
    if (data > bytes.size() - kHeaderBytes) return false;
    sample_rate = static_cast<int>(get32(&bytes[24]));
    samples.resize(data / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(get16(&bytes[kHeaderBytes + 2 * i]));
    }
    return true;
}

}  // namespace host::media
