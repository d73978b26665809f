// SPDX-License-Identifier: MIT
// Writes the device fuzzer's starting inputs into a folder: correct downloads
// on each path and the test code, as wire chunks (wire_chunks.h). From there
// the fuzzer reaches every state of the session; from random bytes it would
// rarely get past the first packet.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/wire_script.h"
#include "protocol/packets.h"
#include "fuzz/wire_chunks.h"

namespace {

using namespace tavrin;
using namespace tavrin::device::scripts;

// The index goes into bits 0-2 of a chunk's first byte, where WireChunkReader looks it up in the
// same table. A setting the table lacks comes out as 0, the same as S115O.
std::uint8_t settingIndex(const LineSetting& setting) {
    for (std::size_t i = 0; i < fuzz::kChunkSettings.size(); ++i) {
        if (fuzz::kChunkSettings[i] == setting) return std::uint8_t(i);
    }
    return 0;
}

std::vector<std::uint8_t> encode(const std::vector<WirePacket>& packets, std::uint8_t flags) {
    std::vector<std::uint8_t> out{flags};
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Only the gap to the packet before is kept, so the first gets none. Rounding up here, and
        // again to a power of two in AppendChunks, never shortens a gap: 1500 us becomes k = 12,
        // read back as 2048 us.
        const auto pause = i == 0 ? std::chrono::microseconds(0)
                                  : std::chrono::ceil<std::chrono::microseconds>(packets[i].at - packets[i - 1].at);
        fuzz::AppendChunks(out, pause, settingIndex(packets[i].setting), packets[i].bytes);
    }
    return out;
}

bool writeSeed(const std::string& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(dir + "/" + name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The flush pushes buffered bytes out before the result is taken, so this one test covers a
    // failed open, write or flush.
    return bool(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    // Empty sections stand before and between filled ones, and the first two share an address.
    const auto plain = MakeImage("PLAIN", std::nullopt,
                                 {{0x08010000, {}}, {0x08010000, PatternBytes(300, 1)}, {0x08020000, {}}, {0x08030000, PatternBytes(5, 2)}});
    const auto entry = MakeImage("VORTA M2", std::nullopt, {{0x100, PatternBytes(40, 3)}});
    const auto boot = MakeImage("ARC W5", PatternBytes(30, 4), {{0x0, PatternBytes(3, 5)}});
    std::vector<std::uint8_t> testCode(kPacketBufferSize);
    // BuildTestCode returns the length it wrote; cutting the buffer to it keeps unused tail bytes
    // out of the seed.
    testCode.resize(BuildTestCode(testCode.data()));

    bool ok = writeSeed(dir, "plain", encode(DownloadScript(plain).packets, 0));
    // The call stands before `&& ok`, so one failed file does not keep the later ones from being
    // written.
    ok = writeSeed(dir, "plain-crc-fixed", encode(DownloadScript(plain).packets, fuzz::kFixCrc16)) && ok;
    ok = writeSeed(dir, "entry", encode(DownloadScript(entry).packets, 0)) && ok;
    ok = writeSeed(dir, "boot", encode(DownloadScript(boot).packets, 0)) && ok;
    ok = writeSeed(dir, "test-code", encode(WireScript().send({}, S115O, testCode).packets, 0)) && ok;
    return ok ? 0 : 1;
}
