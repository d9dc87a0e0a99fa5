#pragma once
#include <opencv2/core.hpp>

#include <array>
#include <string>

namespace vm {

// The display labels, one per tab, in tab order.
enum class Display {
    LandInput,
    TerrainInput,
    ProvSizeInput,
    BoundaryInput,
    ProvinceMap,
    StateMap,
    HeightMap,
    WorldNormal,
    ColourMap,
    RiverMap,
    TerrainMap,
    ExportMap,
};

enum class ProgressBar { ProvMap, LandMap, River, TerrainMap, Export };

// Everything a handler may do to reach the user. The Qt window, the headless
// runner and the test fake each implement it. Paths are in the local 8-bit
// encoding, the form the image reader and file streams take.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Modal information box with one OK button.
    virtual void information(const std::string& title, const std::string& text) = 0;
    // A long text the user reads and copies (a list of findings), with one OK
    // button. Falls back to an information box.
    virtual void showReport(const std::string& title, const std::string& text) { information(title, text); }
    // Yes/No question; true for Yes.
    virtual bool question(const std::string& title, const std::string& text) = 0;

    // File dialogs; an empty result means the user cancelled.
    virtual std::string openFile(const std::string& caption, const std::string& dir,
                                 const std::string& filter) = 0;
    virtual std::string saveFile(const std::string& caption, const std::string& dir,
                                 const std::string& filter) = 0;
    virtual std::string folder(const std::string& caption, const std::string& dir) = 0;

    // A line of text the user types (a name), starting from initial; UTF-8.
    // Empty when the user cancelled or nobody can answer.
    virtual std::string askText(const std::string& title, const std::string& label, const std::string& initial)
    {
        (void)title;
        (void)label;
        (void)initial;
        return std::string();
    }
    // A colour the user picks, starting from colour (red, green, blue); false
    // when cancelled, colour then unchanged.
    virtual bool askColour(const std::string& title, std::array<int, 3>& colour)
    {
        (void)title;
        (void)colour;
        return false;
    }

    virtual void showProgress(ProgressBar bar) = 0;
    virtual void setProgress(ProgressBar bar, int value) = 0;
    virtual void hideProgress(ProgressBar bar) = 0;

    // Puts a map on a display; an invalid map shows the display's blank picture.
    virtual void showMap(const cv::Mat& map, Display display, bool valid) = 0;

    // A line of figures under a tab's map (the province counts against the
    // game's limits); `warning` shows it as a warning.
    virtual void note(Display display, const std::string& text, bool warning)
    {
        (void)display;
        (void)text;
        (void)warning;
    }

    virtual void openUrl(const std::string& url) = 0;

    // A line about the stage a long press has reached ("\t-Farms..."): on the
    // window's busy panel, on standard error in the runner.
    virtual void status(const std::string& text) { (void)text; }
};

} // namespace vm
