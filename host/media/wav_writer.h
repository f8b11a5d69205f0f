#pragma once
// A 16-bit PCM mono WAV file written as the samples come. The file is valid
// at every moment it is on disk: its header is brought up to date once a
// second of sound (and at the end), always after the data it counts, so a
// run that is killed leaves a WAV of what was played up to the last update.
#include <cstdint>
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
    bool is_open() const { return fd_ >= 0; }

    // Why a write failed (the system's words), the first time it did; empty
    // while all is well. After a failure nothing more is written, and the
    // header counts the samples that reached the file whole.
    const std::string& failure() const { return failure_; }
    const std::string& path() const { return path_; }

private:
    void flush();
    void update_header();
    void fail(int error);

    int fd_ = -1;
    bool seekable_ = false;  // a pipe or a device gets one header at the start, never rewritten
    std::string path_;
    std::string failure_;
    int sample_rate_ = 0;
    std::uint64_t samples_ = 0;         // taken in
    std::uint64_t data_bytes_ = 0;      // on disk
    std::uint64_t header_samples_ = 0;  // counted by the header on disk
    std::vector<std::uint8_t> pending_;
};

// "--wav=FILE: why" when the writer's file could not be written; else empty.
std::string wav_failure(const WavWriter& wav);

// Reads a file of this kind back (for tests); false when it is not one.
bool read_wav(const std::string& path, int& sample_rate, std::vector<std::int16_t>& samples);

}  // namespace host::media
