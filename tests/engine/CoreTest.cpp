#include "core/Controls.h"
#include "core/Random.h"
#include "core/Workspace.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(RandomSource, FirstDrawsMatchTheClassicRuntime)
{
    RandomSource r;
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(r.next(), e);
}

TEST(RandomSource, StaysInRange)
{
    RandomSource r;
    for (int i = 0; i < 100000; ++i) {
        const int v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(GlobalPath, FollowsTheLastSlash)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"D:/work/maps/land.bmp", "D:/work/maps/"},
        {"D:/out", "D:/"},
        {"C:/maps/out", "C:/maps/"},
        {"land.bmp", "C://"}, // no slash: unchanged
        {"C:\\maps\\land.bmp", "C://"},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        EXPECT_EQ(ws.GlobalPath, "C://");
        ws.UpdateGlobalPath(c.path);
        EXPECT_EQ(ws.GlobalPath, c.expected) << c.path;
    }
}

TEST(FormValues, StartValuesAndClamping)
{
    FormValues form;
    EXPECT_EQ(form.value("MinIslandSize"), 8);
    EXPECT_EQ(form.value("NumberOfRivers"), 150);
    EXPECT_EQ(form.value("OutputMaxHeight"), 255);
    EXPECT_EQ(form.value("InputSeaLevel"), 10);
    EXPECT_TRUE(form.checked("SeaLevelIndicator"));
    EXPECT_FALSE(form.checked("ProvRiverCross"));
    EXPECT_FALSE(form.enabled("ProvRiverCross"));
    EXPECT_EQ(form.text("TextBoxExportName"), "");

    form.setValue("OutputMaxHeight", 40);
    EXPECT_EQ(form.value("OutputMaxHeight"), 100);
    form.setValue("SliderStateVar", 1000);
    EXPECT_EQ(form.value("SliderStateVar"), 100);
    EXPECT_THROW(form.value("NoSuchControl"), std::invalid_argument);
}

TEST(ControlTable, NamesAreUniqueAndStartsInRange)
{
    const auto& table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ControlSpec& c = table[i];
        if (c.kind != ControlKind::LineEdit) {
            EXPECT_LE(c.minimum, c.start) << c.name;
            EXPECT_LE(c.start, c.maximum) << c.name;
        }
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_STRNE(c.name, table[j].name);
    }
}

} // namespace
} // namespace vm
