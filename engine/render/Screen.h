#pragma once
// The size of the game's screen in pixels, set by the app from its command line or by the
// window when it resizes. Headless runs use the same numbers so screen-space logic matches.

namespace engine::render {

class Screen {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;
    static constexpr float kDefaultDpi = 96.0f;

    static int width();
    static int height();
    static float dpi();
    // Sizes below one pixel are raised to one; a non-positive or non-finite dpi is ignored.
    static void setResolution(int width, int height);
    static void setDpi(float dpi);
    static float aspect() { return static_cast<float>(width()) / static_cast<float>(height()); }
    // The part of the screen that no notch, rounded corner or system bar covers, as insets in
    // pixels from each edge (all 0 on desktop). Negative or non-finite insets count as 0.
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    static Insets safeAreaInsets();
    static void setSafeAreaInsets(Insets insets);
    static void reset();
};

}  // namespace engine::render
