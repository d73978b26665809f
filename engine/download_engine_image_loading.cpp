// SPDX-License-Identifier: MIT
// DownloadEngine: loading an image into the state record, all or nothing.
#include "engine/download_engine.h"

namespace tavrin {
namespace {

// The running download reads the image members at every step.
ImageLoad RefusedWhileBusy() {
    ImageLoad refused;
    refused.status = LoadStatus::CannotOpen;
    refused.reason = "a download is running";
    return refused;
}

}  // namespace

ImageLoad DownloadEngine::LoadImageFile(const std::string& path) {
    if (busy_) return RefusedWhileBusy();
    ImageLoad load = UseCheckedImage(path, LoadImage(path));
    // Some time may pass before the download: its start checks again.
    imageCheckedForStart_ = false;
    return load;
}

ImageLoad DownloadEngine::UseCheckedImage(const std::string& path, const ImageLoad& load) {
    if (busy_) return RefusedWhileBusy();
    if (load.status != LoadStatus::Loaded || !load.fingerprints) return load;
    stateRecord_.m_strImagePath = path;
    stateRecord_.m_strProduct = load.product;
    stateRecord_.m_bFamilyMatch = load.familyMatch;
    stateRecord_.m_bHasBoot = load.hasBoot;
    stateRecord_.m_header = load.header;
    fingerprints_ = load.fingerprints;
    imageLoaded_ = true;
    imageCheckedForStart_ = true;
    return load;
}

}  // namespace tavrin
