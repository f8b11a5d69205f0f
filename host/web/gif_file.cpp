// --gif in the page: the session takes the option, but the page's build has
// no GIF library, so the recording is refused with a reason as an unwritable
// file would be.
#include "host/media/gif_writer.h"

namespace host::media {

GifWriter::GifWriter() = default;
GifWriter::~GifWriter() = default;

std::string GifWriter::open(const std::string&) { return "the web page cannot write GIF files"; }
void GifWriter::attach(pc98::Machine&) {}
void GifWriter::look(const pc98::Machine&) {}
std::string GifWriter::finish(const pc98::Machine&) { return ""; }

}  // namespace host::media
