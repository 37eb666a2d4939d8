/*
 * Turns the text of --keep-replays into a choice, applies that choice to the records of a sweep,
 * and prepares the assets the replays run on. parseKeepReplays fills a KeepReplays, which
 * chooseReplays matches against the records to give a list of seeds. replayAssets stands apart
 * from both: it works on the setup and touches the disk when there are overrides to write into a
 * scene.
 */
#include "tools/sim/KeepReplays.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <tuple>

#include "tools/sim/Report.h"

namespace sim {

namespace fs = std::filesystem;
using engine::core::Json;

bool parseKeepReplays(const std::string& text, KeepReplays& out, std::string& error) {
    // Starts from empty, so nothing from an earlier parse survives; after a failure `out` may hold
    // the items read before the bad one.
    out = KeepReplays{};
    std::stringstream ss(text);
    std::string item;
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "12x". A minus sign and a number too large for 64 bits are refused too.
    auto number = [](const std::string& s, uint64_t& v) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    // An empty item inside the list ("3,,5") is an error, while a trailing comma ("3,") yields no
    // further item and passes.
    while (std::getline(ss, item, ',')) {
        uint64_t v = 0;
        if (item.rfind("worst:", 0) == 0) {
            if (!number(item.substr(6), v) || v < 1 || v > 1000) {
                error = "--keep-replays worst:N needs N from 1 to 1000, got \"" + item + "\"";
                return false;
            }
            // A second worst:N replaces the first; they don't add up.
            out.worst = static_cast<size_t>(v);
        } else if (number(item, v)) {
            if (std::find(out.seeds.begin(), out.seeds.end(), v) == out.seeds.end()) out.seeds.push_back(v);
        } else {
            error = "--keep-replays takes worst:N and seeds, separated by commas (worst:3,17), got \"" + item + "\"";
            return false;
        }
    }
    if (!out.any()) {
        error = "--keep-replays needs worst:N or a seed";
        return false;
    }
    return true;
}

std::vector<uint64_t> chooseReplays(const KeepReplays& keep, const std::vector<Json>& matches) {
    std::vector<uint64_t> chosen;
    auto seedOf = [](const Json& m) { return m.value("seed", uint64_t{0}); };
    for (uint64_t s : keep.seeds) {
        // A named seed that the sweep did not play is left out without an error.
        bool played = std::any_of(matches.begin(), matches.end(), [&](const Json& m) { return seedOf(m) == s; });
        if (played) chosen.push_back(s);
    }
    std::vector<const Json*> order;
    for (const Json& m : matches) order.push_back(&m);
    // The tuple compares from left to right, so a match that did not play out ranks above one with
    // 500 bad frames. The seed is negated because larger sorts first: seeds 3 and 9 become -3 and
    // -9, which puts 3 ahead.
    auto badness = [&](const Json* m) {
        int64_t outside = m->value("frames_outside_city", int64_t{0}) + m->value("frames_camera_in_building", int64_t{0});
        double pinned = (*m).contains("max_pinned_seconds") && (*m)["max_pinned_seconds"].is_number()
                            ? (*m)["max_pinned_seconds"].get<double>()
                            : 0.0;
        // Larger is worse; the seed breaks ties toward the lower one.
        return std::make_tuple(!playedOut(*m), outside, pinned, -static_cast<double>(seedOf(*m)));
    };
    std::stable_sort(order.begin(), order.end(), [&](const Json* a, const Json* b) { return badness(a) > badness(b); });
    size_t added = 0;
    for (const Json* m : order) {
        if (added >= keep.worst) break;
        uint64_t s = seedOf(*m);
        // A match already named by seed doesn't use up a place: with "worst:2,17" and the order
        // 17, 4, 9 the result is 17, 4, 9.
        if (std::find(chosen.begin(), chosen.end(), s) != chosen.end()) continue;
        chosen.push_back(s);
        ++added;
    }
    return chosen;
}

bool replayAssets(const MatchSetup& setup, const fs::path& dir, std::string& assets, std::string& error) {
    if (setup.overrides.empty()) {
        assets = setup.assets;
        return true;
    }
    std::error_code ec;
    // The old copy goes first, because a copy without an overwrite option fails on files that
    // already exist.
    fs::remove_all(dir, ec);
    fs::create_directories(dir.parent_path(), ec);
    fs::copy(setup.assets, dir, fs::copy_options::recursive, ec);
    if (ec) {
        error = dir.string() + ": cannot copy the assets for the replays: " + ec.message();
        return false;
    }
    const fs::path scene = dir / "scenes" / (setup.scene + ".json");
    std::ifstream in(scene, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    Json data = Json::parse(ss.str(), nullptr, false);
    if (data.is_discarded() || !applyOverrides(data, setup.overrides, error)) {
        // applyOverrides leaves its own message, so an empty one here means the parse failed;
        // `error` has to be empty on entry for that to hold.
        if (error.empty()) error = scene.string() + ": not valid JSON";
        return false;
    }
    std::ofstream out(scene, std::ios::binary | std::ios::trunc);
    out << data.dump(1);
    if (!out) {
        error = scene.string() + ": cannot write";
        return false;
    }
    assets = dir.string();
    return true;
}

}  // namespace sim
