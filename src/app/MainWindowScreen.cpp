// The window on the screens modders have: the form scrolls in a smaller
// window, the keys, the zoom kept in step across the tabs, the slider
// values, and the game's mod folder on the Export to Game tab.
#include "app/MainWindow.h"

#include "app/MainWindowForm.h"
#include "app/MapDisplay.h"
#include "core/Controls.h"
#include "export/Export.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The form's own size: every page is laid out for it.
constexpr int kFormWidth = 1421;
constexpr int kFormHeight = 682;
// Room a slider gives up at its right end for its value.
constexpr int kSliderValueWidth = 28;

QString fromLocal8(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

} // namespace

// Moves the finished form into a scroll area. takeCentralWidget detaches the form without deleting
// it and leaves it to the caller; scroll->setWidget then takes ownership. From here on
// centralWidget() is the scroll area and not the form.
void MainWindow::fitToScreen()
{
    // The form keeps its layout; a window smaller than it scrolls.
    QWidget* form = takeCentralWidget();
    form->setFixedSize(kFormWidth, kFormHeight);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("FormScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCentralWidget(scroll);
    setMinimumSize(640, 360);
    // The menu bar takes its height out of the window, so it is added here; otherwise the form
    // would lose its bottom rows and scroll from the start.
    resize(kFormWidth, kFormHeight + menuBar()->sizeHint().height());
    keepOnScreen(this);
}

// Shrinks the widget to the free part of its screen, then moves it inside. The size comes first
// because the furthest allowed position depends on it.
void MainWindow::keepOnScreen(QWidget* widget)
{
    QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Room for the title bar and the frame the window manager adds.
    const QRect room = screen->availableGeometry().adjusted(0, 0, -16, -48);
    const QSize size(std::min(widget->width(), room.width()), std::min(widget->height(), room.height()));
    if (size != widget->size())
        widget->resize(size);
    QPoint at = widget->pos();
    // QRect::right() is left + width - 1, so for a widget as wide as the room (left 0, width 1350)
    // the upper bound would be 1349 - 1350 = -1. std::max lifts it back to left, as std::clamp
    // needs an upper bound not below the lower one.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    if (at != widget->pos())
        widget->move(at);
}

void MainWindow::addKeys()
{
    // The current tab's Open button, from any tab that takes a map.
    auto* open = new QAction(QStringLiteral("Open a Map on This Tab"), this);
    open->setObjectName(QStringLiteral("ActionOpenForTab"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { OpenFileForTab(ui->tabWidget->currentIndex()); });
    addAction(open);

    // Zoom of the current tab's map; text boxes and spin boxes keep their keys.
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("MenuView"));
    struct ZoomKey {
        const char* name;
        const char* text;
        QList<QKeySequence> keys;
        double factor; // 0: the whole map
    };
    // Equal shares its key with plus on many keyboards, so zooming in works without Shift. 1.25
    // and 0.8 are reciprocals: one step in and one out give 1.25 * 0.8 = 1, the zoom before.
    const ZoomKey zooms[] = {
        {"ActionZoomIn", "Zoom In", {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                                     QKeySequence(Qt::CTRL | Qt::Key_Plus)}, 1.25},
        {"ActionZoomOut", "Zoom Out", {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)}, 0.8},
        {"ActionZoomFit", "Whole Map", {QKeySequence(Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_0)}, 0.0},
    };
    for (const ZoomKey& z : zooms) {
        QAction* action = view->addAction(QString::fromLatin1(z.text));
        action->setObjectName(QString::fromLatin1(z.name));
        action->setShortcuts(z.keys);
        // The factor is copied into the lambda: z refers to an element of the local array, which
        // is gone when the key is pressed.
        connect(action, &QAction::triggered, this, [this, factor = z.factor] { zoomCurrent(factor); });
    }
    view->addSeparator();
    view->addAction(open);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    QAction* tabHelp = help->addAction(QStringLiteral("Help for This Tab"), this, &MainWindow::OpenHelpWindow);
    tabHelp->setObjectName(QStringLiteral("ActionHelp"));
    tabHelp->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    help->addAction(QStringLiteral("Join Our Discord!"), this, &MainWindow::DiscordButton);
    help->addAction(QStringLiteral("Donations"), this, &MainWindow::DonateButton);

    // A zoom or pan on one tab shows the same part of the map on the others.
    for (QLabel* label : ui->displays) {
        auto* display = qobject_cast<MapDisplay*>(label);
        if (display != nullptr)
            connect(display, &MapDisplay::viewChanged, this, [this, display] { followView(display); });
    }
}

void MainWindow::zoomCurrent(double factor)
{
    // The tab index doubles as the display index, so the tabs and vm::Display must stay in the
    // same order.
    auto* display = qobject_cast<MapDisplay*>(ui->displays[static_cast<std::size_t>(ui->tabWidget->currentIndex())]);
    if (display == nullptr)
        return;
    if (factor <= 0)
        display->resetZoom();
    else
        display->zoomAt(QPointF(display->width() / 2.0, display->height() / 2.0), factor);
    // zoomAt and resetZoom do not emit viewChanged, so the other tabs are brought in step by hand.
    followView(display);
}

// Copies zoom and centre as they are, in map pixels. setView emits no viewChanged, which keeps the
// displays from answering one another without end; a zoom of 0 sends the others back to the fitted
// picture.
void MainWindow::followView(MapDisplay* from)
{
    for (QLabel* label : ui->displays) {
        auto* display = qobject_cast<MapDisplay*>(label);
        if (display != nullptr && display != from)
            display->setView(from->zoom(), from->centre());
    }
}

// Narrows each slider in place and puts a label with its value in the freed strip. Call it once: a
// second call would narrow the sliders again and add another set of labels.
void MainWindow::showSliderValues()
{
    const auto& table = vm::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].kind != vm::ControlKind::Slider)
            continue;
        // The cast is unchecked and rests on ui->controls having the order of vm::ControlTable()
        // and on a Slider entry being a QSlider.
        auto* slider = static_cast<QSlider*>(ui->controls[i]);
        const QRect g = slider->geometry();
        slider->setGeometry(g.x(), g.y(), g.width() - kSliderValueWidth, g.height());
        auto* value = new QLabel(slider->parentWidget());
        value->setObjectName(slider->objectName() + QStringLiteral("Value"));
        // g is still the geometry before narrowing. For x 10 and width 100 the slider now covers
        // 10 to 81, and the label starts at 109 - 28 + 4 = 85 and is 24 wide.
        value->setGeometry(g.right() - kSliderValueWidth + 4, g.y(), kSliderValueWidth - 4, g.height());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setNum(slider->value());
        connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
        slider->setToolTip(QString::fromLatin1(table[i].caption));
    }
}

void MainWindow::addModFolderRow()
{
    auto* group = findChild<QGroupBox*>(QStringLiteral("groupBox_8"));
    auto* caption = new QLabel(QStringLiteral("Mod Folder:"), group);
    caption->setObjectName(QStringLiteral("ModFolderCaption"));
    caption->setGeometry(12, 56, 70, 20);
    modFolderPath_ = new QLineEdit(group);
    modFolderPath_->setObjectName(QStringLiteral("ModFolderPath"));
    modFolderPath_->setReadOnly(true);
    modFolderPath_->setGeometry(85, 56, 510, 20);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), group);
    browse->setObjectName(QStringLiteral("ButtonModFolderBrowse"));
    browse->setGeometry(600, 55, 89, 22);
    // This form of connect is looked up by name at run time, so BrowseModFolder must stay a
    // declared slot with this signature.
    connect(browse, SIGNAL(released()), this, SLOT(BrowseModFolder()));
    showModFolder();
}

// Shows the folder chosen by the user if there is one, else the default folder if it exists, else
// a hint. Only the display changes; ws.ModFolder stays empty when the default is shown.
void MainWindow::showModFolder()
{
    if (modFolderPath_ == nullptr)
        return;
    QString text;
    QString tip;
    if (!ws.ModFolder.empty()) {
        text = fromLocal8(ws.ModFolder);
        tip = QStringLiteral("Mods are exported into this folder. The game lists the mods of its own mod folder.");
    } else {
        const std::string found = vm::DefaultModFolder();
        std::error_code ec;
        if (!found.empty() && std::filesystem::is_directory(found, ec)) {
            text = fromLocal8(found);
            tip = QStringLiteral("The game's mod folder, found on this computer.");
        } else {
            text = QStringLiteral("(not found: Browse to the game's mod folder, or you are asked at the export)");
            tip = QStringLiteral("The game's mod folder was not found where the game puts it.");
        }
    }
    modFolderPath_->setText(text);
    modFolderPath_->setCursorPosition(0);
    modFolderPath_->setToolTip(text + QStringLiteral("\n") + tip);
}

// The dialog starts in the chosen folder, else the default one, and falls back to ws.GlobalPath if
// that is empty or not a directory. An empty answer leaves the setting as it was.
void MainWindow::BrowseModFolder()
{
    if (busy_)
        return;
    std::string start = ws.ModFolder.empty() ? vm::DefaultModFolder() : ws.ModFolder;
    std::error_code ec;
    if (start.empty() || !std::filesystem::is_directory(start, ec))
        start = ws.GlobalPath;
    const std::string chosen = ws.ui.folder("Mod Folder", start);
    if (chosen.empty())
        return;
    ws.ModFolder = chosen;
    QSettings().setValue(QStringLiteral("export/modFolder"), fromLocal8(ws.ModFolder));
    showModFolder();
}
