/*
 * Turns a drawing made of characters into a filled workspace. The distinct characters are first
 * sorted and made into provinces with a colour each, then every pixel looks up its character to
 * paint the maps, and last the states are translated from letters to land ids. The sorted order
 * ties these steps together: it decides both the place of a province in its list and the id a
 * state uses for it.
 */
#include "support/ArtWorld.h"

#include "imaging/Palettes.h"
#include "support/StateWorlds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace vm::test {

void ArtWorld(Workspace& ws, const std::vector<std::string>& art, const std::vector<std::string>& states, int scale,
              const std::string& desert)
{
    std::map<char, cv::Vec3b> colourOf;
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    // A set drops repeats and sorts by character code, so the rows bA and 1A give 1, A, b whatever
    // their place in the drawing.
    std::set<char> seen;
    for (const std::string& row : art)
        seen.insert(row.begin(), row.end());
    int k = 0;
    for (char ch : seen) {
        Prov p;
        p.Colour = ProvinceColour(k++);
        const bool land = std::isupper(static_cast<unsigned char>(ch));
        // The desert test comes first, so a character listed there gets the desert colour before
        // its case is looked at.
        p.TerrainColour = desert.find(ch) != std::string::npos ? colour::Desert
                          : land                               ? colour::Plains
                          : std::islower(static_cast<unsigned char>(ch)) ? colour::Ocean
                                                                         : colour::Lakes;
        colourOf[ch] = p.Colour;
        (std::isupper(static_cast<unsigned char>(ch)) ? ws.LandProvinces
         : std::islower(static_cast<unsigned char>(ch)) ? ws.SeaProvinces
                                                        : ws.LakeProvinces)
            .push_back(p);
    }
    // The width comes from the first row, so the drawing needs at least one row and no row may be
    // shorter than the first. With scale 4, pixel column 7 reads character 1.
    const int rows = static_cast<int>(art.size()) * scale, cols = static_cast<int>(art[0].size()) * scale;
    ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3);
    ws.LandMap = cv::Mat(rows, cols, CV_8UC3);
    ws.TerrainInput = cv::Mat(rows, cols, CV_8UC3);
    ws.HeightMap = cv::Mat(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const char ch = art[y / scale][x / scale];
            const bool land = std::isupper(static_cast<unsigned char>(ch));
            ws.ProvinceMap.at<cv::Vec3b>(y, x) = colourOf[ch];
            ws.LandMap.at<cv::Vec3b>(y, x) =
                land ? colour::Land : std::islower(static_cast<unsigned char>(ch)) ? colour::Sea : colour::Lake;
            ws.TerrainInput.at<cv::Vec3b>(y, x) =
                desert.find(ch) != std::string::npos ? colour::Desert : land ? colour::Plains : colour::Ocean;
            ws.HeightMap.at<uchar>(y, x) = land ? 120 : 89;
        }
    // Land ids follow the letters' order.
    std::vector<char> letters;
    // Walks the same sorted set that filled LandProvinces, so a letter's index here is its
    // zero-based place in that list. With land A, B and C, the state AC becomes 0 and 2.
    for (char ch : seen)
        if (std::isupper(static_cast<unsigned char>(ch)))
            letters.push_back(ch);
    ws.StateList.clear();
    for (const std::string& s : states) {
        State state;
        for (char ch : s)
            state.Provinces.push_back(static_cast<int>(std::find(letters.begin(), letters.end(), ch) - letters.begin()));
        ws.StateList.push_back(state);
    }
    ws.LandMapValid = ws.ProvinceMapValid = ws.StatesValid = ws.HeightMapValid = ws.TerrainInputValid = true;
}

} // namespace vm::test
