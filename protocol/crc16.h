// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>

namespace tavrin {

// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final complement.
std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t count);

}  // namespace tavrin
