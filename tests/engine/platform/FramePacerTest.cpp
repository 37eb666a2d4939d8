/*
 * Drives a FramePacer with made-up clock times in seconds, so frame lengths and waits can be
 * checked without sleeping.
 */
#include <gtest/gtest.h>

#include "engine/platform/FramePacer.h"

using engine::platform::FramePacer;

TEST(FramePacer, MeasuresFramesClampsStallsAndWaitsForTheTargetRate) {
    FramePacer p(50);  // 20 ms a frame
    EXPECT_DOUBLE_EQ(p.beginFrame(10.0), 0.0);
    // The frame began at 10.0 and lasts 0.020, so 0.005 in leaves 0.015.
    EXPECT_NEAR(p.sleepTime(10.005), 0.015, 1e-9);
    EXPECT_DOUBLE_EQ(p.sleepTime(10.03), 0.0) << "a late frame does not wait";
    EXPECT_NEAR(p.beginFrame(10.02), 0.02, 1e-9);
    EXPECT_DOUBLE_EQ(p.beginFrame(15.0), FramePacer::kMaxFrameTime) << "a stall is clamped";
    // Restarts the measurement at 100.0, so the 85 seconds since the last frame are not counted.
    p.resume(100.0);
    EXPECT_NEAR(p.beginFrame(100.016), 0.016, 1e-9) << "time away is not a frame";
    p.setTargetFrameRate(0);
    EXPECT_DOUBLE_EQ(p.sleepTime(100.0), 0.0);
    EXPECT_DOUBLE_EQ(p.beginFrame(99.0), 0.0) << "a clock going back gives no negative time";
}
