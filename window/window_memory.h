// SPDX-License-Identifier: MIT
#pragma once
// What the window remembers, read once at start and written back (the
// port, the image, the folder and the window's place) when the controller
// says: when a run starts and at close. The file dialog opens in the last
// folder.

#include <memory>
#include <optional>
#include <string>

#include "window/port_choices.h"
#include "window/remembered_window.h"
#include "window/settings_store.h"

namespace tavrin {

class WindowMemory {
public:
    // No store: nothing is read or written.
    explicit WindowMemory(std::unique_ptr<SettingsStore> store);

    const RememberedWindow& remembered() const { return remembered_; }

    // The folder the file dialog opens in, and the file it gave.
    std::string FolderToOpen(const std::string& home) const;
    void FileChosen(const std::string& path);

    // The port selected, the image loaded (none: the folder stays) with its
    // whole file's CRC-32, and the window's place where the window knows it.
    void Save(const PortChoices& ports, const std::string& image, const std::optional<WindowPlace>& place,
              const std::string& imageFileCrc = {});

private:
    std::unique_ptr<SettingsStore> store_;
    RememberedWindow remembered_;
};

// A run started on `port`: the list's item of that name becomes the
// selection (typed or picked, it is the port to remember) and the list holds
// still until the run ends.
void HoldPortsForRun(PortChoices& ports, const std::string& port);

}  // namespace tavrin
