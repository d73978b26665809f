// SPDX-License-Identifier: MIT
#include "winapp/taskbar_progress_windows.h"

#include <shobjidl.h>

namespace tavrin {

TaskbarProgress::TaskbarProgress(HWND window) : window_(window) {
    if (window_ == nullptr) return;
    // S_FALSE: COM was already started on this thread; it still wants its
    // CoUninitialize. Another apartment already chosen: use that one.
    const HRESULT started = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);
    void* taskbar = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &taskbar))) return;
    taskbar_ = static_cast<ITaskbarList3*>(taskbar);
    if (FAILED(taskbar_->HrInit())) {
        taskbar_->Release();
        taskbar_ = nullptr;
    }
}

TaskbarProgress::~TaskbarProgress() {
    if (taskbar_) {
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
        taskbar_->Release();
    }
    if (comStarted_) ::CoUninitialize();
}

void TaskbarProgress::show(State state, std::uint64_t done, std::uint64_t total) {
    if (!taskbar_) return;
    if (state == State::None) {
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
        return;
    }
    taskbar_->SetProgressState(window_, state == State::Error ? TBPF_ERROR : TBPF_NORMAL);
    // A bar without a total would be empty: show it full rather than nothing.
    taskbar_->SetProgressValue(window_, total == 0 ? 1 : done, total == 0 ? 1 : total);
}

void TaskbarProgress::show(const TaskbarShown& shown) {
    switch (shown.state) {
        case TaskbarShown::State::None: show(State::None); break;
        case TaskbarShown::State::Normal: show(State::Normal, shown.done, shown.total); break;
        case TaskbarShown::State::Error: show(State::Error, shown.done, shown.total); break;
    }
}

}  // namespace tavrin
