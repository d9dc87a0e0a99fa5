/*
 * Holds the settings form as data: one static table describes the controls, and FormValues keeps
 * the current number, text and enabled flag of them. The two are joined by position, since the
 * constructor adds one entry per table row and index() turns a name into that shared position.
 * Limits and starting values come from the table, so a control is added or given another range
 * there, with no change to the methods below.
 */
#include "core/Controls.h"

#include <algorithm>
#include <stdexcept>

namespace vm {

namespace {
constexpr auto Spin = ControlKind::SpinBox;
constexpr auto Slider = ControlKind::Slider;
constexpr auto Check = ControlKind::CheckBox;
constexpr auto Line = ControlKind::LineEdit;
} // namespace

const std::vector<ControlSpec>& ControlTable()
{
    // Built on the first call and kept until the program ends, so pointers to its rows stay
    // usable. The last four fields are minimum, maximum, start and enabled. Line edits carry 0, 0,
    // 0 because their content is held as text. Names are lookup keys, so callers must use the
    // spelling given here, as in HieghtMapInvert.
    static const std::vector<ControlSpec> table = {
        // Land Input
        {"TextBoxLandHeightMapPath", Line, "Height Map File Path:", 0, "groupBox_3", {140, 20, 471, 20}, 0, 0, 0, true},
        {"HeightMapSeaLevel", Spin, "Height Map Sea Level (0-255):", 0, "groupBox_3", {170, 58, 61, 22}, 0, 255, 128, true},
        {"CoastSmoothing", Spin, "Coast Smoothing:", 0, "groupBox_3", {330, 58, 61, 22}, 0, 100, 1, true},
        {"HieghtMapInvert", Check, "Invert:", 0, "groupBox_3", {440, 61, 70, 17}, 0, 1, 0, true},
        {"checkBoxSmallIsland", Check, "Check For Small Islands:", 0, "groupBox_6", {142, 31, 70, 17}, 0, 1, 0, true},
        {"MinIslandSize", Spin, "Min Island Size:", 0, "groupBox_6", {252, 29, 71, 22}, 8, 1000, 8, true},
        // Province Size Input
        {"LandMinSize", Spin, "Land Province Min:", 2, "groupBox_4", {110, 19, 61, 22}, 5, 500, 10, true},
        {"LandMaxSize", Spin, "Land Province Max:", 2, "groupBox_4", {280, 19, 61, 22}, 5, 500, 30, true},
        {"SeaMinSize", Spin, "Sea Province Min:", 2, "groupBox_4", {110, 49, 61, 22}, 5, 500, 20, true},
        {"SeaMaxSize", Spin, "Sea Province Max:", 2, "groupBox_4", {280, 49, 61, 22}, 5, 500, 40, true},
        {"LakeMinSize", Spin, "Lake Province Min:", 2, "groupBox_4", {110, 79, 61, 22}, 5, 500, 50, true},
        {"LakeMaxSize", Spin, "Lake Province Max:", 2, "groupBox_4", {280, 79, 61, 22}, 5, 500, 50, true},
        // Province Map
        {"ProvRiverCross", Check, "Provinces Don't Cross Rivers:", 4, "groupBox_5", {160, 20, 70, 17}, 0, 1, 0, false},
        {"CheckBoxFitGame", Check, "Fit the Game:", 4, "groupBoxFitGame", {130, 22, 20, 17}, 0, 1, 1, true},
        // State Output
        {"SliderStateSize", Slider, "State Size:", 5, "groupBox_19", {119, 20, 551, 20}, 1, 20, 5, true},
        {"SliderStateVar", Slider, "State Variation:", 5, "groupBox_19", {119, 46, 551, 20}, 2, 100, 80, true},
        // Height Map
        {"SeaLevelIndicator", Check, "Sea Level Indicator:", 6, "groupBox_23", {110, 21, 70, 17}, 0, 1, 1, true},
        {"SliderDesertSmooth", Slider, "Desert Smoothing", 6, "groupBox_22", {113, 20, 231, 20}, 0, 100, 70, true},
        {"SliderPlainsRough", Slider, "Plains Roughness", 6, "groupBox_22", {113, 45, 231, 20}, 0, 100, 80, true},
        {"SliderPlainsNoise", Slider, "Plains Noise", 6, "groupBox_22", {113, 70, 231, 20}, 0, 100, 60, true},
        {"SliderHillsHeight", Slider, "Hills Height", 6, "groupBox_22", {450, 20, 231, 20}, 0, 100, 70, true},
        {"SliderMountainHeight", Slider, "Mountain Height", 6, "groupBox_22", {450, 45, 231, 20}, 0, 100, 80, true},
        {"SliderMountainNoise", Slider, "Mountain Noise", 6, "groupBox_22", {450, 70, 231, 20}, 0, 100, 25, true},
        {"InputSeaLevel", Spin, "Input Sea Level:", 6, "groupBox_17", {98, 19, 61, 22}, 0, 250, 10, true},
        {"OutputMaxHeight", Spin, "Output Max Height:", 6, "groupBox_17", {280, 19, 61, 22}, 100, 255, 255, true},
        {"LandMapCoastAlign", Check, "Force Coast to Align with Land Map:", 6, "groupBox_17", {540, 21, 70, 17}, 0, 1, 1, true},
        // World Normal
        {"SliderNormalSmoothing", Slider, "Normal Smoothing", 7, "groupBox_18", {113, 20, 561, 20}, 0, 20, 1, true},
        {"SliderGradientLimit", Slider, "Gradient Limit", 7, "groupBox_18", {113, 43, 561, 20}, 0, 127, 127, true},
        // Colour Map
        {"SliderDesertMoisture", Slider, "Desert Moisture", 8, "groupBox_9", {99, 20, 581, 20}, 0, 100, 20, true},
        {"SliderForestMoisture", Slider, "Forest Moisture", 8, "groupBox_9", {99, 43, 581, 20}, 0, 100, 80, true},
        // River Map
        {"NumberOfRivers", Spin, "Number of Rivers:", 9, "groupBox_11", {140, 20, 61, 22}, 0, 1000, 150, true},
        {"AddToExistingRivers", Check, "Add to Existing Rivers:", 9, "groupBox_11", {340, 25, 70, 17}, 0, 1, 0, true},
        {"SliderRiverWander", Slider, "River Random Wander:", 9, "groupBox_11", {139, 43, 541, 20}, 0, 19, 10, true},
        // Export to Game
        {"TextBoxExportName", Line, "Mod Name:", 11, "groupBox_7", {120, 20, 200, 20}, 0, 0, 0, true},
        {"CheckBoxCountries", Check, "Countries:", 11, "groupBox_7", {390, 22, 20, 17}, 0, 1, 1, true},
        {"SliderCountrySize", Slider, "Country Size:", 11, "groupBox_7", {500, 20, 70, 20}, 1, 60, 25, true},
        {"ExportKeepPrevious", Check, "Keep Previous:", 11, "groupBox_7", {668, 22, 20, 17}, 0, 1, 1, true},
        {"TextBoxExportPath", Line, "Colour Map File Path:", 11, "groupBox_7", {120, 61, 491, 20}, 0, 0, 0, true},
    };
    return table;
}

// Compares characters, case included, and returns a pointer to the row inside the table, which the
// caller does not own. An unknown name gives null here, where FormValues throws, so test the
// result before using it.
const ControlSpec* FindControl(const std::string& name)
{
    const auto& table = ControlTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const ControlSpec& c) { return name == c.name; });
    return it == table.end() ? nullptr : &*it;
}

FormValues::FormValues()
{
    // Row i of the table becomes entry i; index() relies on that, so entries_ must not be sorted,
    // filtered or extended on its own.
    for (const auto& c : ControlTable())
        entries_.push_back({c.start, std::string(), c.enabled});
}

// Gives a name's place in both the table and entries_: HeightMapSeaLevel is the second row, so it
// gives 1.
std::size_t FormValues::index(const std::string& name) const
{
    const auto& table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name)
            return i;
    // A misspelt name stops here instead of quietly reading a default.
    throw std::invalid_argument("unknown form control: " + name);
}

int FormValues::value(const std::string& name) const
{
    return entries_[index(name)].value;
}

void FormValues::setValue(const std::string& name, int value)
{
    const std::size_t i = index(name);
    const ControlSpec& c = ControlTable()[i];
    // A number out of range is pulled to the nearest limit, not refused: MinIslandSize runs from 8
    // to 1000, so 3 is stored as 8 and 2000 as 1000. A check box given 5 stores 1, and a line edit
    // stores 0 because both its limits are 0.
    entries_[i].value = std::clamp(value, c.minimum, c.maximum);
}

// The reference points into this object: a later setText on the same control changes what it
// shows, and it must not outlive the FormValues.
const std::string& FormValues::text(const std::string& name) const
{
    return entries_[index(name)].text;
}

// The kind is not checked, so text given to a spin box is stored without touching its number.
void FormValues::setText(const std::string& name, const std::string& text)
{
    entries_[index(name)].text = text;
}

bool FormValues::enabled(const std::string& name) const
{
    return entries_[index(name)].enabled;
}

// The flag is kept apart from the content: setValue and setText work on a disabled control too.
void FormValues::setEnabled(const std::string& name, bool on)
{
    entries_[index(name)].enabled = on;
}

} // namespace vm
