#pragma once
// Start-up shared by the windowed and headless runs: log sinks, settings, seed, engine
// systems, component types, the scene list, and the first scene.

#include <string>

#include "app/throng/CommandLine.h"

namespace throng {

// Returns false with a one-line error (naming the file and the fault) when the first scene
// or the configuration cannot be loaded.
bool bootstrap(const Options& options, std::string& error);
void shutdown();

}  // namespace throng
