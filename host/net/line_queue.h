#pragma once
// The lines waiting to be written to one connection, bounded in bytes. A
// hold not written yet gives way to a later one that comes straight after
// it: a follower takes the latest moment the log covers, and with no other
// line between, the earlier hold tells it nothing more.
#include <cstddef>
#include <deque>
#include <string>

#include "host/net/room.h"

namespace host::net {

class LineQueue {
public:
    explicit LineQueue(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    // False, and nothing queued, when the line would pass the bound.
    bool push(const SharedLine& line) {
        const std::size_t size = line.text().size();
        if (!lines_.empty() && is_held(lines_.back().text()) && is_held(line.text())) {
            if (bytes_ - lines_.back().text().size() + size > max_bytes_) return false;
            bytes_ -= lines_.back().text().size();
            lines_.back() = line;
        } else {
            if (bytes_ + size > max_bytes_) return false;
            lines_.push_back(line);
        }
        bytes_ += size;
        return true;
    }
    bool empty() const { return lines_.empty(); }
    std::size_t bytes() const { return bytes_; }
    const SharedLine& front() const { return lines_.front(); }
    void pop() {
        bytes_ -= lines_.front().text().size();
        lines_.pop_front();
    }
    void clear() {
        lines_.clear();
        bytes_ = 0;
    }

private:
    static bool is_held(const std::string& line) { return line.rfind("# held ", 0) == 0; }

    std::size_t max_bytes_;
    std::deque<SharedLine> lines_;
    std::size_t bytes_ = 0;
};

}  // namespace host::net
