#pragma once
// The services' part of a run summary: what the match asked of the adverts and what was
// shown, whether the promotion dialog was fetched and shown, and how many feed entries are in.

#include "engine/core/JsonFwd.h"

namespace game {

void fillServicesSummary(engine::core::Json& summary);

}  // namespace game
