// SPDX-License-Identifier: MIT
#pragma once
// One main window per user and session: the first start holds a named mutex
// (the window kind's key) and marks its window with a property of that name;
// a later start finds the marked window, brings it to the front, and ends.

#include <windows.h>

#include <string>

namespace tavrin {

// The key of the main window for this user in this session.
std::string MainWindowKey();

class InstanceGate {
public:
    explicit InstanceGate(const std::string& key);
    ~InstanceGate();
    InstanceGate(const InstanceGate&) = delete;
    InstanceGate& operator=(const InstanceGate&) = delete;

    // No window of the kind ran when this start asked.
    bool first() const { return first_; }
    // Marks `window` as the one a later start brings forward.
    void mark(HWND window);
    // Brings the running window (or the box open over it) to the front,
    // waiting a little for a window still being made; false when none shows.
    bool bringRunningForward() const;

private:
    std::wstring name_;
    HANDLE mutex_ = nullptr;
    bool first_ = true;
    HWND marked_ = nullptr;
};

}  // namespace tavrin
