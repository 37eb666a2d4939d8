#include "engine/render/AnimatorSystem.h"

#include <cmath>

#include "engine/core/Parallel.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"

namespace engine::render {

namespace {

float wrapTime(float t, float length, bool loop) {
    if (length <= 0) return 0;
    if (!loop) return t < length ? t : length;
    if (t < length) return t;
    // Past the end by less than a length (every step shorter than the clip): the difference
    // is exact there, so it is the same value fmod gives, without the library call.
    if (t < 2 * length) return t - length;
    return std::fmod(t, length);
}

// One animator's step: only its own row changes (its clip list is read).
void stepRow(Animator::Playback& p, const Animator& owner, float dt, float unscaledDt) {
    if (!p.live) return;
    if (p.pending >= 0) {
        int target = p.pending;
        p.pending = -1;
        const auto& clips = owner.clips();
        if (target != p.current && static_cast<size_t>(target) < clips.size()) {
            const AnimatorClip& clip = clips[static_cast<size_t>(target)];
            if (p.pendingFade > 0) {
                p.previous = p.current;
                p.previousTime = p.time;
                p.previousLength = p.length;
                p.previousLoop = p.loop;
                p.fadeElapsed = 0;
                p.fadeDuration = p.pendingFade;
            } else {
                p.previous = -1;
            }
            p.current = target;
            p.time = 0;
            p.length = clip.length;
            p.loop = clip.loop ? 1 : 0;
        }
    }
    const float step = (p.unscaled ? unscaledDt : dt) * p.speed;
    p.time = wrapTime(p.time + step, p.length, p.loop != 0);
    if (p.previous >= 0) {
        p.previousTime = wrapTime(p.previousTime + step, p.previousLength, p.previousLoop != 0);
        p.fadeElapsed += step;
        if (p.fadeElapsed >= p.fadeDuration) {
            p.previous = -1;
            p.fadeElapsed = 0;
            p.fadeDuration = 0;
        }
    }
}

}  // namespace

void AnimatorSystem::onRender() {
    advance(engine::core::Time::deltaTime(), engine::core::Time::unscaledDeltaTime());
}

void AnimatorSystem::advance(float dt, float unscaledDt) {
    Animator::Table& table = Animator::table();
    Animator::Playback* rows = table.rows();
    Animator* const* owners = table.owners();
    const uint32_t n = static_cast<uint32_t>(table.size());
    engine::core::Parallel::forRange(n, 2048, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) stepRow(rows[i], *owners[i], dt, unscaledDt);
    });
}

}  // namespace engine::render
