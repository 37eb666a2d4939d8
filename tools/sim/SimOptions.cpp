/*
 * Turns the command-line arguments into a SimParse: either filled options or an error text. The
 * parser walks the arguments once from left to right, looks each option up in a static table and
 * lets that entry check its value and store it in the shared SimOptions. The first error ends the
 * walk. Rules that span several arguments, such as the need for an output folder, are checked
 * after the walk, so the order of options does not matter for them.
 */
#include "tools/sim/SimOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace sim {
namespace {

// Signed twin of the parser for seeds: "-3" parses here, so callers check the lower bound
// themselves. Spaces, a leading "+" and trailing text fail.
bool parseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// One option: its name, whether it takes a value, and what it does with it (an error or "").
struct Option {
    const char* name;
    bool takesValue;
    // Writes straight into the options. Any text it returns, however short, counts as failure and
    // becomes the error shown.
    std::function<std::string(SimOptions&, const std::string&)> apply;
};

// Built on the first call and kept until the program ends, so the parser may hold a pointer to an
// entry. A new option needs an entry here and, separately, its line in simUsage.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--seeds", true, [](SimOptions& o, const std::string& v) {
             std::string e;
             return parseSeedRange(v, o.seeds, e) ? "" : e;
         }},
        {"--out", true, [](SimOptions& o, const std::string& v) {
             o.out = v;
             return v.empty() ? "--out needs a folder" : "";
         }},
        {"--jobs", true, [](SimOptions& o, const std::string& v) -> std::string {
             long long n = 0;
             // The range is checked while the number is still a long long, so the narrowing to int
             // below cannot change it.
             if (!parseInt(v, n) || n < 1 || n > 256) return "--jobs needs a whole number from 1 to 256";
             o.jobs = static_cast<int>(n);
             return "";
         }},
        {"--shard", true, [](SimOptions& o, const std::string& v) {
             std::string e;
             return parseShard(v, o.shard, e) ? "" : e;
         }},
        {"--set", true, [](SimOptions& o, const std::string& v) {
             Override ov;
             std::string e;
             if (!parseOverride(v, ov, e)) return e;
             // Repeats of --set add up in command-line order, while a repeated --out or --jobs
             // replaces the earlier value.
             o.overrides.push_back(std::move(ov));
             return std::string();
         }},
        {"--keep-replays", true, [](SimOptions& o, const std::string& v) {
             std::string e;
             return parseKeepReplays(v, o.keepReplays, e) ? "" : e;
         }},
        {"--bot", true, [](SimOptions& o, const std::string& v) -> std::string {
             if (v != "decent" && v != "casual") return "--bot is decent or casual, got \"" + v + "\"";
             o.bot = v;
             return "";
         }},
        {"--timeout", true, [](SimOptions& o, const std::string& v) -> std::string {
             char* end = nullptr;
             double d = std::strtod(v.c_str(), &end);
             // strtod stops at the first character it can't use, so "30s" leaves `end` on the "s"
             // and is refused. "nan" needs the isfinite test, because both range comparisons are
             // false for it. The upper limit is one day.
             if (v.empty() || *end || !std::isfinite(d) || d <= 0 || d > 86400) return "--timeout needs seconds above 0";
             o.timeoutSeconds = d;
             return "";
         }},
        {"--assets", true, [](SimOptions& o, const std::string& v) {
             o.assets = v;
             return v.empty() ? "--assets needs a folder" : "";
         }},
        {"--scene", true, [](SimOptions& o, const std::string& v) {
             o.scene = v;
             return v.empty() ? "--scene needs a scene name" : "";
         }},
        {"--check", false, [](SimOptions& o, const std::string&) {
             o.check = true;
             return std::string();
         }},
        {"--no-progress", false, [](SimOptions& o, const std::string&) {
             o.progress = false;
             return std::string();
         }},
        {"--inject", true, [](SimOptions& o, const std::string& v) -> std::string {
             // "crash=7" has eq = 5, which gives kind "crash" and seed 7, added to crashSeeds. The
             // seed goes through a signed parse, so values above the long long maximum are
             // refused. Several --inject options add up.
             size_t eq = v.find('=');
             long long seed = 0;
             std::string kind = v.substr(0, eq == std::string::npos ? v.size() : eq);
             if (eq == std::string::npos || !parseInt(v.substr(eq + 1), seed) || seed < 0 ||
                 (kind != "crash" && kind != "hang")) {
                 return "--inject needs crash=SEED or hang=SEED";
             }
             (kind == "crash" ? o.crashSeeds : o.hangSeeds).push_back(static_cast<uint64_t>(seed));
             return "";
         }},
    };
    return table;
}

}  // namespace

// The defaults and limits quoted here are plain text, not read from the options, so a changed
// default or range must be edited here too.
std::string simUsage() {
    return "usage: throng-sim --seeds A-B --out DIR [--jobs N] [--shard i/n] [--set object/component/field=value]...\n"
           "                  [--bot decent|casual] [--timeout SECONDS] [--check] [--assets DIR] [--scene NAME]\n"
           "                  [--keep-replays worst:N,SEED...]\n"
           "       throng-sim report FILES... --out DIR\n"
           "  --seeds A-B   the matches to play, one per seed (default 1-200)\n"
           "  --out DIR     where the JSON lines (matches.jsonl) and the report (report.md) go\n"
           "  --jobs N      matches played at once, each in its own process (default: the cores, at most 6)\n"
           "  --shard i/n   play only the i-th of n interleaved parts of the seeds (1 <= i <= n)\n"
           "  --set ...     change a value of the scene, e.g. GameManager/GX_GameManager/startingPeopleCount=150\n"
           "  --keep-replays worst:N,SEED...  keep replays of the N worst matches and of these seeds in\n"
           "                DIR/replays, to watch with throng --replay (worst: not played out, then a leader\n"
           "                outside the city or the camera in a building, then the longest pinned leader)\n"
           "  --bot B       the player: decent (default) or casual\n"
           "  --timeout S   wall-clock seconds after which a match counts as hung (default 120)\n"
           "  --check       exit 1 when a match crashed, hung, had a leader outside the city\n"
           "                or the camera inside a building\n"
           "  --no-progress no progress bar\n"
           "  report        merge the JSON lines of several runs or shards into one report\n";
}

SimParse parseSimCommandLine(const std::vector<std::string>& args) {
    SimParse r;
    SimOptions& o = r.options;
    // Returns a copy of r, so options stored before the error are still in the result; callers
    // must look at `ok` first.
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    size_t i = 0;
    // The command word counts only as the very first argument. "run" may be left out, since it
    // just skips itself and keeps the default command.
    if (!args.empty() && args[0] == "report") {
        o.command = SimOptions::Command::Report;
        i = 1;
    } else if (!args.empty() && args[0] == "run") {
        i = 1;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help returns at once, before the check for --out, so "--help" alone succeeds. A wrong
        // argument to its left still fails first.
        if (a == "--help" || a == "-h") {
            o.command = SimOptions::Command::Help;
            r.ok = true;
            return r;
        }
        // rfind with position 0 is a prefix test. In report mode anything without a leading "--"
        // is an input file, and files and options may be mixed freely.
        if (o.command == SimOptions::Command::Report && a.rfind("--", 0) != 0) {
            o.reportFiles.push_back(a);
            continue;
        }
        const Option* found = nullptr;
        for (const Option& opt : options()) {
            if (a == opt.name) found = &opt;
        }
        if (!found) return fail("unknown option " + a);
        std::string value;
        if (found->takesValue) {
            if (i + 1 >= args.size()) return fail(a + " needs a value");
            // The next argument is taken as it stands, even if it starts with dashes, and the
            // increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        std::string error = found->apply(o, value);
        if (!error.empty()) return fail(error);
    }
    // Checked for both commands, and only now, because --out may be the last option given.
    if (o.out.empty()) return fail("--out DIR is needed");
    if (o.command == SimOptions::Command::Report && o.reportFiles.empty()) return fail("report needs JSON-lines files");
    r.ok = true;
    return r;
}

}  // namespace sim
