// SPDX-License-Identifier: MIT
#include "cli/pack_image.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/output_refusal.h"
#include "console/output_file.h"
#include "image/image_writer.h"

namespace tavrin::cli {
namespace {

namespace fs = std::filesystem;

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The length is the size measured for the plan, and copyFile holds the file to it.
struct Input {
    std::string path;
    std::uint64_t length = 0;
};

PackResult fail(std::string why) { return {false, std::move(why), 0, 0}; }

// Copies the whole of `input`'s file, folding it into the image; false when
// it cannot be read or has changed size since it was measured.
bool copyFile(const Input& input, ImageWriter& image, std::FILE* out, std::string& error) {
    File in(std::fopen(input.path.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + input.path + ": " + std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, 64 * 1024> buffer;
    std::uint64_t copied = 0;
    // fread returns 0 at the end of the file and on an error alike; the length check after the
    // loop catches a read that failed early.
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get())) {
        copied += got;
        // Stops before the surplus is folded in or written, so a file that keeps growing cannot
        // keep the loop going. With 100 bytes planned and 130 read, the loop ends here and the
        // check below refuses.
        if (copied > input.length) break;
        image.add(buffer.data(), got);
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            error = "cannot write the image: " + std::string(std::strerror(errno));
            return false;
        }
    }
    if (copied != input.length) {
        error = input.path + " changed while it was packed";
        return false;
    }
    return true;
}

// Writes the image into `out`, which is positioned at 0.
PackResult writeImage(std::FILE* out, ImageWriter& image, const std::vector<Input>& inputs) {
    const std::vector<std::uint8_t>& head = image.head();
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size()) return fail("cannot write the image");
    std::string error;
    for (const Input& input : inputs)
        if (!copyFile(input, image, out, error)) return fail(error);
    // Sealing waits until every input has gone through add(). The eight bytes it gives replace the
    // first eight of the head written above, hence the seek back to 0.
    const std::array<std::uint8_t, 8> first = image.seal();
    if (std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(first.data(), 1, first.size(), out) != first.size())
        return fail("cannot write the image: " + std::string(std::strerror(errno)));
    return {true, "", image.payloadLength(), image.crc()};
}

}  // namespace

// from_chars takes no 0x prefix, so it is skipped first. A bare `0x` is read as decimal and stops
// at the x; `12k` also leaves text over, and 4294967296 overflows. All three give nullopt.
std::optional<std::uint32_t> ParseAddress(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

// Plans the image, measures the inputs, plans again with the real lengths, and creates the output
// only when nothing has been refused. Each failure returns a PackResult with its reason and zero
// counts.
PackResult PackImage(const PackRequest& request) {
    std::vector<PlannedSection> planned;
    std::vector<Input> inputs;
    // Fills both vectors together: planned[i] and inputs[i] must stay the same entry, as the
    // measuring loop relies on the shared index.
    auto add = [&](std::uint32_t address, const std::string& path) {
        planned.push_back({address, 0});
        inputs.push_back({path, 0});
    };
    // Added before the sections, which makes it entry 0.
    if (request.bootPath) add(kBootMarker, *request.bootPath);
    for (const PackSection& s : request.sections) {
        if (s.address == kBootMarker)
            return fail("address 0xFFFFFFFF marks the boot section; give the boot file with --boot");
        add(s.address, s.path);
    }
    // The product and the count are refused before any file is read.
    std::string error;
    // The lengths are still zero, so only the verdict counts and this plan is dropped.
    if (!ImageWriter::Plan(request.product, planned, error)) return fail(error);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::error_code ec;
        // A missing file also ends here, since is_regular_file is false for it.
        if (!fs::is_regular_file(inputs[i].path, ec)) return fail("cannot read " + inputs[i].path + ": not a regular file");
        const std::uint64_t size = fs::file_size(inputs[i].path, ec);
        if (ec) return fail("cannot read " + inputs[i].path + ": " + ec.message());
        planned[i].length = inputs[i].length = size;
    }
    // The real lengths can be refused where the zeros were not.
    std::optional<ImageWriter> image = ImageWriter::Plan(request.product, planned, error);
    if (!image) return fail(error);

    std::vector<std::string> paths;
    for (const Input& input : inputs) paths.push_back(input.path);
    if (const auto refusal = OutputRefusal(request.output, paths)) return fail(*refusal);

    std::optional<OutputFile> out = OutputFile::Create(request.output, error);
    if (!out) return fail(error);
    PackResult result = writeImage(out->stream(), *image, inputs);
    // Commit runs only after a complete write. If it fails, the whole result is replaced, so no
    // payload length or CRC is reported for an image that was not put in place.
    if (result.ok && !out->commit(error)) result = fail(error);
    return result;
}

}  // namespace tavrin::cli
