// SPDX-License-Identifier: MIT
#pragma once
// The driver's line state of a COM port (its DCB) for each line setting.

#include <windows.h>

#include <string>

#include "protocol/line_setting.h"

namespace tavrin {

// The driver's current state changed for `setting`: the baud, 8 data bits,
// the parity and the stop bits the setting implies, binary mode, parity
// checking on, no flow control of any kind (RTS held off, XON/XOFF limits 1
// and characters 0x11/0x13 as the protocol's port always had them), NUL bytes
// kept. DTR, DSR sensitivity, continue-on-XOFF, error replacement and
// abort-on-error keep the driver's values.
DCB CommStateForLineSetting(const DCB& current, const LineSetting& setting);

// Why the state a driver reports after SetCommState (`applied`) is not the one
// asked for (`wanted`, from CommStateForLineSetting), in words such as "the
// port did not take odd parity"; empty when all is there. Several differences
// are joined by "; ".
std::string CommStateMismatch(const DCB& wanted, const DCB& applied);

}  // namespace tavrin
