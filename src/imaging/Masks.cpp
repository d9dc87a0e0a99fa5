#include "imaging/Masks.h"

#include "core/Random.h"

namespace vm {

cv::Mat MaskFromColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ColourList, bool Invert)
{
    const uchar outside = Invert ? 255 : 0;
    const uchar inside = Invert ? 0 : 255;
    cv::Mat result(Src.rows, Src.cols, CV_8UC1, cv::Scalar(outside));
    if (ColourList.empty())
        return result;
    for (int y = 0; y < Src.rows; ++y) {
        const cv::Vec3b* in = Src.ptr<cv::Vec3b>(y);
        uchar* out = result.ptr<uchar>(y);
        for (int x = 0; x < Src.cols; ++x) {
            for (const cv::Vec3b& c : ColourList) {
                if (in[x] == c) {
                    out[x] = inside;
                    break;
                }
            }
        }
    }
    return result;
}

cv::Mat ContourFromMask(const cv::Mat& Mask, int maxDist)
{
    if (maxDist < 1)
        return cv::Mat();
    const int rows = Mask.rows;
    const int cols = Mask.cols;
    cv::Mat work(rows, cols, CV_16UC1, cv::Scalar(0));
    if (rows == 0 || cols == 0)
        return cv::Mat(rows, cols, CV_8UC1);

    auto inside = [&](int x, int y) { return Mask.ptr<uchar>(y)[x] == 255; };
    std::vector<cv::Point> frontier;
    std::vector<cv::Point> next;
    for (int y = 0; y < rows; ++y) {
        const uchar* m = Mask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            if (m[x] != 255)
                continue;
            if ((x > 0 && m[x - 1] == 0) || (x + 1 < cols && m[x + 1] == 0) ||
                (y > 0 && Mask.ptr<uchar>(y - 1)[x] == 0) || (y + 1 < rows && Mask.ptr<uchar>(y + 1)[x] == 0))
                frontier.emplace_back(x, y);
        }
    }

    // Neighbour order: left, upper left, lower left, right, upper right,
    // lower right, above, below.
    static const int dx[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
    static const int dy[8] = {0, -1, 1, 0, -1, 1, -1, 1};
    int d = 0;
    while (!frontier.empty()) {
        if (d < maxDist)
            ++d;
        const ushort label = static_cast<ushort>(d > 65535 ? 65535 : d);
        next.clear();
        for (const cv::Point& p : frontier) {
            ushort& w = work.ptr<ushort>(p.y)[p.x];
            if (w != 0)
                continue;
            w = label;
            for (int k = 0; k < 8; ++k) {
                const int nx = p.x + dx[k];
                const int ny = p.y + dy[k];
                if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                    continue;
                if (inside(nx, ny) && work.ptr<ushort>(ny)[nx] == 0)
                    next.emplace_back(nx, ny);
            }
        }
        frontier.swap(next);
    }

    cv::Mat result;
    work.convertTo(result, CV_8UC1);
    return result;
}

int FloodFill(cv::Mat& Src, cv::Point Start, cv::Vec3b ColourOld, cv::Vec3b ColourNew, const cv::Mat& Mask)
{
    if (ColourOld == ColourNew || Src.empty())
        return 0;
    if (Start.x < 0 || Start.y < 0 || Start.x >= Src.cols || Start.y >= Src.rows)
        return 0;
    const bool useMask = Mask.rows > 0 || Mask.cols > 0;
    const int rows = Src.rows;
    const int cols = Src.cols;
    auto matches = [&](int x, int y) {
        return Src.ptr<cv::Vec3b>(y)[x] == ColourOld && (!useMask || Mask.ptr<uchar>(y)[x] == 255);
    };

    // Only pixels that match when appended are queued; the others would be
    // dropped on their visit anyway, so the fill is the same.
    std::vector<cv::Point> frontier{Start};
    std::vector<cv::Point> next;
    int count = 0;
    while (!frontier.empty()) {
        next.clear();
        for (const cv::Point& p : frontier) {
            if (!matches(p.x, p.y))
                continue;
            Src.ptr<cv::Vec3b>(p.y)[p.x] = ColourNew;
            ++count;
            if (p.x > 0 && matches(p.x - 1, p.y))
                next.emplace_back(p.x - 1, p.y);
            if (p.x + 1 < cols && matches(p.x + 1, p.y))
                next.emplace_back(p.x + 1, p.y);
            if (p.y > 0 && matches(p.x, p.y - 1))
                next.emplace_back(p.x, p.y - 1);
            if (p.y + 1 < rows && matches(p.x, p.y + 1))
                next.emplace_back(p.x, p.y + 1);
        }
        frontier.swap(next);
    }
    return count;
}

int FixXCrossings(cv::Mat& Src, RandomSource& random)
{
    if (Src.rows < 2)
        return 0;
    int count = 0;
    for (int y = 1; y < Src.rows; ++y) {
        cv::Vec3b* up = Src.ptr<cv::Vec3b>(y - 1);
        cv::Vec3b* down = Src.ptr<cv::Vec3b>(y);
        for (int x = 1; x < Src.cols; ++x) {
            cv::Vec3b& A = up[x - 1];
            cv::Vec3b& B = up[x];
            cv::Vec3b& C = down[x - 1];
            cv::Vec3b& D = down[x];
            if (A == B || C == D || A == C || B == D)
                continue;
            ++count;
            switch (random.next() % 8) {
            case 0: A = B; break;
            case 1: A = C; break;
            case 2: C = A; break;
            case 3: C = D; break;
            case 4: B = A; break;
            case 5: B = D; break;
            case 6: D = B; break;
            default: D = C; break;
            }
        }
    }
    return count;
}

} // namespace vm
