#pragma once
// The DOS console's output stream, kept byte for byte, with an optional
// sink that a host shows as it comes.
#include <cstdint>
#include <functional>
#include <string>

namespace pc98 {

class Console {
public:
    void reset() {
        output_.clear();
        sink_ = nullptr;
    }
    void write(std::uint8_t b) {
        output_.push_back(static_cast<char>(b));
        if (sink_) sink_(b);
    }
    const std::string& output() const { return output_; }
    void set_sink(std::function<void(std::uint8_t)> sink) { sink_ = std::move(sink); }

private:
    std::string output_;
    std::function<void(std::uint8_t)> sink_;
};

}  // namespace pc98
