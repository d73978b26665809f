// SPDX-License-Identifier: MIT
#pragma once
// What the window remembers between runs, so a station's operator starts
// where the last run left: the port (by the adapter's identity where it has
// one), the image, the file dialog's folder and the window's place. And the
// rules for using it at start: an image gone or damaged meanwhile is skipped
// without a word, a place no screen shows any more is not used.

#include <optional>
#include <string>
#include <vector>

#include "window/screen_rect.h"
#include "window/settings_store.h"

namespace tavrin {

struct WindowPlace {
    ScreenRect frame;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

struct RememberedWindow {
    std::string port;    // PortChoices::identity() of the port last used
    std::string image;   // the image last opened
    std::string folder;  // where the file dialog was last left
    std::optional<WindowPlace> place;
    std::string imageFileCrc{};  // the image's whole-file CRC-32 then ("1a2b3c4d"); empty: not known
    bool operator==(const RememberedWindow&) const = default;
};

// Keys of the [window] section; a value that cannot be read counts as unset.
RememberedWindow LoadRememberedWindow(const SettingsStore& store);
void SaveRememberedWindow(SettingsStore& store, const RememberedWindow& remembered);

// An image was opened (and loaded): it and its folder are remembered.
void RememberImage(RememberedWindow& remembered, const std::string& imagePath);

// The folder the file dialog opens in: the remembered one while it exists,
// else the remembered image's, else `home` (never the working directory,
// which is "/" when started from a menu).
std::string FolderToOpen(const RememberedWindow& remembered, const std::string& home);

// Where the window opens, `size` big at least: where it was left when the
// top of that frame is on one of `workAreas` (the first is the primary
// screen's), else centred on the primary screen.
ScreenRect WindowFrameAtStart(const std::optional<WindowPlace>& remembered, int width, int height,
                              const std::vector<ScreenRect>& workAreas);

}  // namespace tavrin
