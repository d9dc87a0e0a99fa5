/*
 * Builds the main window's widget tree in code from constant tables of pages, groups, controls,
 * buttons, notes and figures. setupUi makes the tab pages first, then the group boxes on them,
 * then what goes inside, because each later step looks up its parent by tab index or group name in
 * what the earlier steps stored. Texts with a fixed room are gathered along the way, and fonts are
 * shrunk at the end, once those rooms are known. The finished widgets stay reachable through
 * arrays indexed by display or progress bar and through a control list in table order.
 */
#include "app/MainWindowForm.h"

#include "app/MapDisplay.h"

#include "app/FitText.h"
#include "app/FormLayout.h"
#include "core/DisplayFrame.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace Ui {

namespace {

QRect toQRect(const vm::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// Compares the text, as equal names may sit at different addresses. Two null names do not match,
// so a missing group is never taken for a shared one.
bool sameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// A check box has no text of its own; only its indicator takes room.
int rightEdge(const vm::ControlSpec& c)
{
    return c.kind == vm::ControlKind::CheckBox ? c.geometry.x + 20 : c.geometry.x + c.geometry.width;
}

// The caption label fills the room between the nearest control to the left
// on the same row (or the group's edge) and the control, text to the right.
QRect captionGeometry(const vm::ControlSpec& control)
{
    const vm::Rect& g = control.geometry;
    int left = 6;
    for (const vm::ControlSpec& other : vm::ControlTable()) {
        if (&other == &control || !sameName(other.group, control.group))
            continue;
        const vm::Rect& o = other.geometry;
        // Rows match when their vertical spans overlap by at least one pixel. A control at y 10
        // with height 20 ends at 30, so one starting at y 30 is on another row.
        const bool sameRow = o.y < g.y + g.height && g.y < o.y + o.height;
        if (sameRow && rightEdge(other) <= g.x)
            left = std::max(left, rightEdge(other) + 6);
    }
    // Leaves 4 pixels before the control and 6 after its left neighbour. With the control at x 200
    // and a check box at x 100, the neighbour ends at 120, the caption starts at 126 and is 70
    // wide. A crowded row gives width 0 rather than a negative one.
    return QRect(left, g.y, std::max(0, g.x - 4 - left), g.height);
}

// Makes the widget for one table row, owned by parent. A new control kind needs its own case,
// because widget is used straight after the switch.
QWidget* makeControl(const vm::ControlSpec& c, QWidget* parent)
{
    QWidget* widget = nullptr;
    switch (c.kind) {
    case vm::ControlKind::SpinBox: {
        auto* spin = new QSpinBox(parent);
        // The range has to come before the value: Qt clamps a value to the current range, and the
        // default one ends at 99, so a start of 500 would be cut. The slider below follows the
        // same order.
        spin->setRange(c.minimum, c.maximum);
        spin->setValue(c.start);
        widget = spin;
        break;
    }
    case vm::ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(c.minimum, c.maximum);
        slider->setValue(c.start);
        widget = slider;
        break;
    }
    case vm::ControlKind::CheckBox: {
        auto* check = new QCheckBox(parent);
        check->setChecked(c.start != 0);
        widget = check;
        break;
    }
    case vm::ControlKind::LineEdit:
        widget = new QLineEdit(parent);
        break;
    }
    widget->setObjectName(QString::fromLatin1(c.name));
    widget->setGeometry(toQRect(c.geometry));
    widget->setEnabled(c.enabled);
    return widget;
}

} // namespace

// Creation order is also stacking order, since Qt paints later siblings over earlier ones. That is
// why each page gets its display before its bar, groups and buttons.
void MainWindow::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1424, 682);
    window->setWindowTitle(QStringLiteral("MainWindow"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    tabWidget = new QTabWidget(centralWidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setGeometry(0, 0, 1424, 691);

    // Pages, each with its display at the back and its progress bar over the
    // display's lower edge.
    const auto& pageTable = app::PageTable();
    for (std::size_t i = 0; i < pageTable.size(); ++i) {
        const app::PageSpec& p = pageTable[i];
        QWidget* page = new QWidget();
        page->setObjectName(QString::fromLatin1(p.object));
        pages[i] = page;

        QLabel* label = new MapDisplay(page);
        label->setObjectName(QString::fromLatin1(vm::DisplayInfoOf(p.display).label));
        label->setGeometry(toQRect(app::kDisplayGeometry));
        label->setAutoFillBackground(true);
        label->setText(QString());
        displays[static_cast<std::size_t>(p.display)] = label;

        for (const app::ProgressSpec& s : app::ProgressTable()) {
            if (s.tab != static_cast<int>(i))
                continue;
            auto* bar = new QProgressBar(page);
            bar->setObjectName(QString::fromLatin1(s.name));
            bar->setGeometry(toQRect(app::kProgressGeometry));
            bar->setValue(0);
            bar->setTextVisible(false);
            // Filed under the bar's enum value, not the page number; s.tab only decides which page
            // holds it.
            progressBars[static_cast<std::size_t>(s.bar)] = bar;
        }
        tabWidget->addTab(page, QString::fromLatin1(p.text));
    }

    // Keyed by group name for the loops below. They use at(), which throws when a table row names
    // a group that was not made.
    std::map<std::string, QGroupBox*> groups;
    std::map<std::string, QVBoxLayout*> layouts;
    for (const app::GroupSpec& g : app::GroupTable()) {
        auto* box = new QGroupBox(pages[static_cast<std::size_t>(g.tab)]);
        box->setObjectName(QString::fromLatin1(g.name));
        box->setTitle(QString::fromLatin1(g.title));
        box->setGeometry(toQRect(g.geometry));
        box->setAutoFillBackground(g.filledBackground);
        groups[g.name] = box;
        // Only a group with a non-empty layout area gets a column for buttons that have no
        // geometry of their own.
        if (g.layoutArea.width > 0 && g.layoutArea.height > 0) {
            auto* area = new QWidget(box);
            area->setObjectName(QString::fromLatin1(g.name) + QStringLiteral("_layoutWidget"));
            area->setGeometry(toQRect(g.layoutArea));
            auto* layout = new QVBoxLayout(area);
            layout->setSpacing(6);
            layout->setContentsMargins(0, 0, 0, 0);
            layouts[g.name] = layout;
        }
    }

    // Texts paired with the width they must fit, all sharing one font size. Notes are kept apart
    // because they are sized one by one.
    std::vector<app::FittedText> fitted;
    std::vector<QLabel*> notes;

    // Starts empty and gains one widget per row, so entry i here belongs to row i of ControlTable.
    controls.clear();
    for (const vm::ControlSpec& c : vm::ControlTable()) {
        QGroupBox* box = groups.at(c.group);
        controls.push_back(makeControl(c, box));
        auto* caption = new QLabel(QString::fromLatin1(c.caption), box);
        caption->setObjectName(QString::fromLatin1(c.name) + QStringLiteral("Caption"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(captionGeometry(c));
        fitted.push_back({caption->text(), caption->width()});
    }

    for (const app::ButtonSpec& b : app::ButtonTable()) {
        // The central widget is tested for first, before b.tab is used as a page index.
        QWidget* parent = b.tab == app::kCentralWidget ? centralWidget
                          : b.group != nullptr    ? static_cast<QWidget*>(groups.at(b.group))
                                                  : pages[static_cast<std::size_t>(b.tab)];
        auto* button = new QPushButton(QString::fromLatin1(b.text), parent);
        button->setObjectName(QString::fromLatin1(b.name));
        if (b.geometry.width > 0 && b.geometry.height > 0) {
            button->setGeometry(toQRect(b.geometry));
            // Holds back 8 pixels of the button's width, so a button 100 wide offers its text 92.
            fitted.push_back({button->text(), button->width() - 8});
        } else {
            // The layout moves the button from the group box to its own area widget and sets its
            // size, so there is no fixed room to record. Such a button must name a group that has
            // a layout area.
            layouts.at(b.group)->addWidget(button);
        }
    }

    for (const app::NoteSpec& n : app::NoteTable()) {
        QWidget* parent = n.group != nullptr ? static_cast<QWidget*>(groups.at(n.group))
                                             : pages[static_cast<std::size_t>(n.tab)];
        auto* note = new QLabel(QString::fromLatin1(n.text), parent);
        note->setGeometry(toQRect(n.geometry));
        notes.push_back(note);
    }

    for (const app::FiguresSpec& f : app::FiguresTable()) {
        auto* label = new QLabel(groups.at(f.group));
        label->setObjectName(QStringLiteral("Figures%1").arg(f.tab));
        label->setGeometry(toQRect(f.geometry));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        figures[static_cast<std::size_t>(f.display)] = label;
    }

    // The Terrain Map page stacks its progress bar, display and group in
    // that order.
    progressBar(vm::ProgressBar::TerrainMap)->raise();
    display(vm::Display::TerrainMap)->raise();
    groups.at("groupBox_12")->raise();

    // Every caption and button text fits its room, and the tabs end where
    // the buttons beside them begin (1116).
    QTabBar* tabBar = tabWidget->tabBar();
    auto tabTextWidth = [tabBar](const QFontMetrics& metrics) {
        int sum = 0;
        for (int i = 0; i < tabBar->count(); ++i)
            sum += metrics.horizontalAdvance(tabBar->tabText(i));
        return sum;
    };
    const QFont base = centralWidget->font();
    // What the tab bar needs besides its text, measured before any shrinking and then taken as
    // constant. If the bar wants 1300 and the text takes 1000, the padding is 300 and the text
    // must come down to 816.
    const int tabPadding = tabBar->sizeHint().width() - tabTextWidth(QFontMetrics(base));
    app::ShrinkFont(centralWidget, app::FittingPointSize(base, 7, [&](const QFontMetrics& metrics) {
        return tabTextWidth(metrics) + tabPadding <= 1116 && app::TextsFit(metrics, fitted);
    }));
    // The long notes may go smaller still.
    for (QLabel* note : notes) {
        // Each note is tested against its own width alone, so one long note does not shrink the
        // others. Its font is read after the shared shrink above.
        const std::vector<app::FittedText> text{{note->text(), note->width()}};
        app::ShrinkFont(note, app::FittingPointSize(note->font(), 5, [&](const QFontMetrics& metrics) {
            return app::TextsFit(metrics, text);
        }));
    }

    // The window takes ownership of the central widget, and with it the whole tree built above.
    window->setCentralWidget(centralWidget);
    tabWidget->setCurrentIndex(0);
}

} // namespace Ui
