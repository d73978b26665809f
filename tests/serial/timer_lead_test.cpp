// SPDX-License-Identifier: MIT
// How early a timer is set, learnt from its firings: it settles just under
// the timer's usual lateness, a spike of a busy machine barely moves it, and
// it never goes below zero nor beyond what a lead can help with.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include "serial/timer_lead.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using Duration = TimerLead::Duration;

TEST(TimerLead, SettlesJustUnderTheTimersUsualLateness) {
    struct Case {
        const char* name;
        std::function<Duration(std::minstd_rand&)> lateness;  // of each firing, set `lead` early
        Duration least;
        Duration most;
    };
    const std::vector<Case> cases = {
        {"always 300 us late", [](std::minstd_rand&) { return Duration(300us); }, 250us, 300us},
        // A fifth of firings come early: the lead sits near the fifth of the lateness.
        {"200 to 400 us late", [](std::minstd_rand& r) { return Duration(200us + 1us * (r() % 200)); }, 200us, 300us},
        {"never late", [](std::minstd_rand&) { return Duration(0us); }, 0us, 0us},
        {"fires early", [](std::minstd_rand&) { return Duration(-50us); }, 0us, 0us},
        {"a tick of 15.6 ms", [](std::minstd_rand&) { return Duration(15600us); }, TimerLead::kLongest,
         TimerLead::kLongest},
        // A busy machine: mostly 250 us, every tenth firing 30 ms late.
        {"a busy machine's spikes", [](std::minstd_rand& r) { return r() % 10 == 0 ? Duration(30ms) : Duration(250us); },
         200us, 300us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerLead lead;
        std::minstd_rand random(7);
        for (int i = 0; i < 1000; ++i) lead.learn(c.lateness(random));
        EXPECT_GE(lead.lead(), c.least);
        EXPECT_LE(lead.lead(), c.most);
    }
}

TEST(TimerLead, MostFiringsSetEarlyByItComeAtOrJustAfterTheDeadline) {
    TimerLead lead;
    std::minstd_rand random(11);
    int early = 0;
    int onTime = 0;
    constexpr int kFirings = 4000;
    for (int i = 0; i < kFirings; ++i) {
        const Duration late = 200us + 1us * (random() % 200);
        const Duration afterDeadline = late - lead.lead();
        if (i >= kFirings / 2) {
            if (afterDeadline < 0us) ++early;
            if (afterDeadline >= 0us && afterDeadline <= 250us) ++onTime;  // the jitter and a step
        }
        lead.learn(late);
    }
    // About a fifth early (each waits once more), the rest within the jitter.
    EXPECT_GT(early, kFirings / 2 / 10);
    EXPECT_LT(early, kFirings / 2 * 3 / 10);
    EXPECT_EQ(early + onTime, kFirings / 2);
}

TEST(TimerLead, OneVeryLateFiringMovesItLittle) {
    TimerLead lead;
    for (int i = 0; i < 200; ++i) lead.learn(300us);
    const Duration settled = lead.lead();
    lead.learn(40ms);
    EXPECT_LE(lead.lead() - settled, 20us);
}

}  // namespace
}  // namespace tavrin
