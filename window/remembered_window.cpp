// SPDX-License-Identifier: MIT
#include "window/remembered_window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// These names are the stored format: under a changed key, values saved earlier are no longer
// found.
constexpr const char* kPortKey = "port";
constexpr const char* kImageKey = "image";
constexpr const char* kImageFileCrcKey = "image_file_crc32";
constexpr const char* kFolderKey = "folder";
constexpr const char* kFrameKey = "frame";  // "x,y,width,height"
constexpr const char* kMaximizedKey = "maximized";

std::optional<ScreenRect> ParseFrame(const std::string& text) {
    ScreenRect r;
    char end = 0;
    // The final %c matches only if something follows the fourth number: "1,2,3,4" counts 4 and
    // passes, "1,2,3,4x" counts 5 and "1,2,3" counts 3, so both are refused.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &r.x, &r.y, &r.width, &r.height, &end) != 4) return std::nullopt;
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    return r;
}

std::string FrameText(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path), ec);
}

// Enough of the frame's top edge on the area to grab the window by its title.
bool TopIsOn(const ScreenRect& frame, const ScreenRect& area) {
    constexpr int kGrip = 32;
    // The overlap is negative when frame and area lie apart. On an area 1920 wide starting at 0, a
    // frame at x 1900 overlaps by 20, less than the grip, and is refused.
    const int left = std::max(frame.x, area.x), right = std::min(frame.x + frame.width, area.x + area.width);
    return right - left >= kGrip && frame.y >= area.y && frame.y + kGrip <= area.y + area.height;
}

}  // namespace

RememberedWindow LoadRememberedWindow(const SettingsStore& store) {
    RememberedWindow r;
    r.port = store.value(kPortKey).value_or("");
    r.image = store.value(kImageKey).value_or("");
    r.imageFileCrc = store.value(kImageFileCrcKey).value_or("");
    r.folder = store.value(kFolderKey).value_or("");
    // Without a readable frame `place` stays empty and the maximized flag isn't looked at; any
    // value but "true" means not maximized.
    if (const auto frame = ParseFrame(store.value(kFrameKey).value_or(""))) {
        r.place = WindowPlace{*frame, store.value(kMaximizedKey).value_or("") == "true"};
    }
    return r;
}

void SaveRememberedWindow(SettingsStore& store, const RememberedWindow& remembered) {
    store.setValue(kPortKey, remembered.port);
    store.setValue(kImageKey, remembered.image);
    store.setValue(kImageFileCrcKey, remembered.imageFileCrc);
    store.setValue(kFolderKey, remembered.folder);
    // With no place, the stored frame and flag stay as they were, while the texts above are
    // written even when empty.
    if (remembered.place) {
        store.setValue(kFrameKey, FrameText(remembered.place->frame));
        store.setValue(kMaximizedKey, remembered.place->maximized ? "true" : "false");
    }
}

void RememberImage(RememberedWindow& remembered, const std::string& imagePath) {
    // imageFileCrc is left alone here, so it still belongs to the image before until the caller
    // sets it.
    remembered.image = imagePath;
    remembered.folder = fs::path(imagePath).parent_path().string();
}

std::string FolderToOpen(const RememberedWindow& remembered, const std::string& home) {
    // Folders are checked on disk at each call, as they may have gone since they were saved;
    // `home` is returned unchecked as the last resort.
    if (IsFolder(remembered.folder)) return remembered.folder;
    if (!remembered.image.empty()) {
        const std::string imageFolder = fs::path(remembered.image).parent_path().string();
        if (IsFolder(imageFolder)) return imageFolder;
    }
    return home;
}

ScreenRect WindowFrameAtStart(const std::optional<WindowPlace>& remembered, int width, int height,
                              const std::vector<ScreenRect>& workAreas) {
    if (remembered) {
        ScreenRect frame = remembered->frame;
        // Enlarged before the test below, so the frame judged is the one returned: a remembered
        // width of 600 with `width` 800 is tested as 800.
        frame.width = std::max(frame.width, width);
        frame.height = std::max(frame.height, height);
        for (const ScreenRect& area : workAreas) {
            // One area with a reachable title is enough; the frame keeps its position even if its
            // lower part hangs off that area.
            if (TopIsOn(frame, area)) return frame;
        }
    }
    // The first area is taken as the primary one. On 1920x1040 at 0,0 an 800x600 window lands at
    // 560,220; with no areas it lands at 0,0.
    const ScreenRect primary = workAreas.empty() ? ScreenRect{0, 0, width, height} : workAreas.front();
    return {primary.x + (primary.width - width) / 2, primary.y + (primary.height - height) / 2, width, height};
}

}  // namespace tavrin
