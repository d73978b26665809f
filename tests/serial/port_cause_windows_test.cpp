// SPDX-License-Identifier: MIT
// Windows' error codes (GetLastError) as the causes scripts read.

#include <gtest/gtest.h>

#include <windows.h>

#include "serial/port_cause_windows.h"

namespace tavrin {
namespace {

TEST(PortCause, OfWindowsError) {
    struct Case {
        DWORD error;
        PortCause cause;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, PortCause::NotFound},  // no such COM port
        {ERROR_PATH_NOT_FOUND, PortCause::NotFound},
        {ERROR_DEVICE_NOT_CONNECTED, PortCause::NotFound},  // a USB adapter pulled
        {ERROR_ACCESS_DENIED, PortCause::Busy},             // another program has the port open
        {ERROR_SHARING_VIOLATION, PortCause::Busy},
        {ERROR_PRIVILEGE_NOT_HELD, PortCause::Permission},
        {ERROR_INVALID_FUNCTION, PortCause::NotASerialLine},  // NUL and other devices without a line state
        {ERROR_NOT_SUPPORTED, PortCause::NotASerialLine},
        {ERROR_GEN_FAILURE, PortCause::IoError},  // what a failing USB adapter's driver reports
        {ERROR_IO_DEVICE, PortCause::IoError},
        {ERROR_SEM_TIMEOUT, PortCause::IoError},
        {ERROR_INVALID_PARAMETER, PortCause::Other},
        {ERROR_NOT_ENOUGH_MEMORY, PortCause::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(PortCauseOfWindowsError(c.error), c.cause) << c.error;

    const PortResult failure =
        WindowsErrorFailure(ERROR_ACCESS_DENIED, "COM3: busy: another program has the port open");
    EXPECT_EQ(failure.cause, PortCause::Busy);
    EXPECT_EQ(failure.systemCode, SystemCode::fromWindowsError(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace tavrin
