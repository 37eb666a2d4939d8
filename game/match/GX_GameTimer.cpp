/*
 * Takes frame time off the remaining seconds while a match runs and shows what is left. At zero it
 * writes the closing text and has the match manager stop the match.
 */
#include "game/match/GX_GameTimer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "game/match/GX_GameManager.h"

namespace game {

void GX_GameTimer::update() {
    if (!GX_GameManager::isGameStarted) return;
    targetTime -= engine::core::Time::deltaTime();
    if (targetTime <= 0) {
        // The manager's stop route clears isGameStarted, so the next update returns at once.
        timerEnded();
        return;
    }
    if (engine::ui::Text* t = timeText.get()) t->text = format(targetTime);
}

void GX_GameTimer::timerEnded() {
    if (engine::ui::Text* t = timeText.get()) t->text = "T-UP!";
    if (GX_GameManager* gm = GX_GameManager::Instance.get()) gm->StopGameByTimeOut();
}

std::string GX_GameTimer::format(float seconds) {
    // To the nearest millisecond, halves up, then whole minutes and seconds.
    auto ms = static_cast<long long>(std::floor(static_cast<double>(seconds) * 1000.0 + 0.5));
    if (ms < 0) ms = 0;
    // Rounding comes before the split: 59.9996 s becomes 60000 ms and shows 01:00, while 59.4 s
    // shows 00:59. Hours are dropped, so 3600 s shows 00:00.
    long long totalSeconds = ms / 1000;
    int minutes = static_cast<int>((totalSeconds / 60) % 60);
    int secs = static_cast<int>(totalSeconds % 60);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, secs);
    return buf;
}

void GX_GameTimer::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "timeText", timeText);
    l.get(j, "targetTime", targetTime);
}

}  // namespace game
