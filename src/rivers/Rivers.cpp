#include "rivers/Rivers.h"

#include "core/Handlers.h"
#include "imaging/Palettes.h"
#include "relief/RowBands.h"
#include "rivers/RiverIndex.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vm {

namespace {

// Neighbour order everywhere: left, right, up, down (directions 1 to 4).
const cv::Point Offsets[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// A search stops at this level whatever it found.
constexpr int LevelLimit = 30000;

const cv::Vec3b& RiverColourFor(int v, int junctions)
{
    if (v <= 1 && junctions == 0)
        return river::Green;
    if (v <= 99)
        return river::LightBlue;
    if (v <= 199)
        return river::SkyBlue;
    if (v <= 299)
        return river::DarkBlue;
    return river::DeepestBlue;
}

// One run of the generator. The step map lives for the whole run; each
// attempt remembers the pixels it reached and clears only those.
class RiverRun {
public:
    explicit RiverRun(Workspace& ws)
        : ws_(ws),
          land_(ws.LandMap),
          terrain_(ws.TerrainInput),
          height_(ws.HeightMap),
          river_(ws.RiverMap),
          bounds_(0, 0, ws.LandMap.cols, ws.LandMap.rows),
          spring_(ws.HeightMap),
          borders_(ws.ProvinceMap),
          steps_(ws.LandMap.cols, ws.LandMap.rows),
          keep_(21 - ws.form.value("SliderRiverWander"))
    {
    }

    int run()
    {
        // Old sources keep new ones away.
        if (ws_.RiverMapValid)
            for (const cv::Point& p : greenPixels())
                spring_.stamp(p, ws_.Draw() % 30 + 5);

        const int N = ws_.form.value("NumberOfRivers");
        int remaining = N;
        int tries = 1;
        int shortfall = 0;
        for (;;) {
            if (remaining == 0) {
                ws_.ui.hideProgress(ProgressBar::River);
                return shortfall;
            }
            const cv::Point H = spring_.highest();
            const cv::Point S = borders_.nearest(H);

            cv::Point E;
            int L = 0;
            const bool success = search(S, E, L) && validate(E, L) && draw(E, L, remaining, N);
            for (const cv::Point& p : touched_)
                step(p) = 0;
            touched_.clear();
            steps_.recycle();

            spring_.stamp(H, ws_.Draw() % 30 + 5);

            if (success) {
                --remaining;
                if (tries > 50) {
                    shortfall = remaining;
                    remaining = 0;
                } else {
                    tries = 0;
                }
            } else if (++tries > 51) {
                shortfall = remaining;
                remaining = 0;
            }
        }
    }

private:
    // The green pixels of the river map in row order. Green holds a 0 byte
    // and white and grey do not, so only pixels with a 0 byte are looked at.
    std::vector<cv::Point> greenPixels() const
    {
        std::vector<cv::Point> found;
        for (int y = 0; y < river_.rows; ++y) {
            const uchar* row = river_.ptr<uchar>(y);
            const uchar* end = row + 3 * static_cast<std::size_t>(river_.cols);
            for (const uchar* b = row; (b = static_cast<const uchar*>(std::memchr(b, 0, end - b))) != nullptr;) {
                const std::size_t x = static_cast<std::size_t>(b - row) / 3;
                const uchar* px = row + 3 * x;
                if (px[0] == river::Green[0] && px[1] == river::Green[1] && px[2] == river::Green[2])
                    found.emplace_back(static_cast<int>(x), y);
                b = px + 3;
                if (b >= end)
                    break;
            }
        }
        return found;
    }

    bool inside(cv::Point p) const { return bounds_.contains(p); }
    ushort& step(cv::Point p) { return steps_.at(p.x, p.y); }
    ushort stepAt(cv::Point p) const { return steps_.get(p.x, p.y); }
    cv::Vec3b& river(cv::Point p) { return river_.at<cv::Vec3b>(p); }

    void reach(cv::Point p, int level)
    {
        step(p) = static_cast<ushort>(level);
        touched_.push_back(p);
    }

    // Level by level from S, keeping the lowest few new pixels of each level.
    // On success E is the end pixel and L its level.
    bool search(cv::Point S, cv::Point& E, int& L)
    {
        reach(S, 1);
        current_.assign(1, S);
        L = 1;
        bool joined = false;
        for (;;) {
            bool found = false;
            int count = 0;
            fresh_.clear();
            for (const cv::Point& P : current_) {
                if (stepAt(P) != L)
                    continue;
                const cv::Vec3b& ground = land_.at<cv::Vec3b>(P);
                if (ground == colour::Sea || ground == colour::Lake) {
                    E = P;
                    found = true;
                    continue;
                }
                if (terrain_.at<cv::Vec3b>(P) == colour::Desert)
                    continue;
                for (const cv::Point& o : Offsets) {
                    const cv::Point Q = P + o;
                    if (!inside(Q) || stepAt(Q) != 0 || !borders_.onBorder(Q) || spring_.at(Q) == 0)
                        continue;
                    reach(Q, L + 1);
                    fresh_.push_back({Q, height_.at<uchar>(Q)});
                    ++count;
                    if (river::IsRiver(river(Q))) {
                        E = P;
                        found = true;
                        joined = true;
                    }
                }
            }
            const int next = L + 1;
            if (next == LevelLimit)
                return found;
            if (found)
                return next > 20 && (next > 100 || joined);
            if (count == 0)
                return false;
            keepLowest();
            L = next;
        }
    }

    // The next level's list: the keep_ lowest new pixels, the earliest first
    // among equal heights, then the first new pixel again for each pick left.
    void keepLowest()
    {
        const cv::Point first = fresh_.front().first;
        // Insertion sort: stable, and the lists are short.
        for (std::size_t i = 1; i < fresh_.size(); ++i) {
            const auto item = fresh_[i];
            std::size_t j = i;
            for (; j > 0 && fresh_[j - 1].second > item.second; --j)
                fresh_[j] = fresh_[j - 1];
            fresh_[j] = item;
        }
        current_.clear();
        for (int i = 0; i < keep_; ++i)
            current_.push_back(i < static_cast<int>(fresh_.size()) ? fresh_[i].first : first);
    }

    // Walks from E back toward the start, failing on a river beside the path
    // or a U-turn with a one-pixel gap.
    bool validate(cv::Point E, int L)
    {
        cv::Point C = E;
        int v = L;
        bool ok = true;
        int d1 = 0;
        int d2 = 0;
        for (;;) {
            bool moved = false;
            int dir = d1;
            for (int k = 0; k < 4; ++k) {
                const cv::Point Q = C + Offsets[k];
                if (!inside(Q))
                    continue;
                if (river::IsRiver(river(Q)) && v < L) {
                    ok = false;
                    v = 0;
                }
                if (!moved && stepAt(Q) == v) {
                    C = Q;
                    moved = true;
                    dir = k + 1;
                }
            }
            if ((dir == 1 && d2 == 2) || (dir == 2 && d2 == 1) || (dir == 3 && d2 == 4) || (dir == 4 && d2 == 3))
                return false;
            d2 = d1;
            d1 = dir;
            if (--v < 1)
                break;
        }
        return ok;
    }

    // Counts the rivers beside E and, unless there are two or more, draws the
    // river from E back to the start.
    bool draw(cv::Point E, int L, int remaining, int N)
    {
        const cv::Vec3b before = river(E);
        int junctions = 0;
        for (const cv::Point& o : Offsets) {
            const cv::Point Q = E + o;
            if (inside(Q) && river::IsRiver(river(Q))) {
                ++junctions;
                river(E) = river::Red;
            }
        }
        if (junctions >= 2) {
            river(E) = before;
            return false;
        }
        ws_.ui.setProgress(ProgressBar::River, 100 - ((remaining - 1) * 100) / N);
        cv::Point C = E;
        for (int v = L; v > 0; --v) {
            if (river(C) != river::Red)
                river(C) = RiverColourFor(v, junctions);
            for (const cv::Point& o : Offsets) {
                const cv::Point Q = C + o;
                if (inside(Q) && stepAt(Q) == v) {
                    C = Q;
                    break;
                }
            }
        }
        return true;
    }

    Workspace& ws_;
    const cv::Mat& land_;
    const cv::Mat& terrain_;
    const cv::Mat& height_;
    cv::Mat& river_;
    const cv::Rect bounds_;
    SpringHeights spring_;   // the height map with used high points stamped out
    ProvinceBorders borders_; // rivers run only on border pixels
    TiledMap<ushort> steps_;  // level at which the current attempt reached a pixel
    const int keep_;
    std::vector<cv::Point> touched_;
    std::vector<cv::Point> current_;
    std::vector<std::pair<cv::Point, uchar>> fresh_;
};

void showRiverMap(Workspace& ws)
{
    ws.ui.showMap(ws.RiverMap, Display::RiverMap, ws.RiverMapValid);
    ws.form.setEnabled("ProvRiverCross", ws.RiverMapValid);
    ws.form.setChecked("ProvRiverCross", ws.RiverMapValid);
}

bool inputsReady(Workspace& ws, bool keepRivers)
{
    return RequireLandTerrainHeightProvinces(ws) &&
           (!keepRivers || RequireLandSize(ws, ws.RiverMap, "River Map", "River Map"));
}

} // namespace

int GenerateRiverMap(Workspace& ws)
{
    ws.ui.setProgress(ProgressBar::River, 0);
    ws.ui.showProgress(ProgressBar::River);
    return RiverRun(ws).run();
}

void ButtonGenerateRiverMap_Pressed(Workspace& ws)
{
    const bool keep = ws.form.checked("AddToExistingRivers") && ws.RiverMapValid;
    if (!inputsReady(ws, keep)) {
        showRiverMap(ws);
        return;
    }
    if (!keep) {
        if (!ws.form.checked("AddToExistingRivers"))
            ws.RiverMapValid = false;
        cv::Mat fresh(ws.LandMap.size(), CV_8UC3);
        ForRowBands(fresh.rows, 64, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const cv::Vec3b* l = ws.LandMap.ptr<cv::Vec3b>(y);
                cv::Vec3b* r = fresh.ptr<cv::Vec3b>(y);
                for (int x = 0; x < fresh.cols; ++x)
                    r[x] = l[x] == colour::Land ? river::White : river::Grey;
            }
        });
        ws.RiverMap = fresh;
        ws.RiverMapValid = true;
    }

    const int failed = GenerateRiverMap(ws);
    if (failed >= 1)
        ws.ui.information("Generating Error",
                          std::to_string(failed) +
                              " river(s) could not be generated due to a timeout. This could be due to too many "
                              "rivers already on the map, or too little valid space to spawn sources");
    showRiverMap(ws);
}

} // namespace vm
