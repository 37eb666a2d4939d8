#pragma once
// Registers the leader-indicator component types for scene files.

void registerIndicatorComponents();
