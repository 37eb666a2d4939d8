#pragma once
// Plays one of a character's clips ("idle", "walk", "run" unless configured) and cross-fades
// between them. Each clip has a trigger of the same name: setTrigger("run") starts a
// cross-fade (0.15 s by default) to "run" at the next animator step; a trigger for the clip
// already playing is consumed without restarting it, and of several triggers set before a
// step the last one wins. The playback state the renderer samples (clip, time, blend) sits
// in one dense table that AnimatorSystem advances.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/DenseTable.h"

namespace engine::render {

struct AnimatorClip {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
};

class Animator final : public engine::core::BehaviourOf<Animator> {
public:
    static constexpr float kDefaultCrossFade = 0.15f;
    static constexpr size_t kMaxClips = 64;

    struct Playback {
        int32_t current = 0;
        int32_t previous = -1;      // clip fading out, -1 when not in a transition
        int32_t pending = -1;       // clip whose trigger waits for the next step
        float pendingFade = 0;
        float time = 0;             // seconds into the current clip
        float previousTime = 0;
        float length = 1;
        float previousLength = 1;
        float fadeElapsed = 0;
        float fadeDuration = 0;
        float speed = 1;
        uint8_t loop = 1;
        uint8_t previousLoop = 1;
        uint8_t live = 0;
        uint8_t unscaled = 0;
    };
    using Table = DenseTable<Animator, Playback>;
    static Table& table();

    Animator();
    Animator(const Animator& other);
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    // Replaces the clip list and restarts on the first clip. False (list unchanged, error
    // set) for an empty or oversized list, an empty or repeated name, or a length <= 0.
    bool setClips(std::vector<AnimatorClip> clips, std::string& error);
    const std::vector<AnimatorClip>& clips() const { return *clips_; }
    int clipIndex(std::string_view name) const;  // -1 when there is no such clip

    // Unknown trigger names log a warning and change nothing.
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;
    // How many times setTrigger(name) was called for a known trigger.
    int triggerCount(const std::string& name) const;
    // Switches to the clip at once, without a fade.
    void play(const std::string& name);
    void crossFade(const std::string& name, float seconds);

    bool applyRootMotion() const { return applyRootMotion_; }
    void setApplyRootMotion(bool on) { applyRootMotion_ = on; }
    float speed() const { return row().speed; }
    void setSpeed(float s);  // negative speeds are raised to 0
    float crossFadeDuration() const { return crossFade_; }
    void setCrossFadeDuration(float seconds);
    bool useUnscaledTime() const { return row().unscaled != 0; }
    void setUseUnscaledTime(bool on) { row().unscaled = on ? 1 : 0; }

    int currentClipIndex() const { return row().current; }
    const std::string& currentClipName() const;
    float clipTime() const { return row().time; }
    float normalizedTime() const;
    int previousClipIndex() const { return row().previous; }
    float previousClipTime() const { return row().previousTime; }
    // Weight of the current clip: rises from 0 to 1 over a cross-fade, 1 otherwise.
    float blend() const;
    bool isInTransition() const { return row().previous >= 0; }

    void onEnable() final { row().live = 1; }
    void onDisable() final { row().live = 0; }
    // "clips": ["idle", {"name": "run", "length": 0.8, "loop": true}, ...], "defaultClip",
    // "applyRootMotion", "speed", "crossFade", "useUnscaledTime".
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    Playback& row() { return table().row(index_); }
    const Playback& row() const { return table().row(index_); }
    void restart(int clip);
    int triggerIndex(const std::string& name, const char* action) const;

    // Copies of an animator share its clip list (never changed in place: setClips replaces it).
    std::shared_ptr<const std::vector<AnimatorClip>> clips_;
    std::unique_ptr<int[]> triggerCounts_;  // one per clip, made at the first trigger
    float crossFade_ = kDefaultCrossFade;
    bool applyRootMotion_ = false;
    uint32_t index_ = 0;
};

}  // namespace engine::render
