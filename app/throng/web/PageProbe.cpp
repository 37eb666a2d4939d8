/*
 * Keeps one process-wide record of the page's run and answers text queries about it in JSON. The
 * page's frame loops push frame times, pauses and sizes in through PageProbe; throng_probe reads
 * them back and adds what it looks up in the live scene at that moment. The frame count and
 * simulated time also steer the web run itself, so they are more than statistics.
 */
#include "app/throng/web/PageProbe.h"

#include <emscripten.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Settings.h"
#include "engine/ui/RectTransform.h"
#include "game/match/GX_GameManager.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/registry/GameRegistry.h"

namespace throng {
namespace {

struct Probe {
    int64_t frames = 0;
    double simulated = 0;
    double cpuMsAverage = 0;  // engine frame cost, exponentially smoothed
    bool paused = false;
    int cssW = 1, cssH = 1, drawW = 1, drawH = 1;
    // Owns the text throng_probe returns, so a returned pointer holds only until the next query
    // overwrites it.
    std::string answer;
};

Probe& probe() {
    static Probe p;
    return p;
}

// Null until a first group with a leader exists. A forward of (1, 0, 0) gives atan2(1, 0), so 90.
engine::core::Json leaderHeading() {
    game::GX_GameManager* gm = game::GX_GameManager::Instance.get();
    if (!gm || gm->data.empty() || !gm->data[0]) return nullptr;
    engine::core::GameObject* leader = gm->data[0]->groupLeader.get();
    if (!leader) return nullptr;
    engine::core::Vec3 f = leader->transform().forward();
    // Degrees clockwise from +z on the ground plane.
    return std::round(std::atan2(f.x, f.z) * 180.0 / M_PI * 100.0) / 100.0;
}

engine::core::Json buttonRect(const std::string& name) {
    engine::core::GameObject* go = engine::core::Engine::instance().scene().find(name);
    auto* rt = go ? go->getComponent<engine::ui::RectTransform>() : nullptr;
    if (!rt) return nullptr;
    const Probe& p = probe();
    engine::ui::Rect r = rt->rect();
    const double sx = static_cast<double>(p.cssW) / p.drawW, sy = static_cast<double>(p.cssH) / p.drawH;
    // The rect counts y up from the bottom, the page down from the top. With 400x300 CSS over
    // 800x600 drawn, a rect at (100, 50) sized 200x80 gives x 50, y (600 - 50 - 80) * 0.5 = 235,
    // 100x40.
    return {{"x", r.x * sx}, {"y", (p.drawH - r.y - r.height) * sy}, {"width", r.width * sx}, {"height", r.height * sy}};
}

}  // namespace

void PageProbe::frameDone(double dt, double cpuSeconds) {
    Probe& p = probe();
    ++p.frames;
    p.simulated += dt;
    const double ms = cpuSeconds * 1000.0;
    // The first frame seeds the average, so it does not climb from zero; 10 ms then 30 ms gives
    // 9.5 + 1.5 = 11.
    p.cpuMsAverage = p.frames == 1 ? ms : p.cpuMsAverage * 0.95 + ms * 0.05;
}

void PageProbe::setPaused(bool paused) { probe().paused = paused; }

void PageProbe::setGeometry(int cssWidth, int cssHeight, int drawableWidth, int drawableHeight) {
    Probe& p = probe();
    // Sizes of at least 1 keep buttonRect from dividing by zero.
    p.cssW = cssWidth > 0 ? cssWidth : 1;
    p.cssH = cssHeight > 0 ? cssHeight : 1;
    p.drawW = drawableWidth > 0 ? drawableWidth : 1;
    p.drawH = drawableHeight > 0 ? drawableHeight : 1;
}

// WebRun takes its first-frame test and run limit from here.
int64_t PageProbe::frames() { return probe().frames; }
double PageProbe::simulated() { return probe().simulated; }

}  // namespace throng

extern "C" EMSCRIPTEN_KEEPALIVE const char* throng_probe(const char* query) {
    using engine::core::Json;
    throng::Probe& p = throng::probe();
    const std::string q = query ? query : "";
    Json out;
    if (q == "state") {
        out["frames"] = p.frames;
        out["simulated"] = p.simulated;
        out["frame_ms"] = std::round(p.cpuMsAverage * 100.0) / 100.0;
        out["paused"] = p.paused;
        out["scene"] = engine::core::Engine::instance().scene().name();
        out["css"] = {p.cssW, p.cssH};
        out["drawable"] = {p.drawW, p.drawH};
        out["heading"] = throng::leaderHeading();
        out["skin"] = engine::core::Settings::getInt(game::GX_PlayerMaterialChanger::kSavedIndexKey, 0);
        Json summary;
        // Filled apart, so that only its state reaches the answer.
        game::fillSummary(summary);
        out["state"] = summary.value("state", "Idle");
    } else if (q.rfind("button ", 0) == 0) {
        out = throng::buttonRect(q.substr(7));
    } else {
        out = nullptr;
    }
    p.answer = out.dump();
    return p.answer.c_str();
}
