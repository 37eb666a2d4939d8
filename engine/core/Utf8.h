#pragma once
// Text from outside (downloaded feeds, files, the user) may hold bytes that are not UTF-8.
// Such text is mended before it reaches JSON or the screen: every invalid sequence becomes
// U+FFFD, the replacement character, and valid text passes unchanged.

#include <string>
#include <string_view>

namespace engine::core {

bool isValidUtf8(std::string_view text);
std::string toValidUtf8(std::string_view text);

}  // namespace engine::core
