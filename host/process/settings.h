#pragma once
// What the window remembers from one run to the next: its size and place,
// full screen, the volume, the scale and the last set-up, in a small INI
// file in the user's configuration folder. A file that cannot be read is
// named in one line and left alone: nothing of it is used, nothing is
// written over it.
#include <optional>
#include <string>

#include "host/media/scaled_picture.h"
#include "host/run/match_setup.h"

namespace host {

struct Settings {
    std::optional<media::Rect> window;  // the inside, in desktop coordinates
    bool fullscreen = false;
    int scale = 0;  // as --scale: 0 fit
    int volume = 100;
    bool muted = false;
    std::optional<MatchSetup> setup;  // the last match set up on the set-up screen
};

// $XDG_CONFIG_HOME/gloobix/settings.ini, or ~/.config/...; empty when
// neither variable says where.
std::string settings_path();

struct SettingsRead {
    Settings settings;  // the defaults unless the file was read whole
    std::string note;   // one line when the file is there but broken; empty otherwise
};
// A missing file is no fault: the defaults, and no note.
SettingsRead read_settings(const std::string& path);
// The text of a settings file, and the file written whole (its folder
// made); an empty string or why not.
std::string settings_text(const Settings& s);
std::string write_settings(const std::string& path, const Settings& s);

}  // namespace host
