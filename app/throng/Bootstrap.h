#pragma once
// Start-up shared by the windowed and headless runs: log sinks, settings, seed, engine
// systems, component types, the scene list, and the first scene.

#include <functional>
#include <string>

#include "app/throng/CommandLine.h"

namespace engine::core {
class Engine;
}

namespace throng {

// Returns false with a one-line error (naming the file and the fault) when the first scene
// or the configuration cannot be loaded.
bool bootstrap(const Options& options, std::string& error);
// The same, with `prepare` run on the engine just before the first scene loads (a tool
// registers its own scene builders there).
bool bootstrap(const Options& options, std::string& error,
               const std::function<void(engine::core::Engine&)>& prepare);
void shutdown();

}  // namespace throng
