#pragma once
// --gif: the run as an animated GIF. The shown page is looked at at the
// start of every frame of the machine; a frame that looks as the one before
// (the same colour number and the same lit colour in every pixel) only makes
// the picture before it last longer. Each picture carries the palette the
// machine had then (all black while the graphics are off, as the monitor
// showed it), and covers only the rectangle where something changed, so a
// long match stays small. GIF delays count hundredths of a second; each
// picture ends at its time since the first look rounded, so the delays add
// up to the virtual time from the first look to the end however long it is.
//
// The file is written in place and locked as the other streams are
// (files/stream_output.h); each picture goes in with a trailer after it, so
// at every moment the file is a whole GIF of what has been recorded, and a
// failed write leaves the pictures before it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/media/shown_page.h"
#include "machine/machine.h"

struct GifFileType;

namespace host::media {

class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Creates the file; an empty string or why not.
    std::string open(const std::string& path);
    // Looks at the machine's picture at the start of every frame from now on.
    void attach(pc98::Machine& m);
    // One look at the machine at its time now (what each frame start does).
    void look(const pc98::Machine& m);
    // Writes the last picture, lasting until the machine's time now, and
    // closes the file; an empty string or why the file is not whole.
    std::string finish(const pc98::Machine& m);

    // What has been written so far, for tests.
    std::size_t pictures_written() const { return pictures_; }
    std::uint64_t centiseconds_written() const { return written_cs_; }

private:
    using Lit = std::array<std::uint32_t, 16>;  // 0xRRGGBB for each colour number
    struct Picture {
        ShownPage page;
        IndexedImage image;
        Lit lit{};
        pc98::Nanos start = 0;
    };

    void take(const ShownPage& page, pc98::Nanos at);
    bool looks_as_pending(const IndexedImage& image, const Lit& lit) const;
    // The pending picture goes into the file, lasting until `end`.
    void write_pending(pc98::Nanos end);
    void put_image(int left, int top, int width, int height, unsigned delay_cs);
    void fail(const std::string& why);
    // The library's bytes so far into the file, with a trailer after them
    // when `trailer`.
    void commit(bool trailer);

    int fd_ = -1;
    bool seekable_ = false;                // a regular file: the trailer is kept after every picture
    std::vector<std::uint8_t> unwritten_;  // the library's bytes not yet in the file
    std::uint64_t whole_bytes_ = 0;        // in the file, up to the last whole picture
    GifFileType* gif_ = nullptr;
    std::string error_;
    bool have_pending_ = false;
    pc98::Nanos origin_ = 0;  // the first look: the delays count from here
    Picture pending_;
    ShownPage scratch_;
    // The picture a viewer holds after the last one written: the colour
    // number and the lit colour of every pixel.
    std::vector<std::uint8_t> canvas_index_;
    std::vector<std::uint32_t> canvas_rgb_;
    bool canvas_empty_ = true;
    std::uint64_t written_cs_ = 0;
    std::size_t pictures_ = 0;
};

}  // namespace host::media
