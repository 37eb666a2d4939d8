#pragma once
// Registers the match screens' component types for scene files.

void registerScreensComponents();
