/*
 * Finds which province record lies nearest to a pixel without measuring every record, and uses
 * that to mark provinces Urban. The constructor sorts the positions into square cells, and the
 * searches then walk outwards in rings of cells until a ring is too far away to matter.
 * MarkUrbanNearest works from blocks to sub-blocks to pixels and shortens the list of possible
 * winners at each step. An index refers to the caller's list instead of copying it, so the list
 * must outlive it and keep its order and positions. nearest() writes to a shared scratch vector,
 * so two threads must not call it on one index.
 */
#include "provinces/NearestPosition.h"

#include "imaging/Palettes.h"

#include <algorithm>
#include <cstdlib>

namespace vm {

NearestPosition::NearestPosition(const ProvList& list, int cols, int rows) : list_(list)
{
    // Rounded up, so a partly filled last cell counts: 130 columns give (130 + 63) / 64 = 3 cells.
    gridCols_ = (cols + kCell - 1) / kCell;
    gridRows_ = (rows + kCell - 1) / kCell;
    // The extra last entry is the end of the last cell. It is also where cellOf sends positions
    // outside the grid, whose count the running sum below never reads.
    cells_.assign(static_cast<std::size_t>(gridCols_) * gridRows_ + 1, 0);
    std::vector<int> count(cells_.size(), 0);
    for (const Prov& p : list)
        ++count[cellOf(p.Position)];
    // Turns counts into starts: counts 2, 0, 3 become starts 0, 2, 2 and the end 5.
    for (std::size_t i = 1; i < cells_.size(); ++i)
        cells_[i] = cells_[i - 1] + count[i - 1];
    members_.resize(list.size());
    // A moving write place for each cell. Walking the list in order leaves the indices ascending
    // within a cell.
    std::vector<int> fill(cells_.begin(), cells_.end() - 1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const cv::Point& p = list[i].Position;
        if (inGrid(p))
            members_[fill[cellOf(p)]++] = static_cast<int>(i);
        else
            outside_.push_back(static_cast<int>(i));
    }
}

std::size_t NearestPosition::nearest(int x, int y) const
{
    // A pixel outside the grid starts from the closest border cell.
    const int cx = std::min(std::max(x / kCell, 0), gridCols_ - 1);
    const int cy = std::min(std::max(y / kCell, 0), gridRows_ - 1);
    long long best = -1;
    candidates_.clear();
    // These records are in no cell, so the rings would never meet them.
    for (int i : outside_)
        consider(i, x, y, best);
    const int maxRing = std::max(gridCols_, gridRows_);
    for (int k = 0; k <= maxRing; ++k) {
        if (best >= 0 && k >= 1) {
            // The least distance from the pixel to ring k. For k = 2 it is 65, so with a best of
            // 4000 the search ends there, as 65 * 65 = 4225 exceeds 4000 + 16.
            const long long gap = static_cast<long long>(k - 1) * kCell + 1;
            if (gap * gap > best + margin(best))
                break;
        }
        for (int gy = cy - k; gy <= cy + k; ++gy) {
            if (gy < 0 || gy >= gridRows_)
                continue;
            // The top and bottom rows of a ring are read in full, the rows between only at their
            // two ends, so no cell is visited twice.
            const bool edgeRow = gy == cy - k || gy == cy + k;
            for (int gx = cx - k; gx <= cx + k; gx += (edgeRow ? 1 : 2 * k)) {
                if (gx >= 0 && gx < gridCols_) {
                    const std::size_t cell = static_cast<std::size_t>(gy) * gridCols_ + gx;
                    for (int m = cells_[cell]; m < cells_[cell + 1]; ++m)
                        consider(members_[m], x, y, best);
                }
                if (k == 0)
                    break;
            }
        }
    }
    // Among the records within reach of the best exact distance, the one a
    // linear search in single precision keeps.
    float bestFloat = 100000000.0f;
    std::size_t chosen = 0;
    bool found = false;
    const long long reach = best + margin(best);
    for (const auto& [index, exact] : candidates_) {
        if (exact > reach)
            continue;
        const float dx = static_cast<float>(x - list_[index].Position.x);
        const float dy = static_cast<float>(y - list_[index].Position.y);
        const float dist = dx * dx + dy * dy;
        // Candidates come in ring order, not list order, so a tie has to be settled by index.
        const bool earlierTie = found && dist == bestFloat && static_cast<std::size_t>(index) < chosen;
        if (dist < bestFloat || earlierTie) {
            bestFloat = dist;
            chosen = static_cast<std::size_t>(index);
            found = true;
        }
    }
    // Index 0 is also the answer when no distance is below 100000000, that is from 10000 pixels
    // on, and for an empty list.
    return found ? chosen : 0;
}

namespace {

// Squared distance from p to the nearest and to the farthest pixel of the
// rectangle [x0, x1] x [y0, y1].
long long nearestSquared(const cv::Point& p, int x0, int y0, int x1, int y1)
{
    // Zero when p lies within the span. For the span 10..17, x = 5 gives 5 and x = 20 gives 3.
    const long long dx = p.x < x0 ? x0 - p.x : (p.x > x1 ? p.x - x1 : 0);
    const long long dy = p.y < y0 ? y0 - p.y : (p.y > y1 ? p.y - y1 : 0);
    return dx * dx + dy * dy;
}

long long farthestSquared(const cv::Point& p, int x0, int y0, int x1, int y1)
{
    // The farthest pixel is a corner, so each axis takes its farther edge: x = 12 in the span
    // 10..17 gives 5.
    const long long dx = std::max(std::abs(static_cast<long long>(p.x) - x0), std::abs(static_cast<long long>(p.x) - x1));
    const long long dy = std::max(std::abs(static_cast<long long>(p.y) - y0), std::abs(static_cast<long long>(p.y) - y1));
    return dx * dx + dy * dy;
}

long long marginOf(long long d)
{
    // Must stay equal to NearestPosition::margin. A distance of 40000000 gives 16 + 152 = 168.
    return 16 + (d >> 18);
}

// Keeps the records of `from` that may be nearest to some pixel of the
// rectangle: every pixel has a record no farther than the smallest farthest
// distance U, so one whose nearest distance exceeds U (and the rounding
// margin) can never win.
void narrow(const ProvList& list, const std::vector<int>& from, int x0, int y0, int x1, int y1,
            std::vector<int>& out)
{
    long long bound = -1;
    for (int i : from) {
        const long long far = farthestSquared(list[i].Position, x0, y0, x1, y1);
        if (bound < 0 || far < bound)
            bound = far;
    }
    // out must not be the same vector as from, which is read again below. The order of from is
    // kept.
    out.clear();
    const long long reach = bound + marginOf(bound);
    for (int i : from)
        if (nearestSquared(list[i].Position, x0, y0, x1, y1) <= reach)
            out.push_back(i);
}

} // namespace

void NearestPosition::blockCandidates(int x0, int y0, int x1, int y1, std::vector<int>& out) const
{
    // Rings of cells around the block's cells, until a ring is too far to
    // hold a record that could beat the smallest farthest distance so far.
    const int cx0 = std::min(std::max(x0 / kCell, 0), gridCols_ - 1);
    const int cy0 = std::min(std::max(y0 / kCell, 0), gridRows_ - 1);
    const int cx1 = std::min(std::max(x1 / kCell, 0), gridCols_ - 1);
    const int cy1 = std::min(std::max(y1 / kCell, 0), gridRows_ - 1);
    std::vector<int> found;
    long long bound = -1;
    auto take = [&](int index) {
        found.push_back(index);
        const long long far = farthestSquared(list_[index].Position, x0, y0, x1, y1);
        if (bound < 0 || far < bound)
            bound = far;
    };
    for (int i : outside_)
        take(i);
    const int maxRing = std::max(gridCols_, gridRows_);
    for (int k = 0; k <= maxRing; ++k) {
        if (bound >= 0 && k >= 1) {
            // Measured from the edge of the block's cells, so it holds for every pixel of the
            // block.
            const long long gap = static_cast<long long>(k - 1) * kCell + 1;
            if (gap * gap > bound + margin(bound))
                break;
        }
        for (int gy = cy0 - k; gy <= cy1 + k; ++gy) {
            if (gy < 0 || gy >= gridRows_)
                continue;
            const bool edgeRow = gy == cy0 - k || gy == cy1 + k;
            for (int gx = cx0 - k; gx <= cx1 + k; ++gx) {
                if (!edgeRow && k > 0 && gx != cx0 - k && gx != cx1 + k)
                    gx = cx1 + k; // inner cells were taken by earlier rings
                if (gx < 0 || gx >= gridCols_)
                    continue;
                const std::size_t cell = static_cast<std::size_t>(gy) * gridCols_ + gx;
                for (int m = cells_[cell]; m < cells_[cell + 1]; ++m)
                    take(members_[m]);
            }
        }
    }
    // The rings find records out of list order. narrow keeps this sorted order, and it also drops
    // records taken before the bound had shrunk.
    std::sort(found.begin(), found.end());
    narrow(list_, found, x0, y0, x1, y1, out);
}

void MarkUrbanNearest(ProvList& list, const cv::Mat& terrain)
{
    // Without a record, the write to list[chosen] below would have no element to go to.
    if (list.empty())
        return;
    const NearestPosition index(list, terrain.cols, terrain.rows);
    constexpr int kBlock = 64; // the index's cells
    constexpr int kSub = 8;
    std::vector<int> candidates, near;
    auto hasUrban = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            const cv::Vec3b* row = terrain.ptr<cv::Vec3b>(y);
            for (int x = x0; x <= x1; ++x)
                if (row[x] == colour::Urban)
                    return true;
        }
        return false;
    };
    // Marks are only added here, so once all possible winners are marked, the pixels of the area
    // can change nothing more.
    auto allMarked = [&](const std::vector<int>& records) {
        for (int i : records)
            if (list[i].TerrainColour != colour::Urban)
                return false;
        return true;
    };
    for (int by = 0; by < terrain.rows; by += kBlock) {
        for (int bx = 0; bx < terrain.cols; bx += kBlock) {
            const int bx1 = std::min(bx + kBlock, terrain.cols) - 1;
            const int by1 = std::min(by + kBlock, terrain.rows) - 1;
            if (!hasUrban(bx, by, bx1, by1))
                continue;
            index.blockCandidates(bx, by, bx1, by1, candidates);
            if (allMarked(candidates))
                continue;
            for (int sy = by; sy <= by1; sy += kSub) {
                for (int sx = bx; sx <= bx1; sx += kSub) {
                    const int sx1 = std::min(sx + kSub - 1, bx1);
                    const int sy1 = std::min(sy + kSub - 1, by1);
                    if (!hasUrban(sx, sy, sx1, sy1))
                        continue;
                    // The sub-block lies inside the block, so its winners are among the block's
                    // candidates.
                    narrow(list, candidates, sx, sy, sx1, sy1, near);
                    if (allMarked(near))
                        continue;
                    for (int y = sy; y <= sy1; ++y) {
                        const cv::Vec3b* row = terrain.ptr<cv::Vec3b>(y);
                        for (int x = sx; x <= sx1; ++x) {
                            if (row[x] != colour::Urban)
                                continue;
                            // The linear search over the only records that can win.
                            float best = 100000000.0f;
                            std::size_t chosen = 0;
                            // near is ascending, so the strict comparison alone leaves a tie with
                            // the earlier record.
                            for (int i : near) {
                                const float dx = static_cast<float>(x - list[i].Position.x);
                                const float dy = static_cast<float>(y - list[i].Position.y);
                                const float dist = dx * dx + dy * dy;
                                if (dist < best) {
                                    best = dist;
                                    chosen = static_cast<std::size_t>(i);
                                }
                            }
                            // Writing to the list is allowed while the index lives, because the
                            // index reads positions only.
                            list[chosen].TerrainColour = colour::Urban;
                        }
                    }
                }
            }
        }
    }
}

} // namespace vm
