// Draws the launcher picture of the mod template,
// "Blank Template/blank_map_template_5632x2048.jpg": a small stylised map,
// sea with a few continents under a faint grid of meridians.
// Deterministic, so the file can be made again byte for byte.
//
//   make_mod_picture OUTFILE
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mod_picture OUTFILE\n");
        return 1;
    }
    const int w = 352;
    const int h = 128;
    cv::Mat picture(h, w, CV_8UC3, cv::Scalar(120, 72, 28)); // deep sea blue
    // Continents as unions of discs, coast in a lighter tone first.
    struct Blob {
        int x, y, r;
    };
    const std::vector<Blob> land = {{60, 40, 22},  {80, 60, 20},  {95, 85, 16},  {150, 35, 18}, {175, 50, 24},
                                    {205, 45, 20}, {190, 80, 14}, {270, 70, 26}, {295, 90, 18}, {255, 40, 12},
                                    {320, 30, 10}, {120, 105, 9}};
    for (const Blob& b : land)
        cv::circle(picture, {b.x, b.y}, b.r + 3, cv::Scalar(170, 140, 90), cv::FILLED, cv::LINE_AA);
    for (const Blob& b : land)
        cv::circle(picture, {b.x, b.y}, b.r, cv::Scalar(70, 140, 95), cv::FILLED, cv::LINE_AA);
    for (int x = 0; x < w; x += 32)
        cv::line(picture, {x, 0}, {x, h - 1}, cv::Scalar(150, 110, 70), 1, cv::LINE_4);
    for (int y = 0; y < h; y += 32)
        cv::line(picture, {0, y}, {w - 1, y}, cv::Scalar(150, 110, 70), 1, cv::LINE_4);
    return cv::imwrite(argv[1], picture, {cv::IMWRITE_JPEG_QUALITY, 90}) ? 0 : 1;
}
