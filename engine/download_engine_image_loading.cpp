// DownloadEngine: loading an image into the state record, all or nothing.
#include "engine/download_engine.h"

namespace tavrin {

ImageLoad DownloadEngine::LoadImageFile(const std::string& path) {
    if (busy_) {
        // The running download reads the image members at every step.
        ImageLoad refused;
        refused.status = LoadStatus::CannotOpen;
        refused.reason = "a download is running";
        return refused;
    }
    ImageLoad load = LoadImage(path);
    if (load.status != LoadStatus::Loaded) return load;
    record_.m_strImagePath = path;
    record_.m_strProduct = load.product;
    record_.m_bFamilyMatch = load.familyMatch;
    record_.m_bHasBoot = load.hasBoot;
    record_.m_header = load.header;
    imageLoaded_ = true;
    return load;
}

}  // namespace tavrin
