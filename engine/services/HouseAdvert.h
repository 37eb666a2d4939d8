#pragma once
// One of the game's own adverts, listed in assets/ads/house.json:
//   {"adverts":[{"id":"...","title":"...","image":"a.png","banner":"a-banner.png","link":"https://..."}]}
// Pictures are plain file names inside the adverts folder.

#include "engine/net/RgbaImage.h"

#include <memory>
#include <string>

namespace engine::services {

struct HouseAdvert {
    std::string id;
    std::string title;
    std::string imageFile;
    std::string bannerFile;  // empty: the full-screen picture is used
    std::string link;        // https only; empty: no click-through
    std::shared_ptr<const net::RgbaImage> image;
    std::shared_ptr<const net::RgbaImage> banner;
};

}  // namespace engine::services
