#pragma once
// Texts that thousands of objects carry with the same value (an object's tag, a renderer's
// character model) kept once for the whole process: an object holds a pointer to the shared
// copy instead of a string of its own. Shared texts live until the process ends, so keep
// this to small vocabularies, not to values that are new for every object (names).

#include <string>
#include <string_view>

namespace engine::core {

// The process-wide copy of `text`: the same reference for equal texts, valid for the rest of
// the process. Safe to call from several threads.
const std::string& sharedText(std::string_view text);

}  // namespace engine::core
