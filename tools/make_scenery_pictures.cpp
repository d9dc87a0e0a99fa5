// Draws two pictures of an exported mod for the README: its tree map in the
// game's tree colours over grey land and blue sea, and its railway network
// over the land map (thicker and warmer for higher levels), both at a quarter
// of the map's size.
//
//   make_scenery_pictures MODDIR TREES.png RAILWAYS.png
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_scenery_pictures MODDIR TREES.png RAILWAYS.png\n");
        return 1;
    }
    const std::string mod = argv[1];
    const cv::Mat provinces = cv::imread(mod + "/map/provinces.bmp", cv::IMREAD_COLOR);
    const cv::Mat height = cv::imread(mod + "/map/heightmap.bmp", cv::IMREAD_GRAYSCALE);
    const cv::Mat trees = cv::imread(mod + "/map/trees.bmp", cv::IMREAD_COLOR);
    if (provinces.empty() || height.empty() || trees.empty()) {
        std::fprintf(stderr, "cannot read the mod's bitmaps in %s\n", argv[1]);
        return 1;
    }
    const cv::Size quarter(provinces.cols / 4, provinces.rows / 4);
    cv::Mat base(provinces.size(), CV_8UC3);
    for (int y = 0; y < base.rows; ++y)
        for (int x = 0; x < base.cols; ++x)
            base.at<cv::Vec3b>(y, x) = height.at<uchar>(y, x) < 95 ? cv::Vec3b(120, 80, 40) : cv::Vec3b(190, 200, 200);
    cv::Mat small;
    cv::resize(base, small, quarter, 0, 0, cv::INTER_AREA);

    // Trees: every tree pixel painted in its colour over the land.
    cv::Mat treesBig;
    cv::resize(trees, treesBig, quarter, 0, 0, cv::INTER_NEAREST);
    cv::Mat treePicture = small.clone();
    for (int y = 0; y < quarter.height; ++y)
        for (int x = 0; x < quarter.width; ++x)
            if (treesBig.at<cv::Vec3b>(y, x) != cv::Vec3b(0, 0, 0))
                treePicture.at<cv::Vec3b>(y, x) = treesBig.at<cv::Vec3b>(y, x);
    cv::imwrite(argv[2], treePicture);

    // Railways between province centres.
    std::map<int, int> idOfColour;
    {
        std::ifstream in(mod + "/map/definition.csv");
        std::string line;
        while (std::getline(in, line)) {
            int id, r, g, b;
            if (std::sscanf(line.c_str(), "%d;%d;%d;%d", &id, &r, &g, &b) == 4)
                idOfColour[(r << 16) | (g << 8) | b] = id;
        }
    }
    std::map<int, cv::Point2d> sum;
    std::map<int, int> count;
    for (int y = 0; y < provinces.rows; y += 2)
        for (int x = 0; x < provinces.cols; x += 2) {
            const cv::Vec3b c = provinces.at<cv::Vec3b>(y, x);
            const auto it = idOfColour.find((c[2] << 16) | (c[1] << 8) | c[0]);
            if (it == idOfColour.end())
                continue;
            sum[it->second] += cv::Point2d(x, y);
            ++count[it->second];
        }
    cv::Mat railPicture = small.clone();
    std::ifstream in(mod + "/map/railways.txt");
    std::string line;
    const cv::Scalar colours[4] = {{0, 0, 0}, {90, 90, 90}, {40, 120, 220}, {30, 30, 200}};
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int level = 0, n = 0;
        row >> level >> n;
        std::vector<cv::Point> points;
        for (int i = 0, id; i < n && row >> id; ++i)
            if (count[id] > 0)
                points.push_back(cv::Point(static_cast<int>(sum[id].x / count[id] / 4),
                                           static_cast<int>(sum[id].y / count[id] / 4)));
        level = std::max(1, std::min(3, level));
        for (std::size_t i = 1; i < points.size(); ++i)
            if (std::abs(points[i].x - points[i - 1].x) * 2 < quarter.width) // not across the seam
                cv::line(railPicture, points[i - 1], points[i], colours[level], level, cv::LINE_AA);
    }
    cv::imwrite(argv[3], railPicture);
    return 0;
}
