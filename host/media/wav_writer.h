#pragma once
// A 16-bit PCM mono WAV file written as the samples come; the sizes in its
// header are put right when it is closed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host::media {

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { close(); }

    // Returns an empty string, or why the file cannot be written.
    std::string open(const std::string& path, int sample_rate);
    void write(const std::int16_t* samples, std::size_t n);
    void close();
    bool is_open() const { return file_ != nullptr; }

private:
    void write_header();

    std::FILE* file_ = nullptr;
    int sample_rate_ = 0;
    std::uint64_t samples_ = 0;
};

// Reads a file of this kind back (for tests); false when it is not one.
bool read_wav(const std::string& path, int& sample_rate, std::vector<std::int16_t>& samples);

}  // namespace host::media
