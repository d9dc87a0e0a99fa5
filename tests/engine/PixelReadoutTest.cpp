#include "inspect/PixelReadout.h"

#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vm::inspect {
namespace {

// Land A (forest, coastal) and B (plains) in state 1, land C in no state,
// sea S, lake L, and '?' a colour no list has.
const std::vector<std::string> kArt = {
    "AABS",
    "ACBS",
    "LL?S",
};

const std::map<char, cv::Vec3b> kColours = {
    {'A', {10, 20, 30}}, {'B', {40, 50, 60}}, {'C', {70, 80, 90}},
    {'S', {200, 0, 0}},  {'L', {250, 250, 0}}, {'?', {1, 2, 3}},
};

Prov province(char c, bool coastal, cv::Vec3b terrain = colour::Plains)
{
    Prov p;
    p.Colour = kColours.at(c);
    p.Coastal = coastal;
    p.TerrainColour = terrain;
    return p;
}

void loadFixture(Workspace& ws)
{
    ws.ProvinceMap = cv::Mat(3, 4, CV_8UC3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ws.ProvinceMap.at<cv::Vec3b>(y, x) = kColours.at(kArt[y][x]);
    ws.LandProvinces = {province('A', true, colour::Forest), province('B', false), province('C', false, colour::Mountain)};
    ws.SeaProvinces = {province('S', true)};
    ws.LakeProvinces = {province('L', true)}; // a lake is never coastal in the export
    ws.ProvinceMapValid = true;
    ws.StateList = {State{{0, 1}, cv::Point(1, 0)}};
    ws.StatesValid = true;
}

// The map shown: a grey map whose value tells the pixel.
cv::Mat greyMap()
{
    cv::Mat m(3, 4, CV_8UC1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            m.at<uchar>(y, x) = static_cast<uchar>(10 * x + y);
    return m;
}

TEST(PixelReadout, DescribesWhatLiesUnderEachPixel)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    loadFixture(ws);
    const MapLookup lookup(ws, {{"Aldoria"}, {{"A01", "Kingdom of Aldoria"}}});
    const cv::Mat shown = greyMap();

    struct Case {
        int x, y;
        const char* line;
    };
    const Case cases[] = {
        {0, 0, "x 0, y 0 | colour 0, 0, 0 | province 1 (land, forest, coastal) | state 1 Aldoria | owner A01 Kingdom of Aldoria"},
        {2, 1, "x 2, y 1 | colour 21, 21, 21 | province 2 (land, plains) | state 1 Aldoria | owner A01 Kingdom of Aldoria"},
        {1, 1, "x 1, y 1 | colour 11, 11, 11 | province 3 (land, mountain)"},
        {3, 2, "x 3, y 2 | colour 32, 32, 32 | province 4 (sea, ocean, coastal)"},
        {0, 2, "x 0, y 2 | colour 2, 2, 2 | province 5 (lake, lakes)"},
        {2, 2, "x 2, y 2 | colour 22, 22, 22 | no province"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadoutLine(DescribePixel(lookup, shown, c.x, c.y)), c.line);
    }

    EXPECT_EQ(ReadoutDetails(DescribePixel(lookup, shown, 1, 0)), "At x 1, y 0\n"
                                                                  "\nProvince 1\n"
                                                                  "Type: land\n"
                                                                  "Terrain: forest\n"
                                                                  "Coastal: yes\n"
                                                                  "Size: 3 pixels\n"
                                                                  "Colour: 30, 20, 10\n"
                                                                  "\nState 1\n"
                                                                  "Name: Aldoria\n"
                                                                  "Provinces: 2\n"
                                                                  "Owner: A01 Kingdom of Aldoria");
    EXPECT_EQ(ReadoutDetails(DescribePixel(lookup, shown, 2, 2)), "At x 2, y 2\nNo province here");
    EXPECT_EQ(lookup.provinces()[3].pixels, 3);
}

// Labels that number the states otherwise (the edited world): the province's
// state, its id and size follow them, not StateList.
TEST(PixelReadout, FollowsTheEditedStates)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    loadFixture(ws);
    StateLabels edited;
    edited.stateOfProvince = {-1, 1, 0, 0}; // A alone in state 2; B and C in state 1
    edited.sizes = {2, 1};
    edited.names = {"Bremark", "Aldoria"};
    edited.owners = {{"A02", "Bremark"}, {"A01", "Kingdom of Aldoria"}};
    const MapLookup lookup(ws, edited);
    const cv::Mat shown = greyMap();
    EXPECT_EQ(ReadoutLine(DescribePixel(lookup, shown, 0, 0)),
              "x 0, y 0 | colour 0, 0, 0 | province 1 (land, forest, coastal) | state 2 Aldoria | owner A01 Kingdom "
              "of Aldoria");
    EXPECT_EQ(ReadoutLine(DescribePixel(lookup, shown, 1, 1)),
              "x 1, y 1 | colour 11, 11, 11 | province 3 (land, mountain) | state 1 Bremark | owner A02 Bremark");
    EXPECT_EQ(DescribePixel(lookup, shown, 2, 1).state->provinces, 2);
    EXPECT_FALSE(DescribePixel(lookup, shown, 3, 2).state); // the sea is in no state
}

// Only what exists is shown: no state without valid states, no name or
// owner past the labels given, nothing of the provinces on a map of another
// size or without a valid province map.
TEST(PixelReadout, ShowsOnlyWhatExists)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    loadFixture(ws);
    const cv::Mat shown = greyMap();

    const MapLookup unnamed(ws);
    EXPECT_EQ(ReadoutLine(DescribePixel(unnamed, shown, 0, 0)),
              "x 0, y 0 | colour 0, 0, 0 | province 1 (land, forest, coastal) | state 1");
    const std::string details = ReadoutDetails(DescribePixel(unnamed, shown, 2, 0));
    const std::string state = "\n\nState 1\nName: none yet\nProvinces: 2\nOwner: none yet";
    ASSERT_GT(details.size(), state.size());
    EXPECT_EQ(details.substr(details.size() - state.size()), state);

    const cv::Mat wider(3, 5, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(ReadoutLine(DescribePixel(unnamed, wider, 0, 0)), "x 0, y 0 | colour 3, 2, 1");

    ws.StatesValid = false;
    EXPECT_EQ(ReadoutLine(DescribePixel(MapLookup(ws), shown, 0, 0)),
              "x 0, y 0 | colour 0, 0, 0 | province 1 (land, forest, coastal)");

    ws.ProvinceMapValid = false;
    const MapLookup none(ws);
    EXPECT_TRUE(none.size().empty());
    EXPECT_EQ(ReadoutLine(DescribePixel(none, shown, 0, 0)), "x 0, y 0 | colour 0, 0, 0");
    EXPECT_EQ(ReadoutDetails(DescribePixel(none, shown, 0, 0)), "At x 0, y 0\nNo province map");
}

} // namespace
} // namespace vm::inspect
