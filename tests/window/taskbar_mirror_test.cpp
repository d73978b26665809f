// SPDX-License-Identifier: MIT
// The taskbar button follows the bar the controller draws: the order in
// which a run's start, its bar and its end reach the window.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "window/taskbar_mirror.h"

namespace tavrin {
namespace {

using State = TaskbarShown::State;
using Step = std::function<TaskbarShown(TaskbarMirror&)>;

// Plays short scripts of calls into a TaskbarMirror and compares what the button shows once the
// script is over. Each helper packs one call with its arguments into a Step, so a case is plain
// data and the order of its steps is the thing under test. The mirror carries run, bar and mark
// from call to call, which is why a failure's mark may come before or after the run's end and give
// the same red.
Step Running(bool on) {
    return [on](TaskbarMirror& m) { return m.running(on); };
}
// Range comes first here but position first in the expected TaskbarShown: Bar(400, 150) while
// running gives {Normal, 150, 400}.
Step Bar(int range, int position) {
    return [=](TaskbarMirror& m) { return m.bar(range, position); };
}
Step Mark(BarMark mark) {
    return [mark](TaskbarMirror& m) { return m.mark(mark); };
}

TEST(TaskbarMirror, FollowsARunFromStartToEnd) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        TaskbarShown shown;
    };
    // An empty {} stands for nothing shown. The case ending in {Normal, 0, 0} never draws a bar,
    // so its range is still 0.
    const Case cases[] = {
        {"the idle window's empty bar shows nothing", {Bar(100, 0)}, {}},
        {"a bar drawn while idle (a complete run's full bar) shows nothing", {Bar(100, 100)}, {}},
        {"a start shows the bar", {Bar(100, 0), Running(true)}, {State::Normal, 0, 100}},
        {"the bar moves", {Running(true), Bar(400, 0), Bar(400, 150)}, {State::Normal, 150, 400}},
        {"complete: nothing",
         {Running(true), Bar(400, 150), Mark(BarMark::Complete), Running(false), Bar(400, 400)},
         {}},
        {"failed, marked before the end: red where it stopped",
         {Running(true), Bar(400, 150), Mark(BarMark::Failed), Running(false), Bar(400, 150)},
         {State::Error, 150, 400}},
        {"failed, marked after the end: red",
         {Running(true), Bar(400, 150), Running(false), Mark(BarMark::Failed)},
         {State::Error, 150, 400}},
        {"cancelled: red where it stopped, as a failure",
         {Running(true), Bar(400, 150), Running(false), Mark(BarMark::Cancelled)},
         {State::Error, 150, 400}},
        {"the next start clears the red",
         {Running(true), Bar(400, 150), Mark(BarMark::Failed), Running(false), Mark(BarMark::None), Running(true),
          Bar(400, 0)},
         {State::Normal, 0, 400}},
        {"a start that clears the red before it runs",
         {Running(true), Mark(BarMark::Failed), Running(false), Running(true), Mark(BarMark::None)},
         {State::Normal, 0, 0}},
        {"a position past the range shows full", {Running(true), Bar(400, 900)}, {State::Normal, 400, 400}},
        {"a negative position shows empty", {Running(true), Bar(400, -5)}, {State::Normal, 0, 400}},
    };
    for (const Case& c : cases) {
        // A fresh mirror for each case, so that a red left by one does not reach the next.
        TaskbarMirror mirror;
        TaskbarShown last;
        // Only the last step's result is kept; a state in mid-script needs a case that ends there.
        for (const Step& step : c.steps) last = step(mirror);
        EXPECT_EQ(last, c.shown) << c.name;
        EXPECT_EQ(mirror.shown(), c.shown) << c.name;
    }
}

}  // namespace
}  // namespace tavrin
