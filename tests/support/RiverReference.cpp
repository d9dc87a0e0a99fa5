/*
 * Adds rivers to RiverMap one attempt at a time until the wanted number is drawn or too many
 * attempts in a row fail. An attempt takes the highest pixel left in the spring map, moves to the
 * nearest province border and spreads along border pixels level by level, numbering them in a step
 * map until it meets water or a river. One walk back down the numbers checks the course, a second
 * paints it. All attempts share the spring map, whose zeroed discs keep later peaks and spreading
 * off used ground. The result depends on scan order and on the order of the random draws.
 */
#include "support/RiverReference.h"

#include "imaging/Palettes.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <vector>

namespace vm::test {

namespace {

struct Pixel {
    cv::Point p;
    int height;
};

// White and the 122 grey are background; every other colour counts as river, the green sources and
// red junctions included.
bool isRiver(const cv::Mat& riverMap, cv::Point p)
{
    const cv::Vec3b c = riverMap.at<cv::Vec3b>(p);
    return c != cv::Vec3b(255, 255, 255) && c != cv::Vec3b(122, 122, 122);
}

bool inside(const cv::Mat& m, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < m.cols && p.y < m.rows;
}

// Left, right, up, down of p.
std::vector<cv::Point> neighbours(cv::Point p)
{
    return {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
}

// 0 marks a pixel with a side neighbour of another province colour, 255 the rest. Both sides of a
// boundary are marked, so border lines are at least two pixels wide. The edge of the map alone
// makes no border.
cv::Mat borderMask(const cv::Mat& provinces)
{
    cv::Mat mask(provinces.size(), CV_8UC1, cv::Scalar(255));
    for (int y = 0; y < provinces.rows; ++y)
        for (int x = 0; x < provinces.cols; ++x)
            for (const cv::Point& q : neighbours({x, y}))
                if (inside(provinces, q) && provinces.at<cv::Vec3b>(q) != provinces.at<cv::Vec3b>(y, x))
                    mask.at<uchar>(y, x) = 0;
    return mask;
}

void stamp(cv::Mat& spring, cv::Point centre, int radius)
{
    cv::circle(spring, centre, radius, cv::Scalar(0), cv::FILLED, cv::LINE_8);
}

} // namespace

int ReferenceGenerateRiverMap(Workspace& ws)
{
    ws.ui.setProgress(ProgressBar::River, 0);
    ws.ui.showProgress(ProgressBar::River);

    const cv::Mat& land = ws.LandMap;
    const cv::Mat& height = ws.HeightMap;
    cv::Mat& riverMap = ws.RiverMap;
    const cv::Vec3b green(0, 255, 0);
    const cv::Vec3b red(0, 0, 255);

    cv::Mat spring = height.clone();
    const cv::Mat border = borderMask(ws.ProvinceMap);

    // Sources already on the map get their discs first, one draw each in row order; a draw of 47
    // gives radius 22.
    if (ws.RiverMapValid)
        for (int y = 0; y < riverMap.rows; ++y)
            for (int x = 0; x < riverMap.cols; ++x)
                if (riverMap.at<cv::Vec3b>(y, x) == green)
                    stamp(spring, {x, y}, ws.Draw() % 30 + 5);

    const int N = ws.form.value("NumberOfRivers");
    // The number of new pixels each level keeps: slider 1 keeps 20, slider 20 only the lowest one.
    const int K = 21 - ws.form.value("SliderRiverWander");
    int remaining = N;
    int tries = 1;
    int shortfall = 0;

    while (true) {
        // Highest pixel, first in row order.
        cv::Point H(0, 0);
        int top = -1;
        for (int y = 0; y < spring.rows; ++y)
            for (int x = 0; x < spring.cols; ++x)
                if (spring.at<uchar>(y, x) > top) {
                    top = spring.at<uchar>(y, x);
                    H = {x, y};
                }
        // With no rivers wanted the function leaves here, before anything divides by N.
        if (remaining == 0) {
            ws.ui.hideProgress(ProgressBar::River);
            return shortfall;
        }

        // Nearest border pixel in city-block distance, first in row order.
        cv::Point S(0, 0);
        long best = -1;
        for (int y = 0; y < border.rows; ++y)
            for (int x = 0; x < border.cols; ++x)
                if (border.at<uchar>(y, x) == 0) {
                    const long d = std::abs(x - H.x) + std::abs(y - H.y);
                    if (best < 0 || d < best) {
                        best = d;
                        S = {x, y};
                    }
                }

        // Search.
        cv::Mat step(land.size(), CV_16UC1, cv::Scalar(0));
        step.at<ushort>(S) = 1;
        std::vector<cv::Point> current{S};
        int L = 1;
        bool joined = false;
        bool success = false;
        bool haveE = false;
        cv::Point E;
        while (true) {
            haveE = false;
            int count = 0;
            std::vector<Pixel> fresh;
            for (const cv::Point& P : current) {
                if (step.at<ushort>(P) != L)
                    continue;
                const cv::Vec3b l = land.at<cv::Vec3b>(P);
                // Water ends the search at this pixel. A later hit in the same level replaces E,
                // so the order of current matters.
                if (l == colour::Sea || l == colour::Lake) {
                    E = P;
                    haveE = true;
                } else if (ws.TerrainInput.at<cv::Vec3b>(P) == colour::Desert) {
                } else {
                    // A desert pixel can be reached and numbered, but the search does not spread
                    // from it.
                    for (const cv::Point& Q : neighbours(P)) {
                        if (!inside(land, Q))
                            continue;
                        if (step.at<ushort>(Q) == 0 && border.at<uchar>(Q) == 0 && spring.at<uchar>(Q) != 0) {
                            step.at<ushort>(Q) = static_cast<ushort>(L + 1);
                            fresh.push_back({Q, height.at<uchar>(Q)});
                            count = count + 1;
                            // The course ends at P, the pixel before the river, so it stops beside
                            // the old river and not on it.
                            if (isRiver(riverMap, Q)) {
                                E = P;
                                haveE = true;
                                joined = true;
                            }
                        }
                    }
                }
            }

            // K picks, lowest first, earliest among equals; then the first new pixel again.
            std::vector<cv::Point> next;
            std::vector<bool> picked(fresh.size(), false);
            for (int pick = 0; pick < K; ++pick) {
                int chosen = -1;
                for (std::size_t i = 0; i < fresh.size(); ++i)
                    if (!picked[i] && (chosen < 0 || fresh[i].height < fresh[chosen].height))
                        chosen = static_cast<int>(i);
                if (chosen >= 0) {
                    picked[chosen] = true;
                    next.push_back(fresh[chosen].p);
                } else if (!fresh.empty()) {
                    next.push_back(fresh[0].p);
                }
            }

            const int nextLevel = L + 1;
            // At this cap any end found counts, without the length test below.
            if (nextLevel == 30000) {
                success = haveE;
                break;
            }
            if (haveE) {
                // The course holds L pixels: it needs 20 to join a river and 100 to end in water.
                // L = 19 gives nextLevel 20 and fails.
                success = nextLevel > 20 && (nextLevel > 100 || joined);
                break;
            }
            if (count == 0) {
                success = false;
                break;
            }
            L = nextLevel;
            current = next;
        }

        // Validation walk.
        if (success) {
            // v starts at E's own number, which no neighbour shares, so the first round stays put.
            // Each later round steps to the pixel numbered v, down to S at 1.
            cv::Point C = E;
            int v = L;
            bool ok = true;
            int d1 = 0, d2 = 0;
            while (true) {
                bool moved = false;
                int dir = d1;
                const cv::Point offsets[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (int k = 0; k < 4; ++k) {
                    // C may move during these four tests; the offsets left are then taken from the
                    // new pixel, so their order affects the outcome.
                    const cv::Point Q = C + offsets[k];
                    if (!inside(land, Q))
                        continue;
                    if (isRiver(riverMap, Q) && v < L) {
                        ok = false;
                        v = 0;
                    }
                    if (!moved && step.at<ushort>(Q) == v) {
                        C = Q;
                        moved = true;
                        dir = k + 1;
                    }
                }
                // d2 is the direction two moves back. Right, up, left (2, 3, 1) is a tight U-turn
                // and is rejected at the third move.
                if ((dir == 1 && d2 == 2) || (dir == 2 && d2 == 1) || (dir == 3 && d2 == 4) ||
                    (dir == 4 && d2 == 3)) {
                    ok = false;
                    break;
                }
                d2 = d1;
                d1 = dir;
                v = v - 1;
                if (v < 1)
                    break;
            }
            success = ok;
        }

        // Junction count and drawing.
        if (success) {
            // Kept for undoing: E turns red at its first river neighbour, but with two or more the
            // old colour returns and the attempt fails.
            const cv::Vec3b before = riverMap.at<cv::Vec3b>(E);
            int n = 0;
            for (const cv::Point& Q : neighbours(E))
                if (inside(land, Q) && isRiver(riverMap, Q)) {
                    n = n + 1;
                    riverMap.at<cv::Vec3b>(E) = red;
                }
            if (n >= 2) {
                riverMap.at<cv::Vec3b>(E) = before;
                success = false;
            } else {
                ws.ui.setProgress(ProgressBar::River, 100 - ((remaining - 1) * 100) / N);
                cv::Point C = E;
                int v = L;
                // The first round finds no neighbour numbered L, so E is coloured twice and a
                // later pixel numbered s gets the colour for v = s - 1. The last one painted is
                // number 2, green if no river was joined; S stays unpainted.
                for (int i = 0; i < L; ++i) {
                    if (riverMap.at<cv::Vec3b>(C) != red) {
                        cv::Vec3b c;
                        if (v <= 1 && n == 0)
                            c = green;
                        else if (v <= 99)
                            c = cv::Vec3b(255, 225, 0);
                        else if (v <= 199)
                            c = cv::Vec3b(255, 200, 0);
                        else if (v <= 299)
                            c = cv::Vec3b(200, 0, 0);
                        else
                            c = cv::Vec3b(100, 0, 0);
                        riverMap.at<cv::Vec3b>(C) = c;
                    }
                    for (const cv::Point& Q : neighbours(C))
                        if (inside(land, Q) && step.at<ushort>(Q) == v) {
                            C = Q;
                            break;
                        }
                    v = v - 1;
                }
            }
        }

        // Done after failures too, or the next scan would pick the same peak again.
        stamp(spring, H, ws.Draw() % 30 + 5);

        if (success) {
            remaining = remaining - 1;
            // A success this late still counts but is the last: the first run of attempts ends at
            // the 51st whether it succeeds or fails.
            if (tries > 50) {
                shortfall = remaining;
                remaining = 0;
            } else {
                tries = 0;
            }
        } else {
            tries = tries + 1;
            if (tries > 51) {
                shortfall = remaining;
                remaining = 0;
            }
        }
    }
}

} // namespace vm::test
