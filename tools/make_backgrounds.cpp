// Draws the four blank pictures the displays show while their map is not
// valid: Reference/BG0.png to BG3.png, 1408 x 512 (the displays' 2.75 : 1).
// Each tells the user what the tab wants.
//
//   make_backgrounds <Reference folder>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The icon centre and text rows in draw are fixed pixel positions chosen within this size, so
// change them together.
const int kWidth = 1408;
const int kHeight = 512;
// Colours are in OpenCV's blue, green, red order, which makes kAccent (170, 120, 40) a blue.
const cv::Scalar kPaper(238, 236, 233);
const cv::Scalar kInk(92, 80, 66);
const cv::Scalar kSoftInk(140, 130, 120);
const cv::Scalar kAccent(170, 120, 40);

// Each value needs its own case in drawIcon, which has no default: an unhandled one would draw
// nothing.
enum class Icon { Drop, Generate, Boundary, Export };

// main fills this by position, so the field order matters. The pointers refer to string literals
// and own nothing.
struct Background {
    const char* file;
    Icon icon;
    bool dashedFrame; // a drop zone
    const char* title;
    std::vector<const char*> lines;
};

// Goes round the four sides from the top left corner. Every side starts its own dash, so each
// corner has ink.
void dashedRect(cv::Mat& img, cv::Rect r, const cv::Scalar& colour)
{
    const int dash = 18;
    const int gap = 12;
    auto dashedLine = [&](cv::Point a, cv::Point b) {
        const double length = cv::norm(b - a);
        // Unit vector along the side, so t below counts pixels; the two ends must differ.
        const cv::Point2d step = (cv::Point2d(b - a)) / length;
        for (double t = 0; t < length; t += dash + gap) {
            // Dashes start every 30 pixels and the last is cut at the corner: on a side of 1352 it
            // runs from 1350 to 1352.
            const double end = std::min(length, t + dash);
            cv::line(img, cv::Point2d(a) + step * t, cv::Point2d(a) + step * end, colour, 3, cv::LINE_AA);
        }
    };
    dashedLine(r.tl(), {r.x + r.width, r.y});
    dashedLine({r.x + r.width, r.y}, r.br());
    dashedLine(r.br(), {r.x, r.y + r.height});
    dashedLine({r.x, r.y + r.height}, r.tl());
}

// The length runs from top to the tip of the head, so callers can place the tip exactly.
void arrowDown(cv::Mat& img, cv::Point top, int length, const cv::Scalar& colour)
{
    const cv::Point tip(top.x, top.y + length);
    // The shaft stops 20 pixels above the tip while the head begins 28 above it. The overlap hides
    // the join and keeps the blunt end inside the head.
    cv::line(img, top, tip - cv::Point(0, 20), colour, 10, cv::LINE_AA);
    const std::vector<cv::Point> head{{tip.x - 26, tip.y - 28}, {tip.x + 26, tip.y - 28}, tip};
    cv::fillConvexPoly(img, head, colour, cv::LINE_AA);
}

// Icons are laid out around c. The highest reaches 100 pixels above it, so with c at row 160 it
// starts at 60, clear of the frame at 28.
void drawIcon(cv::Mat& img, Icon icon, cv::Point c)
{
    switch (icon) {
    case Icon::Drop: {
        // A picture falling into a tray.
        cv::rectangle(img, cv::Rect(c.x - 34, c.y - 78, 68, 50), kAccent, 4, cv::LINE_AA);
        cv::line(img, {c.x - 28, c.y - 36}, {c.x - 8, c.y - 56}, kAccent, 3, cv::LINE_AA);
        cv::line(img, {c.x - 8, c.y - 56}, {c.x + 6, c.y - 44}, kAccent, 3, cv::LINE_AA);
        cv::line(img, {c.x + 6, c.y - 44}, {c.x + 28, c.y - 66}, kAccent, 3, cv::LINE_AA);
        // The tip ends at c.y + 42, just above the tray's floor at c.y + 58.
        arrowDown(img, {c.x, c.y - 20}, 62, kInk);
        const std::vector<cv::Point> tray{{c.x - 70, c.y + 20}, {c.x - 70, c.y + 58}, {c.x + 70, c.y + 58},
                                          {c.x + 70, c.y + 20}};
        // Passing false leaves the outline open, so the tray has no lid.
        cv::polylines(img, tray, false, kInk, 6, cv::LINE_AA);
        break;
    }
    case Icon::Generate: {
        // A cog.
        for (int i = 0; i < 8; ++i) {
            const double a = i * CV_PI / 4;
            const cv::Point2d d(std::cos(a), std::sin(a));
            // The teeth start at 40, inside the hub's radius of 48, so no gap shows where they
            // meet it.
            cv::line(img, cv::Point2d(c) + d * 40, cv::Point2d(c) + d * 66, kAccent, 18, cv::LINE_AA);
        }
        // Hub after teeth, hole after hub: the hole is only a disc in the paper colour and must
        // come last.
        cv::circle(img, c, 48, kAccent, cv::FILLED, cv::LINE_AA);
        cv::circle(img, c, 20, kPaper, cv::FILLED, cv::LINE_AA);
        break;
    }
    case Icon::Boundary: {
        // Regions split by one-pixel lines.
        const cv::Rect r(c.x - 80, c.y - 60, 160, 120);
        cv::rectangle(img, r, cv::Scalar(255, 255, 255), cv::FILLED);
        cv::rectangle(img, r, kInk, 2);
        cv::line(img, {c.x - 20, c.y - 60}, {c.x - 5, c.y + 60}, cv::Scalar(0, 0, 0), 2);
        // This line and the next meet at (c.x - 12, c.y), which lies on the middle of the divider
        // above, so the map falls into four regions.
        cv::line(img, {c.x - 80, c.y + 10}, {c.x - 12, c.y}, cv::Scalar(0, 0, 0), 2);
        cv::line(img, {c.x - 12, c.y}, {c.x + 80, c.y - 25}, cv::Scalar(0, 0, 0), 2);
        // The head is 26 pixels wide on each side, so at c.x + 110 it clears the map's right edge
        // by 4.
        arrowDown(img, {c.x + 110, c.y - 90}, 70, kAccent);
        break;
    }
    case Icon::Export: {
        // A folder with an arrow into it.
        const std::vector<cv::Point> folder{{c.x - 80, c.y - 20}, {c.x - 80, c.y + 60}, {c.x + 80, c.y + 60},
                                            {c.x + 80, c.y - 20}, {c.x + 10, c.y - 20}, {c.x, c.y - 34},
                                            {c.x - 50, c.y - 34}, {c.x - 60, c.y - 20}};
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{folder}, kAccent, cv::LINE_AA);
        // Drawn over the folder, with its tip at c.y + 10, inside the folder's body.
        arrowDown(img, {c.x, c.y - 100}, 110, kInk);
        break;
    }
    }
}

// Centres text on row y, shrinking it until it fits the width.
void centredText(cv::Mat& img, const std::string& text, int y, double scale, int thickness, int face,
                 const cv::Scalar& colour)
{
    int baseline = 0;
    cv::Size size = cv::getTextSize(text, face, scale, thickness, &baseline);
    // Leaves 60 pixels free on each side. The text is measured again after each step, so the
    // centring below uses the final width; the shrinking stops near 0.3 even if the text is still
    // too wide.
    while (size.width > kWidth - 120 && scale > 0.3) {
        scale -= 0.05;
        size = cv::getTextSize(text, face, scale, thickness, &baseline);
    }
    // putText takes the left end of the baseline, so y is the line the letters stand on, not their
    // top.
    cv::putText(img, text, {(kWidth - size.width) / 2, y}, face, scale, colour, thickness, cv::LINE_AA);
}

cv::Mat draw(const Background& bg)
{
    cv::Mat img(kHeight, kWidth, CV_8UC3, kPaper);
    const cv::Rect frame(28, 28, kWidth - 56, kHeight - 56);
    if (bg.dashedFrame)
        dashedRect(img, frame, kSoftInk);
    else
        cv::rectangle(img, frame, kSoftInk, 2, cv::LINE_AA);
    drawIcon(img, bg.icon, {kWidth / 2, 160});
    centredText(img, bg.title, 312, 1.45, 2, cv::FONT_HERSHEY_DUPLEX, kInk);
    int y = 372;
    for (const char* line : bg.lines) {
        centredText(img, line, y, 0.85, 1, cv::FONT_HERSHEY_SIMPLEX, kSoftInk);
        // Two lines stand at 372 and 412; a third at 452 would still be above the frame's lower
        // edge at 484.
        y += 40;
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_backgrounds <Reference folder>\n");
        return 1;
    }
    const std::string dir = argv[1];
    const std::vector<Background> backgrounds = {
        {"BG0.png", Icon::Drop, true, "Drop a map here, or generate one with the buttons below",
         {"Start on the Land Input tab: drop your land map there, every other map needs it first.",
          "Bitmap, PNG or JPG, the same size as the land map."}},
        {"BG1.png", Icon::Generate, false, "Generate to see the result here",
         {"Press Generate below once the maps of the earlier tabs are ready."}},
        {"BG2.png", Icon::Boundary, true, "Optional: drop a boundary map here",
         {"A white picture with black lines one pixel thick, the size of the land map.",
          "Provinces and states will not cross the lines."}},
        {"BG3.png", Icon::Export, false, "Export: name the mod, link the DDS colour map and press Export To Game",
         {"The mod is installed into the game's mod folder."}},
    };
    for (const Background& bg : backgrounds) {
        const std::string path = dir + "/" + bg.file;
        // The folder must exist already, as imwrite does not create it. The first failure ends the
        // run and leaves the pictures written so far.
        if (!cv::imwrite(path, draw(bg))) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
