// SPDX-License-Identifier: MIT
#include "cli/pack_image.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli/output_file.h"
#include "image/crc32.h"
#include "image/image_header.h"

namespace tavrin::cli {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Entry {
    std::uint32_t address;
    std::string path;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

PackResult fail(std::string why) { return {false, std::move(why), 0, 0}; }

// Writes `n` bytes and folds them into the payload CRC.
bool put(std::FILE* out, const std::uint8_t* bytes, std::size_t n, std::uint32_t& crc) {
    crc = Crc32(crc, bytes, n);
    return std::fwrite(bytes, 1, n, out) == n;
}

// Copies the whole of `entry`'s file; false when it cannot be read or has
// changed size since it was measured.
bool copyFile(const Entry& entry, std::FILE* out, std::uint32_t& crc, std::string& error) {
    File in(std::fopen(entry.path.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + entry.path + ": " + std::strerror(errno);
        return false;
    }
    std::array<std::uint8_t, 64 * 1024> buffer;
    std::uint64_t copied = 0;
    while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get())) {
        copied += got;
        if (copied > entry.length) break;
        if (!put(out, buffer.data(), got, crc)) {
            error = "cannot write the image: " + std::string(std::strerror(errno));
            return false;
        }
    }
    if (copied != entry.length) {
        error = entry.path + " changed while it was packed";
        return false;
    }
    return true;
}

// Writes the image into `out`, which is positioned at 0.
PackResult writeImage(std::FILE* out, const PackRequest& request, const std::vector<Entry>& entries,
                      std::uint32_t payloadLength) {
    std::array<std::uint8_t, kFixedHeaderSize> header{};
    writeLe32(&header[12], std::uint32_t(entries.size()));
    std::memcpy(&header[kProductTypeOffset], request.product.data(), request.product.size());
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) return fail("cannot write the image");

    std::uint32_t crc = 0;
    for (const Entry& e : entries) {
        std::array<std::uint8_t, kSectionEntrySize> raw{};
        writeLe32(&raw[0], e.offset);
        writeLe32(&raw[4], e.address);
        writeLe32(&raw[8], e.length);
        if (!put(out, raw.data(), raw.size(), crc)) return fail("cannot write the image");
    }
    std::string error;
    for (const Entry& e : entries)
        if (!copyFile(e, out, crc, error)) return fail(error);

    writeLe32(&header[0], payloadLength);
    writeLe32(&header[4], crc);
    if (std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, 8, out) != 8)
        return fail("cannot write the image: " + std::string(std::strerror(errno)));
    return {true, "", payloadLength, crc};
}

}  // namespace

std::optional<std::uint32_t> ParseAddress(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

PackResult PackImage(const PackRequest& request) {
    if (request.product.size() > kProductTypeSize)
        return fail("product text \"" + request.product + "\" has " + std::to_string(request.product.size()) +
                    " bytes; at most 16 fit");
    std::vector<Entry> entries;
    if (request.bootPath) entries.push_back({kBootMarker, *request.bootPath});
    for (const PackSection& s : request.sections) {
        if (s.address == kBootMarker)
            return fail("address 0xFFFFFFFF marks the boot section; give the boot file with --boot");
        entries.push_back({s.address, s.path});
    }
    if (entries.empty()) return fail("an image needs at least one section");
    if (entries.size() > kMaxSections)
        return fail(std::to_string(entries.size()) + " entries: an image holds at most 14, the boot section included");

    std::uint64_t offset = kFixedHeaderSize + kSectionEntrySize * entries.size();
    for (Entry& e : entries) {
        std::error_code ec;
        if (!fs::is_regular_file(e.path, ec)) return fail("cannot read " + e.path + ": not a regular file");
        const std::uint64_t size = fs::file_size(e.path, ec);
        if (ec) return fail("cannot read " + e.path + ": " + ec.message());
        e.offset = std::uint32_t(offset);
        e.length = std::uint32_t(size);
        offset += size;
        if (offset > 0xFFFFFFFFull) return fail("the image would pass 4 GiB; offsets are 32-bit");
    }

    std::vector<std::string> inputs;
    for (const Entry& e : entries) inputs.push_back(e.path);
    if (const auto refusal = OutputRefusal(request.output, inputs)) return fail(*refusal);

    std::string error;
    std::optional<OutputFile> out = OutputFile::Create(request.output, error);
    if (!out) return fail(error);
    PackResult result = writeImage(out->stream(), request, entries, std::uint32_t(offset - kFixedHeaderSize));
    if (result.ok && !out->commit(error)) result = fail(error);
    return result;
}

}  // namespace tavrin::cli
