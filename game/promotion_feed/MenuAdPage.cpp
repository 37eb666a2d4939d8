/*
 * Picks one feed picture with its store link, waits, then shows the promotion page around them.
 * awake() publishes the page as instance, wires its buttons and hides it; the three public
 * routines differ only in the list they read and the length of the wait. They share one image and
 * one url, so when two overlap, the later pick replaces the earlier one.
 */
#include "game/promotion_feed/MenuAdPage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/FeedLinks.h"

namespace game {

void MenuAdPage::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "MenuAdImg", MenuAdImg);
    l.get(j, "CloseBtn", CloseBtn);
    l.get(j, "openButton", openButton);
}

void MenuAdPage::awake() {
    instance = this;
    // The listeners hold a Ref and look it up at each click, so a click after the page is gone
    // does nothing.
    engine::core::Ref<MenuAdPage> self(this);
    if (engine::ui::Button* open = openButton.get()) {
        open->addListener([self] {
            if (MenuAdPage* p = self.get()) p->Openad();
        });
    }
    if (engine::core::GameObject* closeObject = CloseBtn.get()) {
        if (auto* close = closeObject->getComponent<engine::ui::Button>()) {
            close->addListener([self] {
                if (MenuAdPage* p = self.get()) p->Close();
            });
        }
    }
    gameObject().setActive(false);
}

void MenuAdPage::Openad() { FeedLinks::open(url); }

void MenuAdPage::Close() { gameObject().setActive(false); }

engine::core::Coroutine MenuAdPage::LoadImg() { return showPicture(this, List::Portrait, 3.0f); }
engine::core::Coroutine MenuAdPage::Loadland() { return showPicture(this, List::Landscape, 3.0f); }
engine::core::Coroutine MenuAdPage::ShowAdInGamea() { return showPicture(this, List::Portrait, 0.2f); }

// Static, with the page passed as a Ref by value, so the routine can outlive the page and notice
// after the wait that it is gone.
engine::core::Coroutine MenuAdPage::showPicture(engine::core::Ref<MenuAdPage> page, List list, float wait) {
    AdManager* manager = AdManager::instance.get();
    if (!manager || !page) co_return;
    const std::vector<FeedSprite>& pictures = list == List::Portrait ? manager->MgImgList : manager->LandList;
    const std::vector<std::string>& links = list == List::Portrait ? manager->MgLinkToList : manager->LandToList;
    size_t count = std::min(pictures.size(), links.size());
    if (count == 0) co_return;
    // Deliberate: the last entry is only ever shown when it is the only one (pinned by
    // FeedViewsTest.ThePageNeverPicksTheLastOfSeveralEntries).
    int r = engine::core::Random::ioRange(0, static_cast<int>(count) - 1);
    if (engine::ui::RawImage* image = page->MenuAdImg.get()) image->texture = pictures[static_cast<size_t>(r)].texture;
    // The link is copied before the wait, so later changes to the manager's lists cannot affect
    // it.
    page->url = links[static_cast<size_t>(r)];
    co_await engine::core::WaitForSeconds{wait};
    if (MenuAdPage* p = page.get()) p->gameObject().setActive(true);
}

}  // namespace game
