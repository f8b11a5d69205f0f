#include "host/media/scaled_picture.h"

#include <algorithm>
#include <cstring>

namespace host::media {

namespace {

constexpr int kMostPrescale = 16;

Xrgb mix(Xrgb a, Xrgb b, unsigned w) {
    if (w == 0 || a == b) return a;
    if (w >= 256) return b;
    const unsigned v = 256 - w;
    const Xrgb rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const Xrgb g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace

Rect fit_picture(int width, int height, bool four_by_three, bool whole_factors) {
    const int shape_h = four_by_three ? 480 : kFrameHeight;
    Rect r;
    if (whole_factors) {
        const int k = std::min(width / kFrameWidth, height / shape_h);
        if (k >= 1) {
            r.w = kFrameWidth * k;
            r.h = shape_h * k;
        }
    }
    if (r.w == 0) {
        // The side that limits decides; the other is rounded to the nearest pixel.
        if (static_cast<long>(width) * shape_h <= static_cast<long>(height) * kFrameWidth) {
            r.w = width;
            r.h = static_cast<int>((static_cast<long>(width) * shape_h * 2 + kFrameWidth) / (2 * kFrameWidth));
        } else {
            r.h = height;
            r.w = static_cast<int>((static_cast<long>(height) * kFrameWidth * 2 + shape_h) / (2 * shape_h));
        }
    }
    r.w = std::max(1, std::min(r.w, width));
    r.h = std::max(1, std::min(r.h, height));
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

std::vector<AxisStep> scale_axis(int n, int d) {
    // The prescale p: at least the scale rounded up, and large enough that
    // the run of pure output pixels in a machine pixel, scale * (1 - 1/p),
    // is at least one pixel long. Smaller outputs just filter.
    long p = 1;
    if (d > n) {
        p = std::max<long>((d + n - 1) / n, (d + (d - n) - 1) / (d - n));
        p = std::min<long>(p, kMostPrescale);
    }
    const long texels = n * p;
    std::vector<AxisStep> steps(static_cast<std::size_t>(d));
    for (long o = 0; o < d; ++o) {
        // Output pixel centre in prescaled texels, less half a texel: (2o+1) n p / 2d - 1/2.
        const long num = (2 * o + 1) * n * p - d;
        long i = 0, frac = 0;
        if (num > 0) {
            i = num / (2L * d);
            frac = num % (2L * d);
        }
        AxisStep& s = steps[static_cast<std::size_t>(o)];
        s.first = static_cast<std::uint16_t>(std::min(i, texels - 1) / p);
        s.second = static_cast<std::uint16_t>(std::min(i + 1, texels - 1) / p);
        s.weight = static_cast<std::uint16_t>((frac * 256 + d) / (2L * d));
        if (s.first == s.second || s.weight == 0) {
            s.second = s.first;
            s.weight = 0;
        } else if (s.weight >= 256) {
            s.first = s.second;
            s.weight = 0;
        }
    }
    return steps;
}

void ScaledPicture::set_output(int width, int height, Rect picture) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    picture_ = picture;
    const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (out_.size() != size) {
        Pixels().swap(out_);  // a new buffer, not the old one's pixels moved over
        out_.resize(size);
    }
    // The picture itself is drawn whole by the next update; the borders are black.
    const Xrgb black = 0xFF000000u;
    const auto fill = [&](int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y) {
            std::fill(out_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width_ + x0),
                      out_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width_ + x1), black);
        }
    };
    const int top = std::clamp(picture.y, 0, height_), bottom = std::clamp(picture.y + picture.h, top, height_);
    const int left = std::clamp(picture.x, 0, width_), right = std::clamp(picture.x + picture.w, left, width_);
    fill(0, top, 0, width_);
    fill(top, bottom, 0, left);
    fill(top, bottom, right, width_);
    fill(bottom, height_, 0, width_);
    xs_ = scale_axis(kFrameWidth, picture.w);
    ys_ = scale_axis(kFrameHeight, picture.h);
    whole_x_ = picture.w % kFrameWidth == 0 ? picture.w / kFrameWidth : 0;
    for (std::size_t x = 0; whole_x_ > 0 && x < xs_.size(); ++x) {
        if (xs_[x].weight != 0 || xs_[x].first != x / static_cast<std::size_t>(whole_x_)) whole_x_ = 0;
    }
    // Both axes are monotonic: the output pixels showing a machine pixel
    // are one run, and those showing a run of machine pixels too.
    const auto runs = [](const std::vector<AxisStep>& steps, auto& at) {
        at.fill({0, 0});
        for (std::size_t o = steps.size(); o-- > 0;) {
            const AxisStep& s = steps[o];
            for (const std::uint16_t i : {s.first, s.weight ? s.second : s.first}) {
                auto& [from, to] = at[i];
                if (to == 0) to = static_cast<std::uint16_t>(o + 1);
                from = static_cast<std::uint16_t>(o);
            }
        }
    };
    runs(ys_, shown_at_);
    runs(xs_, columns_at_);
    all_ = true;
}

const std::vector<Rect>& ScaledPicture::update(const pc98::Machine& m) {
    const ShownPage::Rows& rows = page_.refresh(m);
    const bool any = rows.any();
    for (int y = 0; any && y < kFrameHeight; ++y) {
        dirty_[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y)] && index_row(y);
    }
    if (!any) std::fill(dirty_.begin(), dirty_.end(), false);
    return draw(page_.palette(), page_.graphics_shown(), any);
}

const std::vector<Rect>& ScaledPicture::update(const ShownPage& page) {
    const std::size_t row_bytes = pc98::kBytesPerRow;
    for (int y = 0; y < kFrameHeight; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
        bool changed = all_;
        for (std::size_t p = 0; p < pc98::kPlanes && !changed; ++p) {
            changed = std::memcmp(page.planes()[p].data() + at, page_.planes()[p].data() + at, row_bytes) != 0;
        }
        if (changed) page_.copy_row(page, y);
        dirty_[static_cast<std::size_t>(y)] = changed && index_row(y);
    }
    page_.forget_refresh();
    return draw(page.palette(), page.graphics_shown(), true);
}

bool ScaledPicture::index_row(int y) {
    std::uint8_t* row = index_.data() + static_cast<std::size_t>(y) * kFrameWidth;
    fresh_.resize(kFrameWidth);
    row_colours(page_.planes(), y, fresh_.data());
    int from = 0, to = kFrameWidth;
    if (!all_) {
        while (from < to && fresh_[static_cast<std::size_t>(from)] == row[from]) ++from;
        while (to > from && fresh_[static_cast<std::size_t>(to - 1)] == row[to - 1]) --to;
    }
    changed_[static_cast<std::size_t>(y)] = {static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to)};
    if (from == to) return false;
    std::memcpy(row + from, fresh_.data() + from, static_cast<std::size_t>(to - from));
    std::uint16_t present = 0;
    auto& spread = spread_[static_cast<std::size_t>(y)];
    for (int x = 0; x < kFrameWidth; ++x) {
        const unsigned c = row[x];
        if ((present & 1u << c) == 0) spread[c].first = static_cast<std::uint16_t>(x);
        spread[c].second = static_cast<std::uint16_t>(x + 1);
        present = static_cast<std::uint16_t>(present | 1u << c);
    }
    colours_[static_cast<std::size_t>(y)] = present;
    return true;
}

const std::vector<Rect>& ScaledPicture::draw(const ShownPage::Entries& entries, bool shown, bool rows_changed) {
    spans_.clear();
    // While the graphics are off the monitor shows black: every entry black.
    XrgbPalette lut = palette_xrgb(entries);
    if (!shown) lut.fill(0xFF000000u);
    std::uint16_t changed_colours = 0;
    for (int i = 0; i < 16; ++i) {
        if (lut[i] != lut_[i]) changed_colours = static_cast<std::uint16_t>(changed_colours | 1u << i);
    }
    lut_ = lut;
    // Most frames of an idle screen change nothing at all.
    if (!all_ && !rows_changed && changed_colours == 0) return spans_;
    for (int y = 0; changed_colours != 0 && y < kFrameHeight; ++y) {
        const unsigned hit = colours_[static_cast<std::size_t>(y)] & changed_colours;
        if (hit == 0) continue;
        auto& [from, to] = changed_[static_cast<std::size_t>(y)];
        if (!dirty_[y]) {
            from = kFrameWidth;
            to = 0;
        }
        for (unsigned c = 0; c < 16; ++c) {
            if ((hit & 1u << c) == 0) continue;
            from = std::min(from, spread_[static_cast<std::size_t>(y)][c].first);
            to = std::max(to, spread_[static_cast<std::size_t>(y)][c].second);
        }
        dirty_[y] = true;
    }
    // Output rows are looked at only where a machine row to draw shows
    // (all of them when everything is drawn); the borders are black since
    // set_output.
    int span_start = -1;
    int span_from = 0, span_to = 0;  // the span's columns of the picture
    int next = 0;                    // the first output row not looked at yet
    const int rows = std::min(picture_.h, static_cast<int>(ys_.size()));
    const auto end_span = [&](int o) {
        spans_.push_back(Rect{picture_.x + span_from, picture_.y + span_start, span_to - span_from, o - span_start});
        span_start = -1;
    };
    const auto look = [&](int o) {
        const AxisStep& s = ys_[static_cast<std::size_t>(o)];
        const bool draw = all_ || dirty_[s.first] || (s.weight && dirty_[s.second]);
        if (draw) {
            // The columns showing a changed pixel of either machine row.
            int from = 0, to = picture_.w;
            if (!all_) {
                from = picture_.w;
                to = 0;
                for (const std::uint16_t y : {s.first, s.weight ? s.second : s.first}) {
                    if (!dirty_[y]) continue;
                    const auto [first, past] = changed_[y];
                    from = std::min(from, static_cast<int>(columns_at_[first].first));
                    to = std::max(to, static_cast<int>(columns_at_[past - 1].second));
                }
            }
            const AxisStep* prev = o > 0 ? &ys_[static_cast<std::size_t>(o - 1)] : nullptr;
            if (prev && span_start >= 0 && prev->first == s.first && prev->second == s.second &&
                prev->weight == s.weight) {
                // The same mix of the same rows as the row above, just drawn
                // (and so over the same columns).
                Xrgb* dst = out_.data() + static_cast<std::size_t>(picture_.y + o) * width_ + picture_.x + from;
                std::memcpy(dst, dst - width_, static_cast<std::size_t>(to - from) * sizeof(Xrgb));
            } else {
                draw_row(o, from, to);
            }
            if (span_start < 0) {
                span_start = o;
                span_from = from;
                span_to = to;
            }
            span_from = std::min(span_from, from);
            span_to = std::max(span_to, to);
        } else if (span_start >= 0) {
            end_span(o);
        }
    };
    for (int y = 0; y < kFrameHeight && next < rows; ++y) {
        if (!all_ && !dirty_[static_cast<std::size_t>(y)]) continue;
        const int from = std::max(next, static_cast<int>(shown_at_[static_cast<std::size_t>(y)].first));
        const int to = std::min(rows, static_cast<int>(shown_at_[static_cast<std::size_t>(y)].second));
        if (from > next && span_start >= 0) look(next);  // rows passed over are not drawn: the span ends
        for (int o = from; o < to; ++o) look(o);
        next = std::max(next, to);
    }
    if (span_start >= 0) end_span(next);
    if (all_) {
        spans_.clear();
        if (width_ > 0 && height_ > 0) spans_.push_back(Rect{0, 0, width_, height_});
    }
    all_ = false;
    return spans_;
}

void ScaledPicture::draw_row(int o, int from, int to) {
    std::vector<Xrgb>& row0 = scratch_;
    const AxisStep& sy = ys_[static_cast<std::size_t>(o)];
    row0.resize(kFrameWidth);
    // The machine columns the picture's columns from-to mix.
    const int first = xs_[static_cast<std::size_t>(from)].first;
    const int past = xs_[static_cast<std::size_t>(to - 1)].second + 1;
    const std::uint8_t* i0 = index_.data() + static_cast<std::size_t>(sy.first) * kFrameWidth;
    for (int x = first; x < past; ++x) row0[static_cast<std::size_t>(x)] = lut_[i0[x]];
    if (sy.weight) {
        const std::uint8_t* i1 = index_.data() + static_cast<std::size_t>(sy.second) * kFrameWidth;
        for (int x = first; x < past; ++x) {
            row0[static_cast<std::size_t>(x)] = mix(row0[static_cast<std::size_t>(x)], lut_[i1[x]], sy.weight);
        }
    }
    Xrgb* dst = out_.data() + static_cast<std::size_t>(picture_.y + o) * width_ + picture_.x;
    if (whole_x_ > 0) {
        // A whole factor across: each machine pixel is that many output
        // pixels, and the columns to draw are whole machine pixels.
        dst += static_cast<std::size_t>(first) * static_cast<std::size_t>(whole_x_);
        for (int x = first; x < past; ++x) dst = std::fill_n(dst, whole_x_, row0[static_cast<std::size_t>(x)]);
        return;
    }
    for (int x = from; x < to; ++x) {
        const AxisStep& sx = xs_[static_cast<std::size_t>(x)];
        dst[x] = mix(row0[sx.first], row0[sx.second], sx.weight);
    }
}

}  // namespace host::media
