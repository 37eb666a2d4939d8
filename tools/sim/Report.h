#pragma once
// The report of a sweep: the goals with pass or fail, and pictures (SVG) of crowd sizes over
// time by rank, final sizes, elimination times and where eliminations happen. It reads the
// JSON lines of any number of runs or shards; a seed that appears twice counts once.

#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace sim {

struct GoalResult {
    std::string goal;     // what is wanted
    std::string figure;   // what was measured
    bool pass = false;
    bool measured = true;  // false when the sweep holds no match it applies to
};

// Matches that ended as a match ends (time out, player eliminated, last group standing).
bool playedOut(const engine::core::Json& match);

std::vector<GoalResult> evaluateGoals(const std::vector<engine::core::Json>& matches);

// Reads JSON lines; a line that is not a JSON object is an error naming the file and line.
bool readMatches(const std::vector<std::string>& files, std::vector<engine::core::Json>& out, std::string& error);
// Keeps the first line of each (bot, seed); returns how many were dropped.
size_t dropRepeats(std::vector<engine::core::Json>& matches);

// Writes report.md and its pictures into `dir`.
bool writeReport(const std::vector<engine::core::Json>& matches, const std::string& dir, std::string& error);

}  // namespace sim
