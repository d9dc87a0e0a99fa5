#include "provinces/NearestPosition.h"

#include <algorithm>

namespace vm {

NearestPosition::NearestPosition(const ProvList& list, int cols, int rows) : list_(list)
{
    gridCols_ = (cols + kCell - 1) / kCell;
    gridRows_ = (rows + kCell - 1) / kCell;
    cells_.assign(static_cast<std::size_t>(gridCols_) * gridRows_ + 1, 0);
    std::vector<int> count(cells_.size(), 0);
    for (const Prov& p : list)
        ++count[cellOf(p.Position)];
    for (std::size_t i = 1; i < cells_.size(); ++i)
        cells_[i] = cells_[i - 1] + count[i - 1];
    members_.resize(list.size());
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
    const int cx = std::min(std::max(x / kCell, 0), gridCols_ - 1);
    const int cy = std::min(std::max(y / kCell, 0), gridRows_ - 1);
    long long best = -1;
    candidates_.clear();
    for (int i : outside_)
        consider(i, x, y, best);
    const int maxRing = std::max(gridCols_, gridRows_);
    for (int k = 0; k <= maxRing; ++k) {
        if (best >= 0 && k >= 1) {
            const long long gap = static_cast<long long>(k - 1) * kCell + 1;
            if (gap * gap > best + margin(best))
                break;
        }
        for (int gy = cy - k; gy <= cy + k; ++gy) {
            if (gy < 0 || gy >= gridRows_)
                continue;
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
        const bool earlierTie = found && dist == bestFloat && static_cast<std::size_t>(index) < chosen;
        if (dist < bestFloat || earlierTie) {
            bestFloat = dist;
            chosen = static_cast<std::size_t>(index);
            found = true;
        }
    }
    return found ? chosen : 0;
}

} // namespace vm
