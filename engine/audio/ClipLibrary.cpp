/*
 * Finds clips by name in one store guarded by a mutex, making built-in sounds on first request and
 * caching them. Clips are handed out as shared pointers, so a voice keeps its clip alive after the
 * library forgets it.
 */
#include "engine/audio/ClipLibrary.h"

#include <map>
#include <mutex>

#include "engine/audio/SynthClips.h"

namespace engine::audio {

namespace {
struct Store {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AudioClip>> builtIn;
    std::map<std::string, std::shared_ptr<const AudioClip>> added;
};
Store& store() {
    static Store s;
    return s;
}
}  // namespace

bool ClipLibrary::isBuiltIn(const std::string& name) {
    return name == "music" || name == "recruit" || name == "match_end";
}

std::shared_ptr<const AudioClip> ClipLibrary::get(const std::string& name) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Added clips come first, so one added as "recruit" hides the built-in until clearAdded.
    if (auto it = s.added.find(name); it != s.added.end()) return it->second;
    if (auto it = s.builtIn.find(name); it != s.builtIn.end()) return it->second;
    // The lock is held during synthesis, so two threads asking together can't make the same clip
    // twice.
    std::shared_ptr<const AudioClip> made;
    if (name == "music") made = SynthClips::music();
    else if (name == "recruit") made = SynthClips::recruit();
    else if (name == "match_end") made = SynthClips::matchEnd();
    if (made) s.builtIn[name] = made;
    return made;
}

void ClipLibrary::add(const std::string& name, std::shared_ptr<const AudioClip> clip) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.added[name] = std::move(clip);
}

void ClipLibrary::clearAdded() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.added.clear();
}

}  // namespace engine::audio
