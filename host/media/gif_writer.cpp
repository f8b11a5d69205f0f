#include "host/media/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>

#include "files/stream_output.h"

namespace host::media {

namespace {

constexpr int kWidth = pc98::kScreenWidth;
constexpr int kHeight = pc98::kScreenHeight;
constexpr pc98::Nanos kCentisecond = 10 * pc98::kMilli;
constexpr unsigned kLongestDelay = 65535;  // what a GIF delay field holds

std::uint32_t pack(const std::array<std::uint8_t, 3>& rgb) {
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

// giflib hands over its bytes here; they reach the file a picture at a time.
int take_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* unwritten = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    unwritten->insert(unwritten->end(), bytes, bytes + n);
    return n;
}

constexpr std::uint8_t kTrailer = 0x3B;  // ends a GIF file

// Hundredths of a second from the first frame to `t`, to the nearest.
std::uint64_t centiseconds(pc98::Nanos t) { return (t + kCentisecond / 2) / kCentisecond; }

}  // namespace

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
    if (fd_ >= 0) ::close(fd_);
}

std::string GifWriter::open(const std::string& path) {
    files::StreamOutput out = files::open_stream_output(path);
    if (out.fd < 0) return out.reason;
    fd_ = out.fd;
    seekable_ = out.regular;
    int err = 0;
    gif_ = EGifOpen(&unwritten_, take_bytes, &err);
    if (!gif_) return "the GIF library could not start";
    EGifSetGifVersion(gif_, true);
    // No global colour table: every picture brings its own.
    if (EGifPutScreenDesc(gif_, kWidth, kHeight, 4, 0, nullptr) != GIF_OK) {
        fail("the GIF library could not write the screen");
        return error_;
    }
    // Played over and over, as a picture in a page is.
    static const char kLoop[] = "NETSCAPE2.0";
    static const std::uint8_t kForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, kLoop) != GIF_OK || EGifPutExtensionBlock(gif_, 3, kForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
        fail("the GIF library could not write the loop");
        return error_;
    }
    canvas_index_.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
    canvas_rgb_.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
    commit(true);
    return error_;
}

void GifWriter::commit(bool trailer) {
    if (fd_ < 0 || !error_.empty() || unwritten_.empty()) return;
    if (!seekable_) {
        // A pipe or a device takes the bytes as they come; the trailer
        // comes once, at the end.
        std::size_t at = 0;
        while (at < unwritten_.size()) {
            const ssize_t n = ::write(fd_, unwritten_.data() + at, unwritten_.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(std::strerror(n == 0 ? EIO : errno));
                return;
            }
            at += static_cast<std::size_t>(n);
        }
        unwritten_.clear();
        return;
    }
    // The new picture and a trailer after it in one write over the last
    // trailer, so the file is a whole GIF of what was recorded at every
    // moment, also when the run is killed.
    if (trailer) unwritten_.push_back(kTrailer);
    std::size_t at = 0;
    while (at < unwritten_.size()) {
        const ssize_t n =
            ::pwrite(fd_, unwritten_.data() + at, unwritten_.size() - at, static_cast<off_t>(whole_bytes_ + at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n == 0 ? EIO : errno;
            // What was whole stays so: the picture cut short goes, the
            // trailer comes back after the one before.
            (void)::ftruncate(fd_, static_cast<off_t>(whole_bytes_));
            (void)::pwrite(fd_, &kTrailer, 1, static_cast<off_t>(whole_bytes_));
            fail(std::strerror(error));
            return;
        }
        at += static_cast<std::size_t>(n);
    }
    whole_bytes_ += unwritten_.size() - (trailer ? 1 : 0);
    unwritten_.clear();
}

void GifWriter::attach(pc98::Machine& m) {
    m.add_frame_listener([this](pc98::Machine& mm) { look(mm); });
}

void GifWriter::look(const pc98::Machine& m) {
    if (!gif_) return;
    // The copy holds what the last look saw, and that is the pending picture.
    const bool rows_changed = scratch_.refresh(m).any();
    if (have_pending_ && !rows_changed && scratch_.palette() == pending_.page.palette() &&
        scratch_.graphics_shown() == pending_.page.graphics_shown()) {
        return;
    }
    take(scratch_, m.clock.now());
}

void GifWriter::take(const ShownPage& page, pc98::Nanos at) {
    IndexedImage image = page.indexed();
    Lit lit{};
    for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = page.graphics_shown() ? pack(image.rgb[i]) : 0;
    if (have_pending_ && looks_as_pending(image, lit)) {
        // Only colours no pixel uses changed: the same picture, longer, with
        // the palette it first had. The page is kept so that the next look
        // compares with the newest.
        pending_.page = page;
        return;
    }
    if (have_pending_) {
        write_pending(at);
    } else {
        origin_ = at;
    }
    pending_.page = page;
    pending_.image = std::move(image);
    pending_.lit = lit;
    pending_.start = at;
    have_pending_ = true;
}

bool GifWriter::looks_as_pending(const IndexedImage& image, const Lit& lit) const {
    if (image.pixels != pending_.image.pixels) return false;
    std::array<bool, 16> used{};
    for (std::uint8_t p : image.pixels) used[p & 15] = true;
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i] && lit[i] != pending_.lit[i]) return false;
    }
    return true;
}

void GifWriter::write_pending(pc98::Nanos end) {
    // The rectangle round every pixel whose colour number or lit colour
    // differs from what the viewer already shows.
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    const std::vector<std::uint8_t>& px = pending_.image.pixels;
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y * kWidth);
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (!canvas_empty_ && canvas_index_[i] == px[i] && canvas_rgb_[i] == pending_.lit[px[i] & 15]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) left = top = right = bottom = 0;  // nothing new: one pixel, so the picture still counts
    const std::uint64_t until = std::max(centiseconds(end - origin_), written_cs_);
    std::uint64_t delay = until - written_cs_;
    put_image(left, top, right - left + 1, bottom - top + 1,
              static_cast<unsigned>(std::min<std::uint64_t>(delay, kLongestDelay)));
    delay -= std::min<std::uint64_t>(delay, kLongestDelay);
    // A picture that lasts longer than one delay can say is held by more
    // pictures of one unchanged pixel.
    while (delay > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::uint64_t>(delay, kLongestDelay));
        put_image(0, 0, 1, 1, part);
        delay -= part;
    }
    written_cs_ = until;
}

void GifWriter::put_image(int left, int top, int width, int height, unsigned delay_cs) {
    if (!gif_ || !error_.empty()) return;
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, static_cast<int>(delay_cs), NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t c = pending_.lit[i];
        colours[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8 & 0xFF),
                                  static_cast<GifByteType>(c & 0xFF)};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              EGifPutImageDesc(gif_, left, top, width, height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = top; ok && y < top + height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y * kWidth + left);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            line[static_cast<std::size_t>(x)] = pending_.image.pixels[i];
            canvas_index_[i] = pending_.image.pixels[i];
            canvas_rgb_[i] = pending_.lit[pending_.image.pixels[i] & 15];
        }
        ok = EGifPutLine(gif_, line.data(), width) == GIF_OK;
    }
    if (!ok) {
        fail("the GIF library could not write a picture");
        return;
    }
    canvas_empty_ = false;
    ++pictures_;
    commit(true);
}

std::string GifWriter::finish(const pc98::Machine& m) {
    if (!gif_) return error_.empty() ? "the file was not opened" : error_;
    if (!have_pending_) {
        scratch_.take(m);
        take(scratch_, m.clock.now());
    }
    write_pending(m.clock.now());
    int err = 0;
    // The library's own trailer ends the file.
    if (EGifCloseFile(gif_, &err) != GIF_OK) fail("the GIF library could not end the file");
    gif_ = nullptr;
    commit(false);
    if (::close(fd_) != 0 && errno != EINTR) fail(std::strerror(errno));
    fd_ = -1;
    return error_;
}

void GifWriter::fail(const std::string& why) {
    if (error_.empty()) error_ = why;
}

}  // namespace host::media
