#include "host/media/exit_shot.h"

#include "host/media/png.h"

namespace host::media {

void ExitShot::attach(pc98::Machine& m) {
    m.add_frame_listener([this](pc98::Machine& mm) { keep(mm); });
}

void ExitShot::keep(const pc98::Machine& m) {
    newest_ = (newest_ + 1) % frames_.size();
    Frame& f = frames_[newest_];
    const int page = m.gvram.display_page();
    if (!f.taken || f.shown_page != page) {
        f.page.take(m);
    } else {
        f.page.take_display_state(m);
        for (int y = 0; y < pc98::kScreenHeight; ++y)
            if (m.gvram.row_generation(page, y) > f.generation) f.page.take_row(m, y);
    }
    f.generation = m.gvram.generation();
    f.shown_page = page;
    f.taken = true;
}

std::string ExitShot::write(const pc98::Machine& m, const std::string& path) const {
    const ShownPage now = ShownPage::capture(m);
    if (!now.blank()) return write_png(path, now.indexed());
    for (std::size_t back = 0; back < frames_.size(); ++back) {
        const Frame& f = frames_[(newest_ + frames_.size() - back) % frames_.size()];
        if (f.taken && !f.page.blank()) return write_png(path, f.page.indexed());
    }
    return write_png(path, now.indexed());
}

}  // namespace host::media
