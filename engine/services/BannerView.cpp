/*
 * Steps the banner height by screen height: 400 gives 32, 401 gives 50, 721 gives 90.
 */
#include "engine/services/BannerView.h"

namespace engine::services {

int BannerView::smartHeight(int screenHeight) {
    if (screenHeight <= 400) return 32;
    if (screenHeight <= 720) return 50;
    return 90;
}

}  // namespace engine::services
