/*
 * Runs the promotion dialog: its two buttons are wired at start, while its title and picture are
 * set from outside. SetImage starts a coroutine that gets the picture either from the shipped
 * assets or over the web, depending on the address. Both routes end in the same place, where the
 * pixels go into a new texture on the target element. Any failure on the way ends the coroutine
 * before the element is touched.
 */
#include "game/monetisation/_TipsAD.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "engine/net/WebClient.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/promotion_feed/FeedDownload.h"

namespace game {

void _TipsAD::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "btn_OK", btn_OK);
    l.get(j, "btn_Close", btn_Close);
    l.get(j, "image", image);
    l.get(j, "title", title);
    l.get(j, "targetImage", targetImage);
}

void _TipsAD::start() {
    if (engine::ui::Button* ok = btn_OK.get()) {
        // The manager is looked up at click time, so the button does nothing if the manager no
        // longer exists.
        ok->addListener([] {
            if (GX_ADManager* ads = GX_ADManager::_instance.get()) ads->RotateGooglePlay();
        });
    }
    if (engine::ui::Button* close = btn_Close.get()) {
        engine::core::Ref<_TipsAD> self(this);
        // The Ref guards against a click that comes after the dialog was already destroyed.
        close->addListener([self] {
            if (_TipsAD* t = self.get()) engine::core::destroy(t->gameObject());
        });
    }
}

void _TipsAD::SetTitle(const std::string& text) {
    if (engine::ui::Text* label = title.get()) label->text = text;
}

void _TipsAD::SetImage(const std::string& url) { startCoroutine(LoadImage(url)); }

void _TipsAD::JumpToGoogleStore(std::function<void()> storeAction) { action = std::move(storeAction); }

// The address is taken by value because the coroutine keeps running after SetImage returns, when
// the caller's string may be gone.
engine::core::Coroutine _TipsAD::LoadImage(std::string url) {
    std::shared_ptr<const engine::net::RgbaImage> picture;
    if (FeedDownload::isBundled(url)) {
        // A picture shipped with the game (the bundled feed's), read from the assets folder.
        std::shared_ptr<FeedDownload> download = FeedDownload::fetchPicture(url, true);
        FeedDownload* pending = download.get();
        co_await engine::core::WaitUntil{[pending] { return pending->isDone(); }};
        if (!download->ok()) co_return;
        picture = download->image();
    } else {
        auto* services = engine::services::ServicesSystem::find();
        engine::net::WebClient* web = services ? services->web() : nullptr;
        if (!web) co_return;
        // The third figure is the area of the largest allowed square, 4,194,304, and the last is 8
        // * 1,048,576 = 8,388,608. The 2048LL makes that product a 64-bit one.
        engine::net::ImageLimits limits{2048, 2048, 2048LL * 2048, 8u << 20};
        std::shared_ptr<engine::net::WebRequest> request = web->getImage(url, {}, limits);
        // The predicate holds a plain pointer: the frame's own shared pointer keeps the request.
        engine::net::WebRequest* pending = request.get();
        co_await engine::core::WaitUntil{[pending] { return pending->isDone(); }};
        if (!request->error().empty()) co_return;
        picture = request->sharedImage();
    }
    if (!picture || picture->empty()) co_return;
    // The element is looked up only after the wait, since it may have been destroyed while the
    // picture was loading.
    engine::ui::RawImage* target = targetImage.get();
    if (!target) co_return;
    // The picture element may start hidden so the dialog never shows an empty frame.
    target->setEnabled(true);
    auto texture = std::make_shared<engine::ui::Texture>();
    texture->width = picture->width;
    texture->height = picture->height;
    texture->rgba = picture->pixels;
    texture->version = 1;
    target->texture = std::move(texture);
}

}  // namespace game
