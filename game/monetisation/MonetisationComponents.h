#pragma once

namespace game {
// Registers the ads, remote-record, promotion-dialog and analytics components for scene files.

void registerMonetisationComponents();

}  // namespace game
