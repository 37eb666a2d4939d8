#include "game/registry/MatchBot.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/match/GX_GameManager.h"
#include "game/menu/MenuScreen.h"
#include "game/monetisation/HouseAdOverlay.h"
#include "game/monetisation/_TipsAD.h"
#include "game/screens/GX_KilledBy.h"
#include "game/screens/GX_TimeOut.h"

namespace game {

using engine::core::Vec2;
using engine::core::Vec3;
using engine::input::Input;

namespace {

constexpr int kPointer = 0;  // the bot's one finger (touch 0, as the mouse on desktop)

// An advert shows over the screen: the overlay shows the house-ads service's top advert, so
// with none on top there is no panel to look for.
bool advertOnTop() {
    auto* services = engine::services::ServicesSystem::find();
    auto* ads = services ? services->houseAds() : nullptr;
    return ads && ads->top() != nullptr;
}

Vec2 centreOf(engine::ui::Button& b) {
    if (auto* rt = b.gameObject().getComponent<engine::ui::RectTransform>()) {
        engine::ui::Rect r = rt->rect();
        return Vec2(r.x + r.width / 2, r.y + r.height / 2);
    }
    Vec3 p = b.transform().position();
    return Vec2(p.x, p.y);
}

engine::ui::Button* activeButton(const engine::core::Ref<engine::ui::Button>& b) {
    engine::ui::Button* p = b.get();
    return p && p->gameObject().activeInHierarchy() ? p : nullptr;
}

}  // namespace

bool MatchBot::tap(engine::ui::Button* button) {
    if (!button) return false;
    tapPoint_ = centreOf(*button);
    Input::touchDown(kPointer, tapPoint_);
    tapDown_ = true;
    return true;
}

void MatchBot::liftFinger() {
    if (fingerDown_) Input::touchUp(kPointer, dragStarted_ ? padPoint_ : dragOrigin_);
    fingerDown_ = dragStarted_ = false;
}

bool MatchBot::findPadPoint() {
    // A point of the screen where the drag pad itself takes the press (no widget above it).
    auto* events = engine::core::Engine::instance().system<engine::ui::EventSystem>();
    GX_TouchRotateSingle* pad = engine::core::findObjectOfType<GX_TouchRotateSingle>();
    if (!events || !pad) return false;
    float w = static_cast<float>(engine::render::Screen::width());
    float h = static_cast<float>(engine::render::Screen::height());
    const Vec2 candidates[] = {{0.5f, 0.35f}, {0.5f, 0.5f}, {0.7f, 0.4f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.6f, 0.25f}};
    for (Vec2 c : candidates) {
        Vec2 p(c.x * w, c.y * h);
        engine::core::GameObject* hit = events->raycast(p);
        for (engine::core::GameObject* g = hit; g;
             g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
            if (g == &pad->gameObject()) {
                dragOrigin_ = p;
                return true;
            }
        }
    }
    return false;
}

void MatchBot::beforeFrame(double t) {
    if (tapDown_) {
        Input::touchUp(kPointer, tapPoint_);
        tapDown_ = false;
        return;
    }
    // An advert over the screen is closed first, as a player would.
    if (t >= nextAdCheck_) {
        nextAdCheck_ = t + 0.5;
        const auto overlays = advertOnTop() ? engine::core::findObjectsOfType<HouseAdOverlay>() : std::vector<HouseAdOverlay*>{};
        for (HouseAdOverlay* ad : overlays) {
            engine::core::GameObject* panel = ad->panel.get();
            if (panel && panel->activeInHierarchy() && tap(activeButton(ad->closeButton))) {
                ++advertsClosed_;
                return;
            }
        }
    }
    switch (phase_) {
        case Phase::Menu: {
            if (GX_GameManager::isGameStarted) {
                phase_ = Phase::Playing;
                phaseStart_ = t;
                brain_.reset(t);
                ++matchesPlayed_;
                break;
            }
            if (t - phaseStart_ < 1.0) break;
            // A promotion dialog over the menu is closed first, as a player would.
            bool tapped = false;
            for (_TipsAD* dialog : engine::core::findObjectsOfType<_TipsAD>()) {
                if ((tapped = tap(activeButton(dialog->btn_Close)))) {
                    ++dialogsClosed_;
                    break;
                }
            }
            if (tapped) {
                phaseStart_ = t;
                break;
            }
            // The play button of the menu on screen; without a menu, the start key.
            for (MenuScreen* m : engine::core::findObjectsOfType<MenuScreen>()) {
                if ((tapped = tap(activeButton(m->playBtn)))) break;
            }
            if (!tapped) {
                Input::keyDown(engine::input::Key::Space);
                Input::keyUp(engine::input::Key::Space);
            }
            phaseStart_ = t;  // try again a second later if nothing happened
            break;
        }
        case Phase::Playing:
            if (GX_GameManager::isGameEnded) {
                liftFinger();
                phase_ = Phase::EndScreen;
                phaseStart_ = t;
                break;
            }
            if (t >= nextSteer_) {
                nextSteer_ = t + 0.2;
                steer(t);
            }
            break;
        case Phase::EndScreen: {
            if (t - phaseStart_ < 2.0) break;
            if (matchesPlayed_ >= matchesWanted_) {
                phase_ = Phase::Done;
                finished_ = true;
                break;
            }
            engine::ui::Button* restart = nullptr;
            if (auto* to = engine::core::findObjectOfType<GX_TimeOut>()) restart = activeButton(to->restartButton);
            if (!restart) {
                if (auto* kb = engine::core::findObjectOfType<GX_KilledBy>()) restart = activeButton(kb->restartButton);
            }
            if (!tap(restart)) {
                // No end screen to restart from: the run is over.
                phase_ = Phase::Done;
                finished_ = true;
                break;
            }
            phase_ = Phase::Menu;
            phaseStart_ = t;
            break;
        }
        case Phase::Done:
            break;
    }
}

void MatchBot::steer(double t) {
    Vec3 dir = brain_.heading(t);
    if (glm::length(dir) < 1e-4f) return;
    if (!fingerDown_) {
        if (!findPadPoint()) return;
        Input::touchDown(kPointer, dragOrigin_);
        fingerDown_ = true;
        dragStarted_ = false;
        return;
    }
    if (!dragStarted_) {
        // Past the drag threshold: the drag begins here and the heading is measured from here.
        dragOrigin_ += Vec2(14, 0);
        padPoint_ = dragOrigin_;
        Input::touchMove(kPointer, padPoint_);
        dragStarted_ = true;
        return;
    }
    padPoint_ = dragOrigin_ + Vec2(dir.x, dir.z) * 40.0f;
    Input::touchMove(kPointer, padPoint_);
}

}  // namespace game

