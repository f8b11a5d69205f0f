// The relay's reader of peers' lines: any bytes give a message or a reason,
// and a message written out reads back as the same line.
#include <cstdlib>
#include <string>

#include "host/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const host::net::ReadResult r = host::net::read_line(line);
    if (!r.ok()) {
        if (r.error.size() > 200) std::abort();
        return 0;
    }
    const std::string written = host::net::write_line(r.message);
    const host::net::ReadResult again = host::net::read_line(written);
    if (!again.ok() || host::net::write_line(again.message) != written) std::abort();
    if (written.size() > host::net::kMaxLineBytes) std::abort();
    return 0;
}
