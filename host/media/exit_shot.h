#pragma once
// --shot-at-exit: the picture the game left on the screen when the run ended.
// A finished match fades out and clears both pages within one frame before
// the program ends, so the shown page is kept as it stood at the start of
// each of the last frames, and the newest one that still holds a picture is
// what the file gets.
#include <array>
#include <string>

#include "host/media/shown_page.h"
#include "machine/machine.h"

namespace host::media {

class ExitShot {
public:
    void attach(pc98::Machine& m);
    // Returns an empty string or why the file was not written.
    std::string write(const pc98::Machine& m, const std::string& path) const;

private:
    struct Frame {
        bool taken = false;
        ShownPage page;  // taken again, only the rows written since are copied
    };
    void keep(const pc98::Machine& m);

    // Two frames, in case one more frame begins between the clear and the end.
    std::array<Frame, 2> frames_{};
    std::size_t newest_ = 0;
};

}  // namespace host::media
