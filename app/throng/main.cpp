// throng: opens a window, or with --headless runs the same scenes on the simulated clock and
// prints a JSON summary of the run.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "app/throng/CommandLine.h"
#include "app/throng/HeadlessRunner.h"
#include "app/throng/WindowRunner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    throng::ParseResult parsed = throng::parseCommandLine(args);
    if (!parsed.ok) {
        std::cerr << "throng: " << parsed.error << "\n" << throng::usage();
        return 2;
    }
    const throng::Options& o = parsed.options;
    if (o.help) {
        std::cout << throng::usage();
        return 0;
    }
    std::string error;
    if (!throng::bootstrap(o, error)) {
        std::cerr << "throng: " << error << "\n";
        throng::shutdown();
        return 2;
    }
    if (!o.headless || !o.screenshot.empty()) {
        int rc = throng::runWindow(o);
        throng::shutdown();
        return rc;
    }
    engine::core::Json summary = throng::runHeadless(o);
    std::cout << summary.dump() << std::endl;
    throng::shutdown();
    return 0;
}
