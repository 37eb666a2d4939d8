/*
 * Reads match records, judges them against the balance goals and writes a Markdown report with SVG
 * charts. readMatches loads the records and checks their seeds, dropRepeats thins them out, and
 * writeReport does the rest, with evaluateGoals supplying the goals table. Most figures count only
 * matches that playedOut accepts; the others show up in the totals and in a list of their own. The
 * helpers pass around pointers into the caller's vector of records, so that vector must not change
 * while a report is being made.
 */
#include "tools/sim/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace sim {

using engine::core::Json;

namespace {

// ---- numbers ----

double percentile(std::vector<double> v, double p) {
    // An empty set gives 0, so callers that must tell "no data" from 0 check the count themselves.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Interpolates between the two nearest ranks. For 1, 2, 3, 10 and p = 90 the position is 2.7,
    // which gives 3 + 7 * 0.7 = 7.9. The list is taken by value because it gets sorted.
    double pos = p / 100.0 * static_cast<double>(v.size() - 1);
    size_t lo = static_cast<size_t>(std::floor(pos));
    // At p = 100 `lo` is already the last element, so the upper neighbour is held there.
    size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}
double median(const std::vector<double>& v) { return percentile(v, 50); }

std::string fmt(double v, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// 3 of 8 gives "37.5 %"; with nothing to divide by it gives "-".
std::string pct(size_t n, size_t of) { return of ? fmt(100.0 * static_cast<double>(n) / static_cast<double>(of)) + " %" : "-"; }

// A record that names no bot counts as one of the decent bot's.
std::string botOf(const Json& m) { return m.value("bot", std::string("decent")); }

std::vector<const Json*> ofBot(const std::vector<Json>& all, const std::string& bot) {
    std::vector<const Json*> out;
    for (const Json& m : all) {
        if (playedOut(m) && botOf(m) == bot) out.push_back(&m);
    }
    return out;
}

// Group 0 is the player's. The record needs a "groups" key, which the recorder writes for each
// match it ran.
int playerCount(const Json& m) {
    const Json& g = m["groups"];
    return g.is_array() && !g.empty() ? g[0].value("count", 0) : 0;
}
int biggestCount(const Json& m) {
    int best = 0;
    if (m["groups"].is_array()) {
        for (const Json& g : m["groups"]) best = std::max(best, g.value("count", 0));
    }
    return best;
}
// A missing or malformed list counts as no eliminations.
size_t eliminationCount(const Json& m) { return m.contains("eliminations") && m["eliminations"].is_array() ? m["eliminations"].size() : 0; }

// The player's crowd at whole second t of the timeline; -1 when the match was over by then.
int playerAt(const Json& m, int t) {
    if (!m.contains("timeline") || !m["timeline"].is_array()) return -1;
    for (const Json& s : m["timeline"]) {
        // Only samples on the whole second match. The closing sample of a match that ended at
        // 42.37 fits neither 42 nor 43.
        if (std::fabs(s.value("t", -1.0) - t) < 1e-6 && s["groups"].is_array() && !s["groups"].empty()) {
            return s["groups"][0].value("c", 0);
        }
    }
    return -1;
}

// Looks at 0-10, 10-20, 20-30 and 30-40 s, and each must end strictly larger than it began: 5, 9,
// 9 fails in the second window. A match over before 40 s fails too, because playerAt then gives
// -1.
bool growsEveryWindow(const Json& m) {
    for (int t = 0; t < 40; t += 10) {
        int a = playerAt(m, t), b = playerAt(m, t + 10);
        if (a < 0 || b < 0 || b <= a) return false;
    }
    return true;
}

// ---- SVG ----

struct Chart {
    // Sizes and margins are in pixels, x0 to y1 in the units of the data. Shapes are turned into
    // pixels as they are added, so the ranges have to be set before the first drawing call. Each
    // range must be wider than 0, as X and Y divide by it.
    double w = 720, h = 360, left = 56, right = 16, top = 36, bottom = 44;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    std::ostringstream body;

    // With the default size the plot is 720 - 56 - 16 = 648 wide, so 30 in a range of 0 to 60
    // lands at 56 + 324 = 380.
    double X(double v) const { return left + (v - x0) / (x1 - x0) * (w - left - right); }
    // SVG counts y downwards, so the value is subtracted from the bottom edge: y0 lands at 360 -
    // 44 = 316.
    double Y(double v) const { return h - bottom - (v - y0) / (y1 - y0) * (h - top - bottom); }

    // Rounds the tick distance up to 1, 2 or 5 times a power of ten. A range of 130 with 6 ticks
    // gives a raw step of 21.7 and a result of 50; a range of 60 with 8 ticks gives 7.5 and 10.
    static double niceStep(double range, int ticks) {
        double raw = range / ticks;
        double mag = std::pow(10.0, std::floor(std::log10(raw > 0 ? raw : 1)));
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            if (m * mag >= raw) return m * mag;
        }
        return 10 * mag;
    }

    void axes(const std::string& title, const std::string& xLabel, const std::string& yLabel) {
        body << "<text x='" << w / 2 << "' y='20' text-anchor='middle' font-size='15' font-weight='bold'>" << title << "</text>\n";
        double sx = niceStep(x1 - x0, 8), sy = niceStep(y1 - y0, 6);
        // Starts at the first multiple of the step inside the range: from -50 with step 20 that is
        // -40. The tiny margin keeps the last tick when the repeated sum ends slightly above y1.
        for (double v = std::ceil(y0 / sy) * sy; v <= y1 + 1e-9; v += sy) {
            body << "<line x1='" << left << "' x2='" << w - right << "' y1='" << Y(v) << "' y2='" << Y(v)
                 << "' stroke='#ddd'/>\n<text x='" << left - 6 << "' y='" << Y(v) + 4
                 << "' text-anchor='end' font-size='11'>" << fmt(v, sy < 1 ? 1 : 0) << "</text>\n";
        }
        for (double v = std::ceil(x0 / sx) * sx; v <= x1 + 1e-9; v += sx) {
            body << "<line x1='" << X(v) << "' x2='" << X(v) << "' y1='" << h - bottom << "' y2='" << h - bottom + 4
                 << "' stroke='#444'/>\n<text x='" << X(v) << "' y='" << h - bottom + 16
                 << "' text-anchor='middle' font-size='11'>" << fmt(v, sx < 1 ? 1 : 0) << "</text>\n";
        }
        body << "<line x1='" << left << "' x2='" << w - right << "' y1='" << h - bottom << "' y2='" << h - bottom
             << "' stroke='#444'/>\n<line x1='" << left << "' x2='" << left << "' y1='" << top << "' y2='" << h - bottom
             << "' stroke='#444'/>\n";
        body << "<text x='" << (left + w - right) / 2 << "' y='" << h - 8 << "' text-anchor='middle' font-size='12'>" << xLabel
             << "</text>\n<text x='14' y='" << (top + h - bottom) / 2 << "' text-anchor='middle' font-size='12' transform='rotate(-90 14 "
             << (top + h - bottom) / 2 << ")'>" << yLabel << "</text>\n";
    }

    void band(const std::vector<double>& xs, const std::vector<double>& lo, const std::vector<double>& hi,
              const std::string& colour, double opacity) {
        if (xs.empty()) return;
        body << "<polygon fill='" << colour << "' fill-opacity='" << opacity << "' stroke='none' points='";
        // The outline runs forward along the upper edge and back along the lower one, which closes
        // the polygon without crossing itself.
        for (size_t i = 0; i < xs.size(); ++i) body << X(xs[i]) << "," << Y(hi[i]) << " ";
        // The index is unsigned, so the test comes before the decrement takes effect; counting
        // down with i >= 0 would never end.
        for (size_t i = xs.size(); i-- > 0;) body << X(xs[i]) << "," << Y(lo[i]) << " ";
        body << "'/>\n";
    }

    void line(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& colour, double width = 2,
              const std::string& dash = "") {
        if (xs.empty()) return;
        body << "<polyline fill='none' stroke='" << colour << "' stroke-width='" << width << "'"
             << (dash.empty() ? "" : " stroke-dasharray='" + dash + "'") << " points='";
        for (size_t i = 0; i < xs.size(); ++i) body << X(xs[i]) << "," << Y(ys[i]) << " ";
        body << "'/>\n";
    }

    // Takes two opposite corners in any order. SVG needs the top left corner and positive sizes,
    // and Y flips the vertical order, hence the minimum and the absolute values.
    void rect(double xa, double ya, double xb, double yb, const std::string& colour, double opacity = 1) {
        body << "<rect x='" << std::min(X(xa), X(xb)) << "' y='" << std::min(Y(ya), Y(yb)) << "' width='"
             << std::fabs(X(xb) - X(xa)) << "' height='" << std::fabs(Y(yb) - Y(ya)) << "' fill='" << colour
             << "' fill-opacity='" << opacity << "'/>\n";
    }

    // Each entry pairs a label with a colour. Called last by the charts, so it lies on top of the
    // data.
    void legend(const std::vector<std::pair<std::string, std::string>>& entries) {
        double x = left + 10, y = top + 6;
        for (const auto& [label, colour] : entries) {
            body << "<rect x='" << x << "' y='" << y << "' width='12' height='12' fill='" << colour << "'/>\n<text x='"
                 << x + 16 << "' y='" << y + 10 << "' font-size='12'>" << label << "</text>\n";
            y += 17;
        }
    }

    // Shapes appear in the order they were added, later ones over earlier ones, all on a white
    // background.
    std::string svg() const {
        std::ostringstream s;
        s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h << "' viewBox='0 0 " << w << " " << h
          << "' font-family='sans-serif'>\n<rect width='100%' height='100%' fill='white'/>\n"
          << body.str() << "</svg>\n";
        return s.str();
    }
};

const char* kRankColours[] = {"#d62728", "#ff7f0e", "#2ca02c", "#1f77b4", "#9467bd"};

// Sizes by rank at every whole second: ranks[r][t] holds one value per match still running.
std::vector<std::vector<std::vector<double>>> sizesByRank(const std::vector<const Json*>& ms, int ranks, int seconds) {
    // seconds + 1 slots, because second 0 and the last second both count.
    std::vector<std::vector<std::vector<double>>> out(ranks, std::vector<std::vector<double>>(seconds + 1));
    for (const Json* m : ms) {
        if (!(*m)["timeline"].is_array()) continue;
        for (const Json& s : (*m)["timeline"]) {
            double t = s.value("t", -1.0);
            // Closing samples between two seconds are skipped, as are samples past the charted
            // time.
            if (t < 0 || t > seconds || std::fabs(t - std::round(t)) > 1e-6 || !s["groups"].is_array()) continue;
            std::vector<int> c;
            for (const Json& g : s["groups"]) c.push_back(g.value("c", 0));
            // Sorting in reverse puts the largest first: 12, 40, 7 becomes 40, 12, 7. This happens
            // anew for each second, so rank 1 may be a different group from one second to the
            // next.
            std::sort(c.rbegin(), c.rend());
            // A match with fewer groups than ranks adds nothing to the lower ranks, which is not
            // the same as adding 0.
            for (int r = 0; r < ranks && r < static_cast<int>(c.size()); ++r) out[r][static_cast<size_t>(t)].push_back(c[r]);
        }
    }
    return out;
}

std::string rankChart(const std::vector<const Json*>& ms) {
    const int ranks = 3, seconds = 60;
    auto by = sizesByRank(ms, ranks, seconds);
    Chart c;
    c.x1 = seconds;
    // At least 10, so a chart of tiny crowds or of no matches still has a usable axis. The 90th
    // percentile is the highest thing drawn, so outliers beyond it don't stretch the scale.
    double top = 10;
    for (auto& r : by) {
        for (auto& v : r) top = std::max(top, percentile(v, 90));
    }
    c.y1 = top * 1.05;
    c.axes("Crowd size by rank (median, 25-75 % and 10-90 % of matches)", "match time (s)", "crowd size");
    std::vector<std::pair<std::string, std::string>> legend;
    // Drawn from the lowest rank up, which leaves rank 1 on top where the bands overlap.
    for (int r = ranks - 1; r >= 0; --r) {
        std::vector<double> xs, p10, p25, p50, p75, p90;
        for (int t = 0; t <= seconds; ++t) {
            const auto& v = by[r][t];
            // Half the matches must still have a value, or a few long matches would bend the end
            // of the curve. With 9 matches that is 4, and the minimum of 1 keeps empty seconds
            // out.
            if (v.size() < std::max<size_t>(1, ms.size() / 2)) continue;  // most matches are over
            xs.push_back(t);
            p10.push_back(percentile(v, 10));
            p25.push_back(percentile(v, 25));
            p50.push_back(percentile(v, 50));
            p75.push_back(percentile(v, 75));
            p90.push_back(percentile(v, 90));
        }
        c.band(xs, p10, p90, kRankColours[r], 0.12);
        c.band(xs, p25, p75, kRankColours[r], 0.25);
        c.line(xs, p50, kRankColours[r]);
    }
    for (int r = 0; r < ranks; ++r) legend.push_back({"rank " + std::to_string(r + 1), kRankColours[r]});
    c.legend(legend);
    return c.svg();
}

std::string playerChart(const std::vector<std::pair<std::string, std::vector<const Json*>>>& bots) {
    const int seconds = 60;
    Chart c;
    c.x1 = seconds;
    double top = 10;
    std::vector<std::vector<std::vector<double>>> series;
    for (const auto& [name, ms] : bots) {
        std::vector<std::vector<double>> at(seconds + 1);
        for (const Json* m : ms) {
            for (int t = 0; t <= seconds; ++t) {
                int v = playerAt(*m, t);
                // playerAt gives -1 once the match is over; leaving those out makes the curve
                // cover running matches and not sink towards 0.
                if (v >= 0) at[t].push_back(v);
            }
        }
        for (auto& v : at) top = std::max(top, percentile(v, 90));
        series.push_back(std::move(at));
    }
    c.y1 = top * 1.05;
    c.axes("The bot's crowd (median, 25-75 % and 10-90 % of matches still running)", "match time (s)", "crowd size");
    const char* colours[] = {"#1f77b4", "#9467bd"};
    std::vector<std::pair<std::string, std::string>> legend;
    for (size_t b = 0; b < series.size(); ++b) {
        std::vector<double> xs, p10, p25, p50, p75, p90;
        for (int t = 0; t <= seconds; ++t) {
            const auto& v = series[b][t];
            // Unlike the rank chart, one running match is enough for a second to be drawn, so the
            // right end may rest on very few values.
            if (v.empty()) continue;
            xs.push_back(t);
            p10.push_back(percentile(v, 10));
            p25.push_back(percentile(v, 25));
            p50.push_back(percentile(v, 50));
            p75.push_back(percentile(v, 75));
            p90.push_back(percentile(v, 90));
        }
        // There are two colours, so a third bot shares the colour of the first.
        c.band(xs, p10, p90, colours[b % 2], 0.12);
        c.band(xs, p25, p75, colours[b % 2], 0.25);
        c.line(xs, p50, colours[b % 2]);
        legend.push_back({bots[b].first + " bot", colours[b % 2]});
    }
    c.legend(legend);
    return c.svg();
}

std::string histogram(const std::string& title, const std::string& xLabel,
                      const std::vector<std::pair<std::string, std::vector<double>>>& series, double binWidth,
                      double minX, double maxX, const std::string& yLabel = "matches") {
    Chart c;
    c.x0 = minX;
    // Keeps the range at least one bin wide, even when maxX is not above minX.
    c.x1 = std::max(maxX, minX + binWidth);
    size_t bins = static_cast<size_t>(std::ceil((c.x1 - c.x0) / binWidth));
    // The range is stretched to whole bins: 0 to 41 with width 10 needs 5 bins and ends at 50.
    c.x1 = c.x0 + static_cast<double>(bins) * binWidth;
    std::vector<std::vector<double>> counts(series.size(), std::vector<double>(bins, 0));
    double top = 1;
    for (size_t s = 0; s < series.size(); ++s) {
        for (double v : series[s].second) {
            // Values beyond the range go to the nearest end bin instead of being dropped. With 0
            // to 60 in steps of 5, a time of 63 gives 12.6 and is held at bin 11, the last one.
            size_t b = static_cast<size_t>(std::clamp((v - c.x0) / binWidth, 0.0, static_cast<double>(bins) - 1));
            top = std::max(top, ++counts[s][b]);
        }
    }
    c.y1 = top * 1.1;
    c.axes(title, xLabel, yLabel);
    const char* colours[] = {"#d62728", "#1f77b4", "#9467bd", "#2ca02c"};
    std::vector<std::pair<std::string, std::string>> legend;
    // The series share each bin side by side, so there has to be at least one. With width 10 and
    // two series a slot is 5 wide.
    const double slot = binWidth / static_cast<double>(series.size());
    for (size_t s = 0; s < series.size(); ++s) {
        for (size_t b = 0; b < bins; ++b) {
            if (counts[s][b] <= 0) continue;
            // In bin 3 the second of two series starts at 30 + 5 = 35, and its bar runs from 35.4
            // to 39.6, which leaves a small gap on both sides.
            double xa = c.x0 + static_cast<double>(b) * binWidth + static_cast<double>(s) * slot;
            c.rect(xa + slot * 0.08, 0, xa + slot * 0.92, counts[s][b], colours[s % 4], 0.85);
        }
        legend.push_back({series[s].first, colours[s % 4]});
    }
    c.legend(legend);
    return c.svg();
}

std::string heatMap(const std::vector<const Json*>& ms) {
    double minX = -1, maxX = 1, minZ = -1, maxZ = 1;
    for (const Json* m : ms) {
        // The first record with a city sets the bounds for all of them, so the map assumes that
        // the matches share one city. Without any, the area from -1 to 1 remains.
        if ((*m).contains("city")) {
            const Json& city = (*m)["city"];
            minX = city["min"][0].get<double>();
            minZ = city["min"][1].get<double>();
            maxX = city["max"][0].get<double>();
            maxZ = city["max"][1].get<double>();
            break;
        }
    }
    const int cells = 12;
    std::vector<double> grid(cells * cells, 0);
    double top = 1;
    size_t n = 0;
    for (const Json* m : ms) {
        if (!(*m)["eliminations"].is_array()) continue;
        for (const Json& e : (*m)["eliminations"]) {
            // With x from -50 to 50, an elimination at 20 is 0.7 of the way and falls in column 8
            // of 0 to 11. The clamp takes in points on the far edge, which would give 12, and
            // points beyond the walls.
            int i = std::clamp(static_cast<int>((e.value("x", 0.0) - minX) / (maxX - minX) * cells), 0, cells - 1);
            int j = std::clamp(static_cast<int>((e.value("z", 0.0) - minZ) / (maxZ - minZ) * cells), 0, cells - 1);
            // Rows follow z and columns follow x; the drawing loop below has to use the same
            // index.
            top = std::max(top, ++grid[static_cast<size_t>(j * cells + i)]);
            ++n;
        }
    }
    Chart c;
    // These sizes leave 388 by 390 pixels for the plot, so a square city looks nearly square.
    c.w = 460;
    c.h = 470;
    c.x0 = minX;
    c.x1 = maxX;
    c.y0 = minZ;
    c.y1 = maxZ;
    c.axes("Where eliminations happen (" + std::to_string(n) + " in " + std::to_string(ms.size()) + " matches)", "x (m)",
           "z (m), north up");
    const double cw = (maxX - minX) / cells, ch = (maxZ - minZ) / cells;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            double v = grid[static_cast<size_t>(j * cells + i)];
            if (v <= 0) continue;
            // The opacity goes from just above 0.1 up to 0.95 for the fullest cell, so a cell with
            // a single elimination stays visible next to a busy one.
            c.rect(minX + i * cw, minZ + j * ch, minX + (i + 1) * cw, minZ + (j + 1) * ch, "#b2182b", 0.1 + 0.85 * v / top);
        }
    }
    return c.svg();
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    // The flush pushes the text out before the result is judged, so a full disk is noticed here
    // and not lost when the stream closes.
    if (!(f << text) || !f.flush()) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace

// Accepts three endings by name. A null end (cut off at the time limit) and ends such as "error"
// or "not_started" all count as not played out.
bool playedOut(const Json& m) {
    std::string end = m.contains("end") && m["end"].is_string() ? m["end"].get<std::string>() : "";
    return end == "timeout" || end == "player_dead" || end == "last_group";
}

std::vector<GoalResult> evaluateGoals(const std::vector<Json>& all) {
    std::vector<GoalResult> goals;
    // `measured` is false when no match applies; the report then shows "not measured", whatever
    // `pass` says.
    auto add = [&](std::string goal, std::string figure, bool pass, bool measured = true) {
        goals.push_back({std::move(goal), std::move(figure), pass, measured});
    };

    int64_t outside = 0, cameraInside = 0;
    size_t broken = 0;
    for (const Json& m : all) {
        // The first three goals run over all records, whichever the bot and however they ended; a
        // record without these keys adds 0 frames.
        outside += m.value("frames_outside_city", int64_t{0});
        cameraInside += m.value("frames_camera_in_building", int64_t{0});
        if (!playedOut(m)) ++broken;
    }
    add("No frame with any leader outside the city", std::to_string(outside) + " frames in " + std::to_string(all.size()) + " matches",
        outside == 0, !all.empty());
    add("No frame with the camera inside a building",
        std::to_string(cameraInside) + " frames in " + std::to_string(all.size()) + " matches", cameraInside == 0,
        !all.empty());
    add("Every match plays out (no crash, hang or unfinished match)",
        std::to_string(broken) + " of " + std::to_string(all.size()) + " did not", broken == 0, !all.empty());

    const auto decent = ofBot(all, "decent");
    const size_t n = decent.size();
    size_t calm = 0, withElim = 0, withKill = 0, playerDead = 0, growing = 0;
    std::vector<double> elims, biggest, spawned;
    for (const Json* m : decent) {
        // The limit itself still passes: a longest pin of exactly 2.0 s is calm.
        if ((*m).value("max_pinned_seconds", 0.0) <= 2.0) ++calm;
        size_t e = eliminationCount(*m);
        elims.push_back(static_cast<double>(e));
        if (e >= 1) ++withElim;
        if ((*m)["groups"].is_array() && !(*m)["groups"].empty() && (*m)["groups"][0].value("kills", 0) > 0) ++withKill;
        if ((*m).value("end", "") == "player_dead") ++playerDead;
        if (growsEveryWindow(*m)) ++growing;
        biggest.push_back(biggestCount(*m));
        spawned.push_back((*m).value("followers_spawned", 0.0));
    }
    const bool have = n > 0;
    // 1 stands in for an empty set to avoid dividing by 0; `have` then marks the goals as not
    // measured.
    const double nd = static_cast<double>(n ? n : 1);
    // The share is compared without rounding: with 50 matches 49.5 are needed, so a single pinned
    // match fails the goal although the figure reads 98.0 %.
    add("No leader pinned longer than 2 s in at least 99 % of matches", pct(calm, n), calm >= 0.99 * nd, have);
    add("At least one elimination in at least 90 % of matches", pct(withElim, n), withElim >= 0.9 * nd, have);
    add("Median eliminations per match at least 3", fmt(median(elims)), median(elims) >= 3, have);
    add("The bot's Kills above 0 in at least 70 % of matches", pct(withKill, n), withKill >= 0.7 * nd, have);
    // With a median of 120 pedestrians spawned, the biggest crowd's median has to reach 30.
    const double quarter = 0.25 * median(spawned);
    add("The biggest crowd's median final size at least a quarter of the pedestrians spawned",
        fmt(median(biggest)) + " (a quarter of " + fmt(median(spawned), 0) + " is " + fmt(quarter) + ")",
        median(biggest) >= quarter, have);
    // This goal has a lower bound too, since a player who never dies also fails it. Both ends
    // pass: with 20 matches, one to four deaths are fine.
    const double deadShare = static_cast<double>(playerDead) / nd;
    add("The player eliminated in 5-20 % of matches", pct(playerDead, n), deadShare >= 0.05 && deadShare <= 0.20, have);
    add("The bot's crowd grows in every 10 s window of the first 40 s in at least 80 % of matches", pct(growing, n),
        growing >= 0.8 * nd, have);

    const auto casual = ofBot(all, "casual");
    std::vector<double> casualSizes;
    for (const Json* m : casual) casualSizes.push_back(playerCount(*m));
    add("The casual bot's median final size at least 15", casual.empty() ? "no casual matches" : fmt(median(casualSizes)),
        median(casualSizes) >= 15, !casual.empty());
    return goals;
}

// Adds to `out` and doesn't clear it, so after an error the records read before the bad line are
// still in there.
bool readMatches(const std::vector<std::string>& files, std::vector<Json>& out, std::string& error) {
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = file + ": cannot open";
            return false;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Blank lines are counted though skipped, so the number in the message is the line's
            // real place in the file.
            ++number;
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            Json j = Json::parse(line, nullptr, false);
            // Later code reads the seed as a uint64_t without testing it again, so this check has
            // to stay strict: -1, 3.0 and "3" are all refused.
            if (j.is_discarded() || !j.is_object() || !j.contains("seed") || !j["seed"].is_number_unsigned()) {
                error = file + ":" + std::to_string(number) + ": not a match record (a JSON object with a seed)";
                return false;
            }
            out.push_back(std::move(j));
        }
    }
    return true;
}

// The first record of each bot and seed stays, in its old place. Overrides are not part of the
// key, so the same seed played with other settings counts as a repeat.
size_t dropRepeats(std::vector<Json>& matches) {
    std::set<std::pair<std::string, uint64_t>> seen;
    std::vector<Json> kept;
    for (Json& m : matches) {
        // The key is built from the record before the record is moved, so nothing is read from it
        // afterwards.
        if (seen.insert({botOf(m), m["seed"].get<uint64_t>()}).second) kept.push_back(std::move(m));
    }
    // Has to be worked out before `matches` is replaced on the next line.
    size_t dropped = matches.size() - kept.size();
    matches = std::move(kept);
    return dropped;
}

// The folder `dir` must already exist, as opening a file does not create it.
bool writeReport(const std::vector<Json>& all, const std::string& dir, std::string& error) {
    std::map<std::string, std::vector<const Json*>> byBot;
    for (const Json& m : all) {
        if (playedOut(m)) byBot[botOf(m)].push_back(&m);
    }
    // Tests with count first, because byBot["decent"] on its own would add an empty entry and with
    // it an empty column.
    const std::vector<const Json*> decent = byBot.count("decent") ? byBot["decent"] : std::vector<const Json*>{};
    // The pictures use the decent bot when it has matches, otherwise the first bot by name: with
    // only "casual" and "expert" it is "casual". With nothing played out `main` is empty and the
    // charts are drawn without data.
    const std::vector<const Json*>& main = !decent.empty() || byBot.empty() ? decent : byBot.begin()->second;
    const std::string mainBot = !decent.empty() || byBot.empty() ? "decent" : byBot.begin()->first;

    std::ostringstream md;
    md << "# Balance report\n\n";
    // The bounds start the wrong way round so that the first record sets both; they are printed
    // only when there is a record.
    uint64_t lo = UINT64_MAX, hi = 0;
    std::set<std::string> sets;
    for (const Json& m : all) {
        lo = std::min(lo, m["seed"].get<uint64_t>());
        hi = std::max(hi, m["seed"].get<uint64_t>());
        if (m.contains("set") && m["set"].is_array()) {
            for (const Json& s : m["set"]) sets.insert(s.get<std::string>());
        }
    }
    md << all.size() << " matches";
    if (!all.empty()) md << ", seeds " << lo << "-" << hi;
    md << ".";
    for (const auto& [bot, ms] : byBot) md << " " << ms.size() << " played out with the " << bot << " bot.";
    md << "\n";
    if (!sets.empty()) {
        md << "\nScene overrides:";
        for (const auto& s : sets) md << " `" << s << "`";
        md << "\n";
    }

    md << "\n## Goals\n\nOver the decent bot's matches unless the goal names another.\n\n| goal | measured | result |\n|---|---|---|\n";
    for (const GoalResult& g : evaluateGoals(all)) {
        // `measured` is tested before `pass`, so a goal without data never shows as passed or
        // failed.
        md << "| " << g.goal << " | " << g.figure << " | " << (!g.measured ? "not measured" : g.pass ? "pass" : "**fail**") << " |\n";
    }

    // Figures behind the goals, for each bot.
    md << "\n## Figures\n\n| | " << (byBot.empty() ? "" : "");
    std::vector<std::string> bots;
    for (const auto& [bot, ms] : byBot) bots.push_back(bot);
    for (const auto& b : bots) md << b << " bot | ";
    md << "\n|---|";
    for (size_t i = 0; i < bots.size(); ++i) md << "---|";
    md << "\n";
    // Calls f once per bot, in the order of the header row, so the cells line up. The names come
    // from the map itself, so the lookup adds no entry.
    auto row = [&](const std::string& name, auto f) {
        md << "| " << name << " | ";
        for (const auto& b : bots) md << f(byBot[b]) << " | ";
        md << "\n";
    };
    auto dist = [](std::vector<double> v) {
        return "median " + fmt(median(v)) + " (10 %: " + fmt(percentile(v, 10)) + ", 90 %: " + fmt(percentile(v, 90)) + ")";
    };
    row("matches", [](const std::vector<const Json*>& ms) { return std::to_string(ms.size()); });
    row("ended on time", [](const std::vector<const Json*>& ms) {
        return pct(std::count_if(ms.begin(), ms.end(), [](const Json* m) { return (*m)["end"] == "timeout"; }), ms.size());
    });
    row("player eliminated", [](const std::vector<const Json*>& ms) {
        return pct(std::count_if(ms.begin(), ms.end(), [](const Json* m) { return (*m)["end"] == "player_dead"; }), ms.size());
    });
    row("last group standing", [](const std::vector<const Json*>& ms) {
        return pct(std::count_if(ms.begin(), ms.end(), [](const Json* m) { return (*m)["end"] == "last_group"; }), ms.size());
    });
    row("eliminations per match", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        for (const Json* m : ms) v.push_back(static_cast<double>(eliminationCount(*m)));
        return dist(v);
    });
    row("bot's final crowd", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        for (const Json* m : ms) v.push_back(playerCount(*m));
        return dist(v);
    });
    row("bot's kills", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        // Reads group 0 directly, which relies on a played-out match having at least one group.
        for (const Json* m : ms) v.push_back((*m)["groups"][0].value("kills", 0));
        return dist(v);
    });
    row("biggest final crowd", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        for (const Json* m : ms) v.push_back(biggestCount(*m));
        return dist(v);
    });
    row("pedestrians spawned", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        for (const Json* m : ms) v.push_back((*m).value("followers_spawned", 0.0));
        return dist(v);
    });
    row("longest pin (s)", [&](const std::vector<const Json*>& ms) {
        std::vector<double> v;
        for (const Json* m : ms) v.push_back((*m).value("max_pinned_seconds", 0.0));
        return dist(v);
    });

    std::vector<std::string> troubled;
    // Goes through all the records, because the ones wanted here were left out of byBot.
    for (const Json& m : all) {
        if (!playedOut(m)) {
            std::string end = m.contains("end") && m["end"].is_string() ? m["end"].get<std::string>() : "no end";
            troubled.push_back("seed " + std::to_string(m["seed"].get<uint64_t>()) + " (" + botOf(m) + "): " + end +
                               (m.contains("error") ? " - " + m["error"].get<std::string>() : ""));
        }
    }
    if (!troubled.empty()) {
        md << "\n## Matches that did not play out\n\n";
        for (const auto& t : troubled) md << "- " << t << "\n";
    }

    std::vector<std::pair<std::string, std::vector<const Json*>>> botSeries;
    for (const auto& b : bots) botSeries.push_back({b, byBot[b]});
    std::vector<double> finalsBiggest, finalsPlayer, elimAi, elimPlayer;
    for (const Json* m : main) {
        finalsBiggest.push_back(biggestCount(*m));
        finalsPlayer.push_back(playerCount(*m));
        // Group id 0 is counted as the player and each other id, or a missing one, as an AI
        // leader.
        for (const Json& e : (*m)["eliminations"]) (e.value("group", -1) == 0 ? elimPlayer : elimAi).push_back(e.value("t", 0.0));
    }
    double maxFinal = 10;
    for (double v : finalsBiggest) maxFinal = std::max(maxFinal, v);
    // The histogram gets maxFinal + 1 as its end, so the largest crowd has a bin of its own range:
    // 40 gives 41, hence 5 bins, and 40 falls in the last.
    std::vector<std::pair<std::string, std::vector<double>>> finals = {{"biggest crowd", finalsBiggest},
                                                                       {"the " + mainBot + " bot's crowd", finalsPlayer}};
    for (const auto& b : bots) {
        // The main bot is already in the list as the second series.
        if (b == mainBot) continue;
        std::vector<double> v;
        for (const Json* m : byBot[b]) v.push_back(playerCount(*m));
        finals.push_back({"the " + b + " bot's crowd", v});
    }

    // All the charts are built in memory before the first file is written.
    const std::vector<std::pair<std::string, std::string>> pictures = {
        {"crowd_by_rank.svg", rankChart(main)},
        {"bot_crowd.svg", playerChart(botSeries)},
        {"final_sizes.svg", histogram("Final crowd sizes", "size at the end", finals, 10, 0, maxFinal + 1)},
        {"elimination_times.svg",
         histogram("When eliminations happen", "match time (s)", {{"AI leaders", elimAi}, {"the player", elimPlayer}}, 5, 0, 60,
                   "eliminations")},
        {"elimination_map.svg", heatMap(main)},
    };
    md << "\n## Pictures\n\nThe " << mainBot << " bot's matches.\n\n";
    for (const auto& [file, svg] : pictures) {
        // Stops at the first picture that can't be written. report.md comes last, so this run
        // writes it only once all its pictures are in place.
        if (!writeFile(dir + "/" + file, svg, error)) return false;
        // Cuts the four characters of ".svg" to get the picture's alternative text, so a name with
        // a longer ending would need another cut.
        md << "![" << file.substr(0, file.size() - 4) << "](" << file << ")\n\n";
    }
    return writeFile(dir + "/report.md", md.str(), error);
}

}  // namespace sim
