// SPDX-License-Identifier: MIT
#include "winapp/instance_gate_windows.h"

#include "window/instance_key.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

// A first start may hold the mutex before its window is made.
constexpr int kWaitSteps = 50;
// Fifty steps of 100 ms, so a later start looks for about five seconds before it gives up.
constexpr DWORD kWaitStepMilliseconds = 100;

struct Search {
    const wchar_t* name;
    HWND found;
};

// Returning TRUE goes on to the next top-level window; FALSE ends the enumeration, so `found` is
// the first window carrying the property.
BOOL CALLBACK FindMarked(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<Search*>(lParam);
    if (!::GetPropW(window, search.name)) return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

std::string MainWindowKey() {
    wchar_t user[256] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"USERNAME", user, 256);
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    // A name that fits is counted without its NUL, one that doesn't gives the size it needs. So
    // 255 characters are used, and a longer name becomes an empty one.
    return InstanceKey(WindowKind::Main, length < 256 ? Utf8(std::wstring(user, length)) : std::string(),
                       "session " + std::to_string(session));
}

InstanceGate::InstanceGate(const std::string& key) : name_(Wide(key)) {
    // "Local\": this session's own names.
    mutex_ = ::CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str());
    // CreateMutexW gives a handle for an existing name too; just the last error tells the two
    // apart. Without a handle the start counts as first, so it is not turned away.
    first_ = !(mutex_ && ::GetLastError() == ERROR_ALREADY_EXISTS);
}

InstanceGate::~InstanceGate() {
    if (marked_ && ::IsWindow(marked_)) ::RemovePropW(marked_, name_.c_str());
    if (mutex_) ::CloseHandle(mutex_);
}

void InstanceGate::mark(HWND window) {
    // The value 1 has no meaning beyond being non-null, which is what FindMarked tests.
    if (::SetPropW(window, name_.c_str(), reinterpret_cast<HANDLE>(1))) marked_ = window;
}

bool InstanceGate::bringRunningForward() const {
    Search search{name_.c_str(), nullptr};
    for (int step = 0; step < kWaitSteps && !search.found; ++step) {
        ::EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&search));
        if (!search.found) ::Sleep(kWaitStepMilliseconds);
    }
    if (!search.found) return false;
    if (::IsIconic(search.found)) ::ShowWindow(search.found, SW_RESTORE);
    // A box open over the window is what takes the keys.
    ::SetForegroundWindow(::GetLastActivePopup(search.found));
    return true;
}

}  // namespace tavrin
