// SPDX-License-Identifier: MIT
// Feeds the virtual device's packet parser and judge with whatever may arrive
// on its line (wire_chunks.h): chunks of bytes under any setting after any
// pause. Besides crashes and undefined behaviour it checks that every byte
// ends up in exactly one packet and that nothing the device holds outgrows
// what one download can bring.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "device/device_session.h"
#include "device/download_capacity.h"
#include "device/packet_framer.h"
#include "protocol/crc16.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/wire_chunks.h"

namespace {

using namespace tavrin;
using namespace tavrin::device;

void fixCrc16(ReceivedPacket& p) {
    auto& b = p.bytes;
    if (!hasCrc16(p.kind) || b.size() < 3 || p.bytesNotKept > 0) return;
    const std::uint16_t crc = Crc16Modbus(b.data(), b.size() - 2);
    b[b.size() - 2] = std::uint8_t(crc & 0xFF);
    b[b.size() - 1] = std::uint8_t(crc >> 8);
}

struct Judged {
    std::uint64_t bytes = 0;  // in all packets, kept or not
    std::size_t packets = 0;
    std::size_t rejected = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool fixCrc = (data[0] & fuzz::kFixCrc16) != 0;
    PacketFramer framer;
    DeviceSession session;
    std::vector<ReceivedPacket> received;
    Judged judged;
    auto judge = [&] {
        for (ReceivedPacket& p : received) {
            fuzz::Check(p.bytes.size() <= kKeptPacketBytes);
            judged.bytes += p.length();
            if (fixCrc) fixCrc16(p);
            const PacketRecord r = session.accept(p);
            fuzz::Check(r.index == judged.packets && r.length == p.length());
            ++judged.packets;
            if (!r.accepted()) ++judged.rejected;
        }
        received.clear();
    };

    std::uint64_t sent = 0;
    DeviceTime::TimePoint at{};
    fuzz::WireChunkReader reader(data + 1, size - 1);
    fuzz::WireChunk chunk;
    while (reader.next(chunk)) {
        at += chunk.pause;
        framer.feed(at, chunk.setting, chunk.bytes, chunk.count, received);
        sent += chunk.count;
        judge();
    }
    framer.flush(received);
    judge();
    fuzz::Check(!framer.pending() && judged.bytes == sent);

    const DeviceVerdict v = session.verdict();
    fuzz::Check(v.packets == judged.packets && v.rejectedCount == judged.rejected);
    fuzz::Check(v.rejected.size() == std::min(judged.rejected, kListedRejections));
    fuzz::Check(v.allValid() == (judged.rejected == 0));
    fuzz::Check(!v.endReceived || session.ended());
    fuzz::Check(v.boot.size() <= v.bootLength.value_or(0) && v.boot.size() <= kMaxCarriedBytes);
    const std::uint64_t held = std::accumulate(v.sections.begin(), v.sections.end(), std::uint64_t(0),
                                               [](std::uint64_t sum, const ReceivedSection& s) { return sum + s.bytes.size(); });
    fuzz::Check(held <= kMaxCarriedBytes && v.sections.size() <= kMaxCarriedBlocks);
    fuzz::Check(!DescribeVerdict(v, nullptr).empty());
    return 0;
}
