#pragma once

namespace game {
// Linear range mapping on floats.

class ExtensionMethods {
public:
    // (value - from1) / (to1 - from1) * (to2 - from2) + from2. Deliberate: no guard for
    // from1 == to1 (pinned by ExtensionMethodsTest.RemapAndItsOneSidedClamp).
    static float Remap(float value, float from1, float to1, float from2, float to2) {
        return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
    }
    // Remap, limited from above only: results over to2 become to2. Deliberate: results below
    // from2 stay (pinned by ExtensionMethodsTest.RemapAndItsOneSidedClamp).
    static float RemapClamped(float value, float from1, float to1, float from2, float to2) {
        float r = Remap(value, from1, to1, from2, to2);
        return r > to2 ? to2 : r;
    }
};

}  // namespace game
