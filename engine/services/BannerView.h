#pragma once
// A banner advert: shows itself once loaded, at its position, until hidden or destroyed.

#include "engine/services/AdUnit.h"

namespace engine::services {

class BannerView : public AdUnit {
public:
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isVisible() const { return isShowing() && visible_; }
    void hide() { visible_ = false; }
    void unhide() { visible_ = true; }

    // Height in pixels of a smart banner for a screen this many pixels high.
    static int smartHeight(int screenHeight);

private:
    friend class AdsService;
    BannerView(AdsService& s, std::string unitId, AdSize size, AdPosition position)
        : AdUnit(s, AdFormat::Banner, std::move(unitId)), size_(size), position_(position) {}
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
};

}  // namespace engine::services
