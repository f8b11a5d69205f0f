/*
 * Keeps copies of the shown page from the latest frame starts in a small ring, and writes the
 * current page or, when that is blank, the newest copy that is not.
 */
#include "host/media/exit_shot.h"

#include "host/media/png.h"

namespace host::media {

void ExitShot::attach(pc98::Machine& m) {
    m.add_frame_listener([this](pc98::Machine& mm) { keep(mm); });
}

void ExitShot::keep(const pc98::Machine& m) {
    newest_ = (newest_ + 1) % frames_.size();
    Frame& f = frames_[newest_];
    f.page.refresh(m);
    f.taken = true;
}

std::string ExitShot::write(const pc98::Machine& m, const std::string& path) const {
    const ShownPage now = ShownPage::capture(m);
    if (!now.blank()) return write_png(path, now.indexed());
    for (std::size_t back = 0; back < frames_.size(); ++back) {
        // Adding the size first keeps the unsigned index from wrapping below zero: newest_ 0 and
        // back 1 give (0 + 2 - 1) % 2 = 1.
        const Frame& f = frames_[(newest_ + frames_.size() - back) % frames_.size()];
        if (f.taken && !f.page.blank()) return write_png(path, f.page.indexed());
    }
    return write_png(path, now.indexed());
}

}  // namespace host::media
