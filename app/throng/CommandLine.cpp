/*
 * Turns the argument list into Options in one pass from left to right, checking each value as it
 * is read. The first bad argument ends the parse with a message, and rules that involve two
 * options wait until the whole list has been seen. A repeated option simply overwrites the earlier
 * value. Number text goes through two strict helpers that accept a string only if all of it is
 * used, and each option then applies its own range.
 */
#include "app/throng/CommandLine.h"

#include <charconv>
#include <cmath>

namespace throng {
namespace {

// strtod stops at the first character it cannot use, so the end pointer must sit on the
// terminator: "1.5" passes and "1.5x" fails. It also accepts "inf" and "nan" and turns an overflow
// such as "1e999" into infinity, which the isfinite test refuses. `out` may be written even when
// the result is false.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail. "5x" parses as 5 but
// stops short of the end, which the pointer comparison catches, and a value too large for long
// long is reported through ec.
bool parseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// The defaults quoted here are plain text, not read from Options, so a changed default there (seed
// 1, 2 matches, 1280x720) has to be changed here as well.
std::string usage() {
    return "usage: throng [--headless] [--autoplay] [--seed N] [--duration SECONDS] [--frames N]\n"
           "              [--screenshot FILE.png] [--log FILE] [--prefs DIR] [--scene NAME]\n"
           "              [--assets DIR] [--width PIXELS] [--height PIXELS] [--matches N]\n"
           "              [--bot decent|casual]\n"
           "              [--threads N] [--unpaced]\n"
           "  --headless    run on the simulated clock without a window and print a JSON summary\n"
           "  --autoplay    start the match and steer the player's leader with a bot\n"
           "  --matches N   with --autoplay: matches to play before the run ends (default 2)\n"
           "  --bot B       with --autoplay: decent (default) or casual, a distracted player\n"
           "  --seed N      seed of the random generator (default 1)\n"
           "  --duration S  simulated seconds to run (headless default: until the match is over)\n"
           "  --frames N    number of frames to run\n"
           "  --screenshot  write what the window shows after the last frame\n"
           "  --log FILE    also write the log to FILE\n"
           "  --prefs DIR   folder of the saved settings (default: ~/.config/throng)\n"
           "  --scene NAME  scene to start in, by name in assets/scenes (default: the first of\n"
           "                assets/config/build.json, the start-up splash; Game skips it)\n"
           "  --assets DIR  folder of the game's data: scenes, config, adverts (default: assets)\n"
           "  --width PIXELS, --height PIXELS\n"
           "                window size, or picture size with --headless (default 1280x720)\n"
           "  --hash-every N  headless: add the match state hash of every Nth frame to the summary\n"
           "  --record FILE   write a replay of the run to FILE\n"
           "  --replay FILE   play a recorded run back (headless: check it still plays the same)\n"
           "  --strict-scenes  a key in a scene file that no field takes is an error (exit 2),\n"
           "                not a warning\n"
           "  --verbose     show every log line on the terminal (default: warnings and errors;\n"
           "                --log FILE always gets every line); a headless run also tells\n"
           "                where its wall time went\n"
           "  --threads N   worker threads of the frame (default: one per core; the match is the same\n"
           "                on any number)\n"
           "  --unpaced     window: draw frames as fast as the machine can, without vertical sync or\n"
           "                pacing, each frame one game frame (1/30 s): the summary's fps is the\n"
           "                rate the window can be drawn at\n"
           "  --help        show this text\n";
}

// `args` must hold the options alone: a program name at the front would be refused as an unknown
// option. The result starts with ok false and turns true only at the very end.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of the result as it stands, so the options read before the error travel with
    // it; callers have to look at ok before using them.
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value so that the loop's own ++i steps past it: with {"--seed", "7",
        // "--headless"}, `i` goes from 0 to 1 here and the loop continues at 2. The next argument
        // is taken as it is, even if it starts with dashes. `a` still refers to the option's name
        // afterwards, which the messages below use.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--bot") {
            // The word is stored before it is compared, so after a failure the options hold the
            // refused text.
            if (!value(o.bot) || (o.bot != "decent" && o.bot != "casual")) return fail("--bot is decent or casual");
        } else if (a == "--matches") {
            long long n = 0;
            // The range is tested on the long long, before the cast, so the value is known to fit
            // an int. The other whole-number options stored as int follow the same order.
            if (!value(v) || !parseInt(v, n) || n < 1 || n > 1000000) return fail("--matches needs a whole number from 1 to 1000000");
            o.matches = static_cast<int>(n);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--strict-scenes") {
            o.strictScenes = true;
        } else if (a == "--unpaced") {
            o.unpaced = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so "--help --bogus" still ends as an error.
            o.help = true;
        } else if (a == "--seed") {
            long long n = 0;
            // The number is read as signed, so the largest seed accepted is 9223372036854775807
            // although the field is unsigned.
            if (!value(v) || !parseInt(v, n) || n < 0) return fail("--seed needs a whole number of 0 or more");
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--duration") {
            double d = 0;
            if (!value(v) || !parseNumber(v, d) || d <= 0 || d > 86400) {
                return fail("--duration needs a number of seconds above 0 (at most 86400)");
            }
            o.duration = d;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v) || !parseInt(v, n) || n <= 0 || n > 100000000) return fail("--frames needs a whole number above 0");
            o.frames = static_cast<int>(n);
        } else if (a == "--width" || a == "--height") {
            long long n = 0;
            // Both options share this check, and the conditional below picks which field receives
            // the number.
            if (!value(v) || !parseInt(v, n) || n < 16 || n > 16384) return fail(a + " needs a whole number of pixels from 16 to 16384");
            (a == "--width" ? o.width : o.height) = static_cast<int>(n);
        } else if (a == "--log") {
            if (!value(o.logFile) || o.logFile.empty()) return fail("--log needs a file name");
        } else if (a == "--prefs") {
            if (!value(o.prefsDir) || o.prefsDir.empty()) return fail("--prefs needs a folder");
        } else if (a == "--screenshot") {
            if (!value(o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file name");
        } else if (a == "--scene") {
            if (!value(o.scene) || o.scene.empty()) return fail("--scene needs a scene name");
        } else if (a == "--threads") {
            long long n = 0;
            // 0 cannot be asked for: it is the value the field keeps when the option is absent,
            // meaning one thread per core.
            if (!value(v) || !parseInt(v, n) || n < 1 || n > 256) return fail("--threads needs a whole number from 1 to 256");
            o.threads = static_cast<int>(n);
        } else if (a == "--assets") {
            if (!value(o.assetsDir) || o.assetsDir.empty()) return fail("--assets needs a folder");
        } else if (a == "--hash-every") {
            long long n = 0;
            // 0 is refused because the headless run reads a zero hashEvery as "no hashes".
            if (!value(v) || !parseInt(v, n) || n <= 0 || n > 100000000) return fail("--hash-every needs a whole number of frames above 0");
            o.hashEvery = static_cast<int>(n);
        } else if (a == "--record") {
            if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record needs a file name");
        } else if (a == "--replay") {
            if (!value(o.replayFile) || o.replayFile.empty()) return fail("--replay needs a file name");
        } else {
            return fail("unknown option " + a);
        }
    }
    // These tests follow the loop so that the order of the options makes no difference.
    if (!o.replayFile.empty() && !o.recordFile.empty()) return fail("--replay and --record cannot be used together");
    if (!o.replayFile.empty() && o.autoplay) return fail("--replay plays the recorded inputs; leave out --autoplay");
    r.ok = true;
    return r;
}

}  // namespace throng
