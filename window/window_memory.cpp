// SPDX-License-Identifier: MIT
#include "window/window_memory.h"

#include <filesystem>
#include <utility>

namespace tavrin {

// Keeps one copy of the remembered values, loaded from the store when there is one, changed by
// FileChosen and Save, and written back by Save alone. HoldPortsForRun has to come before Save at
// a run's start, since Save takes the port from the list's selection.
WindowMemory::WindowMemory(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {
    if (store_) remembered_ = LoadRememberedWindow(*store_);
}

std::string WindowMemory::FolderToOpen(const std::string& home) const { return tavrin::FolderToOpen(remembered_, home); }

void WindowMemory::FileChosen(const std::string& path) {
    remembered_.folder = std::filesystem::path(path).parent_path().string();
}

void WindowMemory::Save(const PortChoices& ports, const std::string& image, const std::optional<WindowPlace>& place,
                        const std::string& imageFileCrc) {
    // With no port selected, the one remembered earlier stays.
    if (const std::string port = ports.identity(); !port.empty()) remembered_.port = port;
    // The folder is the one the file dialog was last left in, even when the
    // file chosen there did not load.
    const std::string folder = remembered_.folder;
    RememberImage(remembered_, image);
    remembered_.imageFileCrc = image.empty() ? std::string() : imageFileCrc;
    // The folder RememberImage leaves stands only when an image is given and no folder was
    // remembered before.
    if (!folder.empty() || image.empty()) remembered_.folder = folder;
    if (place) remembered_.place = place;
    if (store_) SaveRememberedWindow(*store_, remembered_);
}

void HoldPortsForRun(PortChoices& ports, const std::string& port) {
    // If several items share the name, the last is selected; if none has it, the selection stays.
    for (std::size_t i = 0; i < ports.items().size(); ++i) {
        if (ports.items()[i].port.name == port) ports.select(i);
    }
    ports.hold();
}

}  // namespace tavrin
