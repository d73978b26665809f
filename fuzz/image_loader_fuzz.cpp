// Feeds arbitrary files to LoadImage. Besides crashes and undefined behaviour
// it checks the promise behind Loaded: a download of the image ends within
// the steps the state word can count and reads only bytes inside the file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/download_plan.h"
#include "engine/download_states.h"
#include "image/block_walk.h"
#include "image/image_loader.h"

namespace {

// One in-memory file for all inputs, reached by path as the program reaches
// an image.
const std::string& imagePath() {
    static const std::string path = [] {
        const int fd = memfd_create("tavrin-fuzz-image", 0);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

int imageFd() { return std::stoi(imagePath().substr(sizeof("/proc/self/fd/") - 1)); }

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = imageFd();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();

    const tavrin::ImageLoad load = tavrin::LoadImage(imagePath());
    check(load.fileSize == size);
    if (load.status != tavrin::LoadStatus::Loaded) return 0;

    const tavrin::ImageHeader& h = load.header;
    if (h.hasBootSection()) {
        const tavrin::SectionEntry boot = h.section(0);
        check(std::uint64_t(boot.fileOffset) + boot.length <= size);
    }
    tavrin::BlockWalk walk(h);
    std::int32_t steps = 0;
    for (;;) {
        const tavrin::BlockStep step = walk.next();
        ++steps;
        check(steps <= tavrin::state::kMaxBlockSteps);
        if (step.isEnd) break;
        const tavrin::SectionEntry e = h.section(step.section);
        check(std::uint64_t(e.fileOffset) + step.sent + step.count <= size);
    }
    const tavrin::DownloadPlan plan = tavrin::PlanDownload(h, load.familyMatch);
    check(std::int64_t(plan.blockCount) + 1 == steps);
    check(plan.estimatedSeconds > 41.0);
    return 0;
}
