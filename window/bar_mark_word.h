// SPDX-License-Identifier: MIT
#pragma once
// The word beside the progress bar once a run has ended: the bar's colour
// says the same from afar, but not to everyone, nor on a screen (or a wine
// desktop) that draws no colour. Short and in capitals, read across a bench.

#include "window/window_view.h"

namespace tavrin {

// Empty for BarMark::None: nothing stands beside the bar.
inline const char* BarMarkWord(BarMark mark) {
    switch (mark) {
        case BarMark::Complete: return "COMPLETE";
        case BarMark::Failed: return "FAILED";
        case BarMark::Cancelled: return "STOPPED";
        case BarMark::None: break;
    }
    return "";
}

}  // namespace tavrin
