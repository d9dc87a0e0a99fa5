#pragma once
#include <string>
#include <vector>

namespace vm {

enum class ControlKind { SpinBox, Slider, CheckBox, LineEdit };

struct Rect {
    int x, y, width, height;
};

// One form control: what the window builds, what the runner's --set accepts
// and what the tests check. Check boxes hold 0 or 1; line edits hold text.
struct ControlSpec {
    const char* name;
    ControlKind kind;
    const char* caption; // text of the label to the control's left
    int tab;             // page index
    const char* group;   // object name of the group box holding it
    Rect geometry;       // inside the group box
    int minimum;
    int maximum;
    int start;
    bool enabled;
};

// Every form control, tab by tab.
const std::vector<ControlSpec>& ControlTable();
const ControlSpec* FindControl(const std::string& name);

// The value of every form control, under the control's object name.
class FormValues {
public:
    FormValues();

    int value(const std::string& name) const;
    // Spin boxes and sliders clamp to their range, as the widgets do.
    void setValue(const std::string& name, int value);
    bool checked(const std::string& name) const { return value(name) != 0; }
    void setChecked(const std::string& name, bool on) { setValue(name, on ? 1 : 0); }

    const std::string& text(const std::string& name) const;
    void setText(const std::string& name, const std::string& text);

    bool enabled(const std::string& name) const;
    void setEnabled(const std::string& name, bool on);

private:
    struct Entry {
        int value;
        std::string text;
        bool enabled;
    };
    std::size_t index(const std::string& name) const;
    std::vector<Entry> entries_;
};

} // namespace vm
