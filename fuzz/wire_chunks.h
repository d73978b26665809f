// SPDX-License-Identifier: MIT
#pragma once
// The device fuzzer's input: what arrives on the device's line, as chunks.
//   byte 0       bit 0: make the CRC-16 of every packet that has one right
//                before it is judged, so the fuzzer gets past the checksum
//   each chunk   byte: bits 0-2 the line setting (kChunkSettings), bits 3-7
//                an exponent k for the pause before the chunk: none for k = 0,
//                else 2^(k-1) microseconds (the protocol's 20 s lies within);
//                byte: a count n; then n bytes (fewer when the input ends)
// device_seeds and the fuzz target share it, so their starting inputs decode
// as they were written.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/protocol_settings.h"

namespace tavrin::fuzz {

inline constexpr std::uint8_t kFixCrc16 = 0x01;

// nullopt: a setting the device cannot read.
inline const std::array<std::optional<LineSetting>, 8> kChunkSettings = {
    S115O, S100E, S250N, S250O, S20O, std::nullopt, LineSetting{9600, Parity::None}, LineSetting{250000, Parity::Even},
};

struct WireChunk {
    std::chrono::microseconds pause{};
    std::optional<LineSetting> setting;
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
};

class WireChunkReader {
public:
    WireChunkReader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

    bool next(WireChunk& chunk) {
        if (left_ < 2) return false;
        const std::uint8_t head = data_[0];
        const int k = head >> 3;
        chunk.pause = std::chrono::microseconds(k == 0 ? 0 : std::int64_t(1) << (k - 1));
        chunk.setting = kChunkSettings[head & 7];
        chunk.count = std::min<std::size_t>(data_[1], left_ - 2);
        chunk.bytes = data_ + 2;
        data_ += 2 + chunk.count;
        left_ -= 2 + chunk.count;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

// Appends the chunks that carry `bytes` (at most 255 to a chunk) under
// `setting`, an index into kChunkSettings, the first after at least `pause`.
inline void AppendChunks(std::vector<std::uint8_t>& out, std::chrono::microseconds pause, std::uint8_t setting,
                         const std::vector<std::uint8_t>& bytes) {
    int k = 0;
    while (k < 31 && (k == 0 ? 0 : std::int64_t(1) << (k - 1)) < pause.count()) ++k;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - done);
        out.push_back(std::uint8_t(setting | (done == 0 ? k << 3 : 0)));
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(done), bytes.begin() + std::ptrdiff_t(done + n));
        done += n;
    }
}

}  // namespace tavrin::fuzz
