/*
 * Keeps an animator's clip list and settings, and drives its playback state, which lives as a row
 * in one table shared by all animators. setTrigger and crossFade only leave a pending request in
 * that row, whereas play rewrites the row at once through restart. Rows refer to clips by index,
 * so replacing the list in setClips also drops the trigger counts and restarts at clip 0.
 * deserialize applies scene data through the same setters, clips first.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace engine::render {

namespace {

// One list shared by every animator that keeps the default clips.
const std::shared_ptr<const std::vector<AnimatorClip>>& defaultClips() {
    // The pointer is never deleted, so the list stays usable while other statics are destroyed at
    // exit.
    static const auto* clips = new std::shared_ptr<const std::vector<AnimatorClip>>(
        std::make_shared<const std::vector<AnimatorClip>>(
            std::vector<AnimatorClip>{{"idle", 1.0f, true}, {"walk", 1.0f, true}, {"run", 1.0f, true}}));
    return *clips;
}

}  // namespace

Animator::Table& Animator::table() {
    static Table* t = new Table();  // outlives engine teardown at exit
    return *t;
}

// The row has to be added before restart, which writes into it.
Animator::Animator() : clips_(defaultClips()) {
    table().add(this, &index_, Playback{});
    restart(0);
}

Animator::Animator(const Animator& other)
    : BehaviourOf<Animator>(other),
      clips_(other.clips_),
      crossFade_(other.crossFade_),
      applyRootMotion_(other.applyRootMotion_) {
    // The copy shares the clip list and takes over the playback position and any pending request,
    // but live is cleared and the trigger counts are not carried over.
    Playback p = other.row();
    p.live = 0;
    table().add(this, &index_, p);
}

Animator::~Animator() { table().remove(index_); }

// Everything is checked before the first change, so a refused list leaves the current clips and
// playback alone.
bool Animator::setClips(std::vector<AnimatorClip> clips, std::string& error) {
    if (clips.empty()) {
        error = "an animator needs at least one clip";
        return false;
    }
    if (clips.size() > kMaxClips) {
        error = "an animator holds at most " + std::to_string(kMaxClips) + " clips";
        return false;
    }
    for (size_t i = 0; i < clips.size(); ++i) {
        const AnimatorClip& c = clips[i];
        if (c.name.empty()) {
            error = "every clip needs a name";
            return false;
        }
        // Written as a negated comparison so that NaN fails too.
        if (!(c.length > 0) || !std::isfinite(c.length)) {
            error = "clip \"" + c.name + "\" needs a length above 0 seconds";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (clips[j].name == c.name) {
                error = "clip \"" + c.name + "\" is listed twice";
                return false;
            }
        }
    }
    // A new list is made instead of editing the old one, which other animators may share. The
    // counts were sized for the old list and must go with it; setTrigger allocates them afresh.
    clips_ = std::make_shared<const std::vector<AnimatorClip>>(std::move(clips));
    triggerCounts_.reset();
    restart(0);
    return true;
}

int Animator::clipIndex(std::string_view name) const {
    const std::vector<AnimatorClip>& list = *clips_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// clip must be a valid index, as it is not checked here. Pending requests and any running fade are
// dropped, while speed is kept. Length and loop are copied into the row, so they have to be
// refreshed whenever the clip changes.
void Animator::restart(int clip) {
    Playback& p = row();
    p.current = clip;
    p.previous = -1;
    p.pending = -1;
    p.time = 0;
    p.fadeElapsed = 0;
    p.fadeDuration = 0;
    const AnimatorClip& c = (*clips_)[static_cast<size_t>(clip)];
    p.length = c.length;
    p.loop = c.loop ? 1 : 0;
}

int Animator::triggerIndex(const std::string& name, const char* action) const {
    int i = clipIndex(name);
    if (i < 0) {
        // awake has run only on an attached component, so the object name is safe to read.
        std::string owner = awoken() ? gameObject().name() : std::string("(not awake yet)");
        engine::core::Debug::logWarning("Animator on '" + owner + "': " + action + " '" + name +
                                        "' ignored, there is no trigger of that name");
    }
    return i;
}

// There is room for one pending clip, so a later trigger replaces an earlier one, yet both are
// counted: "walk" then "run" leaves "run" pending and each count at 1. The fade length is taken
// now, so changing the default later does not affect this request.
void Animator::setTrigger(const std::string& name) {
    int i = triggerIndex(name, "setTrigger");
    if (i < 0) return;
    if (!triggerCounts_) triggerCounts_ = std::make_unique<int[]>(clips_->size());  // zeroed
    ++triggerCounts_[static_cast<size_t>(i)];
    row().pending = i;
    row().pendingFade = crossFade_;
}

// Clears the request only if it is for this clip; the count stays, and an unknown name is ignored
// without a warning.
void Animator::resetTrigger(const std::string& name) {
    int i = clipIndex(name);
    if (i >= 0 && row().pending == i) row().pending = -1;
}

bool Animator::isTriggerSet(const std::string& name) const {
    int i = clipIndex(name);
    return i >= 0 && row().pending == i;
}

int Animator::triggerCount(const std::string& name) const {
    int i = clipIndex(name);
    return i < 0 || !triggerCounts_ ? 0 : triggerCounts_[static_cast<size_t>(i)];
}

void Animator::play(const std::string& name) {
    int i = triggerIndex(name, "play");
    if (i >= 0) restart(i);
}

// Shares the pending slot with setTrigger and so replaces its request, but adds nothing to the
// trigger counts. A negative or non-finite time becomes 0.
void Animator::crossFade(const std::string& name, float seconds) {
    int i = triggerIndex(name, "crossFade");
    if (i < 0) return;
    row().pending = i;
    row().pendingFade = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void Animator::setSpeed(float s) { row().speed = std::isfinite(s) && s > 0 ? s : 0; }

void Animator::setCrossFadeDuration(float seconds) { crossFade_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

const std::string& Animator::currentClipName() const { return (*clips_)[static_cast<size_t>(row().current)].name; }

float Animator::normalizedTime() const {
    const Playback& p = row();
    return p.length > 0 ? p.time / p.length : 0;
}

// The weight of the current clip: 0.1 s into a 0.4 s fade gives 0.25. Without a previous clip or a
// fade length it is 1, which also avoids dividing by zero.
float Animator::blend() const {
    const Playback& p = row();
    if (p.previous < 0 || p.fadeDuration <= 0) return 1.0f;
    return std::min(1.0f, p.fadeElapsed / p.fadeDuration);
}

// Clips must come before defaultClip, because the name is looked up in the new list and setClips
// restarts at clip 0.
void Animator::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    if (loader.has(data, "clips")) {
        const auto& list = data["clips"];
        if (!list.is_array()) return loader.fail("field \"clips\" must be a list of clip names or {\"name\", \"length\", \"loop\"}");
        std::vector<AnimatorClip> clips;
        for (const auto& c : list) {
            AnimatorClip clip;
            if (c.is_string()) {
                clip.name = c.get<std::string>();
            } else if (c.is_object()) {
                loader.get(c, "name", clip.name);
                loader.get(c, "length", clip.length);
                loader.get(c, "loop", clip.loop);
            } else {
                return loader.fail("field \"clips\": every clip is a name or {\"name\", \"length\", \"loop\"}");
            }
            clips.push_back(std::move(clip));
        }
        std::string error;
        if (!setClips(std::move(clips), error)) return loader.fail("field \"clips\": " + error);
    }
    std::string defaultClip;
    loader.get(data, "defaultClip", defaultClip);
    if (!defaultClip.empty()) {
        int i = clipIndex(defaultClip);
        if (i < 0) return loader.fail("field \"defaultClip\": no clip named \"" + defaultClip + "\"");
        restart(i);
    }
    loader.get(data, "applyRootMotion", applyRootMotion_);
    // The locals start from the current settings, so a field that loader.get leaves alone is
    // written back unchanged.
    float speed = row().speed, fade = crossFade_;
    bool unscaled = useUnscaledTime();
    loader.get(data, "speed", speed);
    loader.get(data, "crossFade", fade);
    loader.get(data, "useUnscaledTime", unscaled);
    // The setters would quietly turn a negative number or NaN into 0, so both are reported here
    // first.
    if (!(speed >= 0)) return loader.fail("field \"speed\" must not be negative");
    if (!(fade >= 0)) return loader.fail("field \"crossFade\" must not be negative");
    setSpeed(speed);
    setCrossFadeDuration(fade);
    setUseUnscaledTime(unscaled);
}

}  // namespace engine::render
