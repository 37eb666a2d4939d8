#pragma once
// Registers the match subsystem's component types for scene files.

void registerMatchComponents();
