/*
 * Holds maps to a fixed palette, by counting the pixels that are off it and by replacing them in
 * place. LoadPaletteMap reads an image, checks its size and passes it through
 * CheckAndCorrectColours, which counts first and corrects only if something was found. Both pixel
 * loops read the image as three bytes per pixel.
 */
#include "imaging/ColourCheck.h"

#include "core/Handlers.h"
#include "core/UserInterface.h"
#include "core/Workspace.h"

#include <string>

namespace vm {

int CheckColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ValidColour, cv::Point& FirstError)
{
    // An empty palette counts as nothing to check, and the return also protects the
    // ValidColour[last] read below.
    if (Src.rows < 1 || ValidColour.empty())
        return 0;
    const std::size_t n = ValidColour.size();
    // Neighbouring pixels often share a colour, so the last match is tried before the whole
    // palette is searched.
    std::size_t last = 0;
    int count = 0;
    for (int y = 0; y < Src.rows; ++y) {
        const cv::Vec3b* row = Src.ptr<cv::Vec3b>(y);
        for (int x = 0; x < Src.cols; ++x) {
            const cv::Vec3b p = row[x];
            if (p == ValidColour[last])
                continue;
            bool found = false;
            for (std::size_t k = 0; k < n; ++k) {
                if (p == ValidColour[k]) {
                    last = k;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // FirstError is written only here, so it keeps the caller's value when no pixel is
                // off.
                if (count == 0)
                    FirstError = cv::Point(x, y);
                ++count;
            }
        }
    }
    return count;
}

// An empty palette leaves the image unchanged, since there is no colour to move to.
void CorrectColour(cv::Mat& Src, const std::vector<cv::Vec3b>& ValidColour)
{
    if (ValidColour.empty())
        return;
    const std::size_t n = ValidColour.size();
    std::size_t last = 0;
    for (int y = 0; y < Src.rows; ++y) {
        cv::Vec3b* row = Src.ptr<cv::Vec3b>(y);
        for (int x = 0; x < Src.cols; ++x) {
            const cv::Vec3b p = row[x];
            if (p == ValidColour[last])
                continue;
            bool found = false;
            for (std::size_t k = 0; k < n && !found; ++k) {
                if (p == ValidColour[k]) {
                    last = k;
                    found = true;
                }
            }
            if (found)
                continue;
            std::size_t best = 0;
            float bestDistance = 0.0f;
            for (std::size_t k = 0; k < n; ++k) {
                const int db = int(p[0]) - int(ValidColour[k][0]);
                const int dg = int(p[1]) - int(ValidColour[k][1]);
                const int dr = int(p[2]) - int(ValidColour[k][2]);
                // The largest possible sum, 3 * 255 * 255 = 195075, is exact in a float, so equal
                // distances compare as equal.
                const float d = static_cast<float>(db * db + dg * dg + dr * dr);
                // The first entry seeds the search; the strict comparison then keeps the earlier
                // of two equals.
                if (k == 0 || d < bestDistance) {
                    best = k;
                    bestDistance = d;
                }
            }
            row[x] = ValidColour[best];
        }
    }
}

void CheckAndCorrectColours(UserInterface& ui, cv::Mat& map, const std::vector<cv::Vec3b>& palette)
{
    // Needed only for the call; the position isn't shown to the user.
    cv::Point first(0, 0);
    const int n = CheckColour(map, palette, first);
    if (n > 0) {
        ui.information("Invalid Pixels", std::to_string(n) +
                                             " invalid pixel(s) detected.\nAutomatic correction will be applied.");
        CorrectColour(map, palette);
    }
}

bool LoadPaletteMap(Workspace& ws, const std::string& path, cv::Mat& slot, const std::vector<cv::Vec3b>& palette)
{
    // Working on a local image leaves slot as it was when loading or the size check fails.
    cv::Mat loaded;
    if (!LoadColourImage(ws, path, loaded) || !CheckInputSize(ws, loaded))
        return false;
    CheckAndCorrectColours(ws.ui, loaded, palette);
    // Assigning a cv::Mat shares its pixel buffer, so nothing is copied here.
    slot = loaded;
    return true;
}

} // namespace vm
