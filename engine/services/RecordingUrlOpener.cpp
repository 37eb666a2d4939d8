/*
 * Sorts each address into opened or refused; the acceptability check runs before the scripted
 * failure, and a refusal by either lands in the same list.
 */
#include "engine/services/RecordingUrlOpener.h"

namespace engine::services {

bool RecordingUrlOpener::open(const std::string& url, std::string* error) {
    if (!acceptable(url, allowMarket_, error)) {
        refused_.push_back(url);
        return false;
    }
    if (failing_) {
        if (error) *error = "The program could not be started (scripted failure).";
        refused_.push_back(url);
        return false;
    }
    opened_.push_back(url);
    return true;
}

}  // namespace engine::services
