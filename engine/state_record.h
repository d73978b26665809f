// SPDX-License-Identifier: MIT
#pragma once
// All state of one downloader: the image that is loaded, the port session, the
// download counters and the events between the front end, the worker and the
// receive watcher. Members several threads touch are atomics.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/manual_reset_event.h"
#include "image/image_header.h"

namespace tavrin {

struct StateRecord {
    std::string m_strPort;          // port name of the current or last session
    std::string m_strImagePath;     // full path of the loaded image
    ManualResetEvent m_stopEvent{false};  // Cancel -> worker: stop
    std::atomic<bool> m_bRunning{false};  // port session active
    std::thread m_worker;                 // the download's (or test's) worker
    std::thread m_watcher;                // the port session's receive watcher
    std::atomic<std::int32_t> m_nState{0};
    std::atomic<std::int32_t> m_nSection{0};
    std::atomic<std::uint32_t> m_nSentInSection{0};
    std::atomic<std::uint32_t> m_nSectionCount{0};
    std::string m_strProduct;       // product type text, cut at the first NUL
    ImageHeader m_header;           // first 256 bytes of the loaded image
    std::atomic<std::uint32_t> m_nDownloadTotal{0};
    std::atomic<std::uint32_t> m_nTotalSent{0};
    bool m_bFamilyMatch = false;
    bool m_bHasBoot = false;
    std::atomic<std::uint32_t> m_nBootLength{0};
};

}  // namespace tavrin
