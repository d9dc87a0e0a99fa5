/*
 * Runs the main window: most slots pass through run(), which copies the controls into the
 * workspace ws, does the matching vm function on one worker thread and copies the workspace back
 * to the controls. busy_ keeps a second press out while the window goes on repainting and
 * answering questions. After a press, tabs made from changed inputs are marked, and other parts of
 * the window are told the press's name. DisplayImage() and ShowPrepared() put pictures on the
 * display labels. Settings are read at the end of construction and written when a close goes
 * through.
 */
#include "app/MainWindow.h"

#include "app/DisplayColours.h"
#include "app/CountriesView.h"
#include "app/HelpWindow.h"
#include "app/MainWindowForm.h"
#include "colourmap/ColourMap.h"
#include "core/DisplayFrame.h"
#include "app/MapDisplay.h"
#include "app/Readout.h"
#include "core/HandlerGuard.h"
#include "core/Handlers.h"
#include "pipeline/DropRouting.h"
#include "core/Reference.h"
#include "checker/CheckModButton.h"
#include "export/Export.h"
#include "gamefiles/GameFiles.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "terrainmap/TerrainMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSettings>
#include <QTabBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The workspace holds text as local 8-bit strings, so text from Qt passes through here on its way
// in and through fromLocal8() on its way out. Characters that the local encoding lacks do not
// survive the trip.
std::string local8(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

// The size is passed along, so the whole string is converted and not just the part before a first
// null byte.
QString fromLocal8(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

// displayInfoOfLabel() searches only this list, so a display left out of it would count as an
// ordinary label and get background 0.
constexpr vm::Display kAllDisplays[] = {
    vm::Display::LandInput, vm::Display::TerrainInput, vm::Display::ProvSizeInput, vm::Display::BoundaryInput,
    vm::Display::ProvinceMap, vm::Display::StateMap, vm::Display::HeightMap, vm::Display::WorldNormal,
    vm::Display::ColourMap, vm::Display::RiverMap, vm::Display::TerrainMap, vm::Display::ExportMap,
};

// Display number and background number of a label; any label that is not a
// display gets 0 and 0.
vm::DisplayInfo displayInfoOfLabel(const QLabel* label)
{
    // The object name is the only link between a label and its display. A label whose name matches
    // no info.label falls through to the zero entry below.
    const QString name = label->objectName();
    for (vm::Display d : kAllDisplays) {
        const vm::DisplayInfo info = vm::DisplayInfoOf(d);
        if (name == QLatin1String(info.label))
            return info;
    }
    return {"", 0, 0};
}

struct Key {
    cv::Vec3b bgr;
    const char* name;
};

// A small key of a palette over the top-left corner of a display.
QLabel* makeLegend(QWidget* page, const char* name, const std::vector<Key>& keys)
{
    QString html = QStringLiteral("<table cellspacing='1' cellpadding='0'>");
    // Two keys go in each row. The nine river keys make five rows, the last holding a single key,
    // which the second test on k allows.
    for (std::size_t i = 0; i < keys.size(); i += 2) {
        html += QStringLiteral("<tr>");
        // The colours are stored blue first, as OpenCV does, and HTML wants red first, so the
        // bytes are read from index 2 down to 0. Each becomes two hex digits padded with a zero:
        // Vec3b(0, 252, 255) gives #fffc00.
        for (std::size_t k = i; k < i + 2 && k < keys.size(); ++k)
            html += QStringLiteral("<td bgcolor='#%1%2%3' width='12'>&nbsp;</td><td>&nbsp;%4&nbsp;&nbsp;</td>")
                        .arg(keys[k].bgr[2], 2, 16, QLatin1Char('0'))
                        .arg(keys[k].bgr[1], 2, 16, QLatin1Char('0'))
                        .arg(keys[k].bgr[0], 2, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(keys[k].name));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    auto* legend = new QLabel(page);
    legend->setObjectName(QString::fromLatin1(name));
    legend->setTextFormat(Qt::RichText);
    legend->setText(html);
    QFont font = legend->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    legend->setFont(font);
    legend->setAutoFillBackground(true);
    legend->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 220); border: 1px solid #888; }"));
    // No layout manages the legend, so it has to take its size from its text, after the font and
    // style are set.
    legend->adjustSize();
    legend->move(10, 10);
    legend->raise();
    return legend;
}

} // namespace

// With a null userInterface the workspace talks to the user through qtUi, which is built on this
// window; otherwise it uses the caller's object. The order in the body matters: the form comes
// first because the rest looks up its widgets, and the saved settings come near the end, when
// there are menus, controls and views for them to act on.
MainWindow::MainWindow(QWidget* parent, vm::UserInterface* userInterface)
    : QMainWindow(parent), ui(new Ui::MainWindow), qtUi(*this), ws(userInterface ? *userInterface : qtUi)
{
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Vellmark v2.2.0.2 by Quillon"));

    // One worker thread runs the presses, one at a time.
    workerContext_ = new QObject;
    // The object has no parent because Qt will not move a child object to another thread. Once it
    // is moved, calls queued on it run in worker_, which is how work() hands over a job.
    workerContext_->moveToThread(&worker_);
    worker_.start();

    // Shown over the display while a press runs: what runs, and that it runs.
    busyPanel_ = new QWidget(ui->centralWidget);
    // The panel is a child of the central widget and not of a page: setBusy() disables the pages,
    // and the panel must show whichever tab is open.
    busyPanel_->setObjectName(QStringLiteral("BusyPanel"));
    busyPanel_->setGeometry(360, 230, 700, 60);
    busyPanel_->setAutoFillBackground(true);
    auto* busyLayout = new QHBoxLayout(busyPanel_);
    busyText_ = new QLabel(busyPanel_);
    busyText_->setObjectName(QStringLiteral("BusyText"));
    auto* busyBar = new QProgressBar(busyPanel_);
    busyBar->setRange(0, 0); // moves for as long as the press runs
    busyBar->setTextVisible(false);
    busyLayout->addWidget(busyText_, 1);
    busyLayout->addWidget(busyBar, 1);
    busyPanel_->hide();

    // A stale map says so on its display; its tab's title turns red.
    for (int tab = 0; tab < 11; ++tab) {
        // Tabs 0 to 10 get a banner and tab 11 has none; showStaleness() stops at the same number,
        // so the two loops must change together.
        auto* banner = new QLabel(ui->pages[static_cast<std::size_t>(tab)]);
        banner->setObjectName(QStringLiteral("StaleBanner%1").arg(tab));
        // Near the left, where a window narrower than the form still shows it.
        banner->setGeometry(300, 10, 620, 40);
        banner->setWordWrap(true);
        banner->setAutoFillBackground(true);
        banner->setStyleSheet(QStringLiteral("background: #fff3cd; color: #8a1c1c; border: 1px solid #8a1c1c;"));
        banner->setText(QStringLiteral("Out of date: made from inputs that have changed since. Press this tab's "
                                       "button again."));
        banner->hide();
        staleBanners_[static_cast<std::size_t>(tab)] = banner;
    }

    for (QProgressBar* bar : ui->progressBars)
        bar->hide();

    // The state is set in ws.form and not on the check box, because workspaceToForm() copies
    // ws.form over the widgets and would undo a change made only there.
    ws.form.setEnabled("ProvRiverCross", false);
    ws.form.setChecked("ProvRiverCross", false);
    workspaceToForm();
    connect(findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries")), &QCheckBox::toggled, this,
            [this] { followCountries(); });

    const vm::Display blankOrder[] = {
        vm::Display::LandInput, vm::Display::TerrainInput, vm::Display::ProvSizeInput, vm::Display::ProvinceMap,
        vm::Display::BoundaryInput, vm::Display::HeightMap, vm::Display::WorldNormal, vm::Display::ColourMap,
        vm::Display::RiverMap, vm::Display::TerrainMap, vm::Display::StateMap, vm::Display::ExportMap,
    };
    // With Valid false the empty matrix is not used: DisplayImage() puts the display's background
    // picture in its place.
    for (vm::Display d : blankOrder)
        DisplayImage(cv::Mat(), ui->display(d), false);

    setAcceptDrops(true);

    struct Wire {
        const char* widget;
        const char* slot;
    };
    // The slots are given as strings that Qt looks up at run time, so a misspelt one still
    // compiles and shows up only as a warning when connect() fails.
    const Wire wiring[] = {
        {"HelpButton01", SLOT(OpenHelpWindow())},
        {"HelpButton01_2", SLOT(DiscordButton())},
        {"HelpButton01_3", SLOT(DonateButton())},
        {"ButtonExportOpenFile", SLOT(ExportOpenFile_Pressed())},
        {"ButtonExportToGame", SLOT(ExportToGame_Pressed())},
        {"ButtonCheckMod", SLOT(CheckMod_Pressed())},
        {"ButtonStateOpenFile", SLOT(ButtonStateOpenFile_Pressed())},
        {"ButtonGenerateStates", SLOT(ButtonGenerateStates_Pressed())},
        {"ButtonGenerateTerrain", SLOT(ButtonGenerateTerrain_Pressed())},
        {"ButtonTerrainMapOpenFile", SLOT(ButtonTerrainMapOpenFile_Pressed())},
        {"ButtonRiverOutputOpenFile", SLOT(ButtonRiverOutputOpenFile_Pressed())},
        {"ButtonGenerateRiverMap", SLOT(ButtonGenerateRiverMap_Pressed())},
        {"ButtonColourMapImageOutputFolder", SLOT(ButtonColourMapImageOutputFolder_Pressed())},
        {"ButtonGenerateColourMapTerrain", SLOT(ButtonGenerateColourMapTerrain_Pressed())},
        {"ButtonWorldNormalSave", SLOT(WorldNormalSave_Pressed())},
        {"ButtonWorldNormalUpdate", SLOT(WorldNormalUpdate_Pressed())},
        {"HeightMapGenerate", SLOT(HeightMapGenerate_Pressed())},
        {"HeightMapSaveToFile", SLOT(HeightMapSaveToFile_Pressed())},
        {"HeightMapScaleUpdate", SLOT(HeightMapScaleUpdate_Pressed())},
        {"SeaLevelIndicator", SLOT(HeightMapIndicator())},
        {"ButtonTerrainPlains", SLOT(TerrainPlains_Pressed())},
        {"ButtonTerrainSave", SLOT(TerrainSave_Pressed())},
        {"ButtonProvinceSave", SLOT(ProvinceSave_Pressed())},
        {"ButtonGenerateProvinces", SLOT(GenerateProvinces_Pressed())},
        {"ButtonProvSizeMerc", SLOT(ProvSizeMerc_Pressed())},
        {"ButtonProvSizeSave", SLOT(ProvSizeSave_Pressed())},
        {"ButtonProvSizeUni", SLOT(ProvSizeUni_Pressed())},
        {"ButtonLandMapSave", SLOT(LandMapSave_Pressed())},
        {"ButtonLandHeightMapOpenFile", SLOT(LandHeightMapOpenFile_Pressed())},
        {"ButtonLandHeightMapLoad", SLOT(LandHeightMapLoad_Pressed())},
    };
    for (const Wire& w : wiring) {
        auto* button = findChild<QAbstractButton*>(QString::fromLatin1(w.widget));
        // A widget name missing from the form stops a debug build here. Q_ASSERT checks nothing in
        // a release build, so a renamed widget needs a debug run.
        Q_ASSERT(button != nullptr);
        connect(button, SIGNAL(released()), this, w.slot);
    }
    // The number is the tab index that OpenFileForTab() switches on. Tabs 5, 7 and 11 have no
    // entry here and no case there.
    const std::pair<const char*, int> openButtons[] = {
        {"ButtonLandMapOpen", 0},    {"ButtonTerrainOpen", 1},   {"ButtonProvSizeOpen", 2},
        {"ButtonBoundaryOpen", 3},   {"ButtonProvincesOpen", 4}, {"ButtonHeightMapOpen", 6},
        {"ButtonColourMapOpen", 8},  {"ButtonRiverMapOpen", 9},  {"ButtonTerrainMapOpen", 10},
    };
    for (const auto& [name, tab] : openButtons) {
        auto* button = findChild<QAbstractButton*>(QString::fromLatin1(name));
        Q_ASSERT(button != nullptr);
        // The form tab = tab makes a copy for the lambda: C++17 does not let a lambda capture a
        // structured binding by its name alone, and the loop variable is gone when the button is
        // released.
        connect(button, &QAbstractButton::released, this, [this, tab = tab] { OpenFileForTab(tab); });
    }
    // Keys of the palettes a modder reads the maps by.
    using namespace vm;
    makeLegend(ui->pages[1], "LegendTerrainInput",
               {{colour::Plains, "Plains"}, {colour::Hills, "Hills"}, {colour::Forest, "Forest"},
                {colour::Jungle, "Jungle"}, {colour::Marsh, "Marsh"}, {colour::Mountain, "Mountain"},
                {colour::Desert, "Desert"}, {colour::Urban, "Urban"}, {colour::Ocean, "Ocean"},
                {colour::Lakes, "Lakes"}});
    makeLegend(ui->pages[9], "LegendRivers",
               {{river::Green, "Source"}, {river::Red, "Tributary end"}, {cv::Vec3b(0, 252, 255), "Branching"},
                {river::LightBlue, "Small river"}, {river::SkyBlue, "River"}, {river::DarkBlue, "Large river"},
                {river::DeepestBlue, "Largest river"}, {river::White, "Land"}, {river::Grey, "Sea and lakes"}});
    makeLegend(ui->pages[10], "LegendTerrainMap",
               {{terrain::T0, "Grass"}, {terrain::T5, "Farmland"}, {terrain::T4, "Forest"},
                {terrain::T1, "Dense forest"}, {terrain::T21, "Jungle"}, {terrain::T9, "Marsh"},
                {terrain::T17, "Hills"}, {terrain::T2, "Inner hills"}, {terrain::T20, "Mountain, low"},
                {terrain::T11, "Mountain, middle"}, {terrain::T16, "Mountain, high"}, {terrain::T3, "Desert"},
                {terrain::T7, "Desert speckles"}, {terrain::T12, "Desert boundary"}, {app::kUrbanShown, "Urban"},
                {terrain::T15, "Ocean"}});
    readout_ = new app::Readout(*this, ui->pages);
    // The countries view works on the export tab's page and on that tab's display. qobject_cast
    // yields null if the label is not a MapDisplay, so the form has to create it as one.
    countries_ = new app::CountriesView(*this, ui->pages[11],
                                        qobject_cast<MapDisplay*>(ui->display(vm::Display::ExportMap)));
    connect(countries_, &app::CountriesView::edited, this, [this] { updateProjectActions(); });
    // This is connected before restoreSettings() runs, so switching to a remembered tab updates
    // the project actions as a click on the tab would.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this] { updateProjectActions(); });
    buildProjectMenus();
    addKeys();
    showSliderValues();
    addModFolderRow();
    fitToScreen();
    // A remembered geometry may come from another screen layout, so keepOnScreen() follows it; in
    // the other order the restored position would have the last word.
    restoreSettings();
    keepOnScreen(this);
}

MainWindow::~MainWindow()
{
    // quit() ends the worker's event loop and wait() blocks until the thread has finished. Only
    // then may this thread delete workerContext_, which belongs to the worker while it runs. The
    // form goes last.
    worker_.quit();
    worker_.wait();
    delete workerContext_;
    delete ui;
}

// Takes one press from start to end: controls to workspace, the job on the worker, workspace to
// controls, then the marks and follow-ups. It returns only when the job is done, so callers may
// pass lambdas that refer to their own locals. handlerName also selects the tab named in the busy
// text and goes to the history and the follow-ups.
void MainWindow::run(const std::string& handlerName, const std::function<void()>& handler)
{
    // work() keeps this thread's events moving, so a drop or another call can arrive here while a
    // job runs. It is dropped, not queued.
    if (busy_)
        return;
    // The job runs off the window's thread, where widgets must not be touched, so it gets the
    // control values from ws.form. The river tick and the export state are noted before the job
    // because both are compared or used after it.
    formToWorkspace();
    const bool riverCross = ws.form.checked("ProvRiverCross");
    const std::string exportedBefore = watchExport(handlerName);
    // Through the history: a press that changes maps can be undone.
    work(handlerName, [&] { history_.run(handlerName, handler); });
    workspaceToForm();
    showStaleness();
    afterWork(handlerName, exportedBefore);
    // A river map ticks "Provinces Don't Cross Rivers" (and its loss unticks
    // it): the next provinces change, so the Province Map tab says why.
    if (ws.form.checked("ProvRiverCross") != riverCross)
        noteRiverCrossing(ws.form.checked("ProvRiverCross"));
    if (countries_)
        countries_->afterPress(handlerName);
    if (afterPress)
        afterPress(handlerName);
    // closeEvent() sets this flag when the user agrees to wait. busy_ is false again by now, so
    // the close() here gets past the check that held up the first one.
    if (closeAfterPress_)
        close();
}

void MainWindow::work(const std::string& label, const std::function<void()>& job)
{
    setBusy(true, label);
    // The job runs on the worker; this thread waits in its own event loop,
    // so the window repaints and the job's questions and messages, which
    // QtUserInterface brings over to this thread, are answered as they come.
    QEventLoop loop;
    QMetaObject::invokeMethod(
        workerContext_,
        [&loop, &job] {
            // The lambda refers to loop and job on the waiting thread's stack, which stay alive
            // because work() does not return before the quit below.
            job();
            // The quit is queued on the loop's own thread. A short job may finish before exec()
            // has begun; a direct quit() would then be lost and the loop would wait forever, while
            // a queued one is handled once the loop runs.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    loop.exec();
    setBusy(false, label);
}

// Calls must come in pairs, true and then false, because Qt keeps override cursors on a stack and
// each restore takes off one.
void MainWindow::setBusy(bool busy, const std::string& handlerName)
{
    // This is set before showBusyText() is called below, since that function returns at once while
    // busy_ is false.
    busy_ = busy;
    for (QWidget* page : ui->pages)
        page->setEnabled(!busy);
    if (busy) {
        const std::string tab = vm::StepOfHandler(handlerName).tab;
        busyStep_ = QStringLiteral("Working: %1").arg(QString::fromStdString(tab));
        busyStage_.clear();
        // -1 means that no percentage has been reported, so showBusyText() leaves it out; 0 is
        // shown as (0%).
        busyPercent_ = -1;
        showBusyText();
        busyPanel_->raise();
        busyPanel_->show();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        busyPanel_->hide();
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::showStatus(const std::string& stage)
{
    busyStage_ = QString::fromLocal8Bit(stage.c_str());
    showBusyText();
}

void MainWindow::showPercent(int percent)
{
    busyPercent_ = percent;
    showBusyText();
}

// Puts the line together from the step, the stage and the percentage. A step "Working: X" alone
// reads "Working: X ..."; with stage "Reading" and 40 it reads "Working: X: Reading (40%)".
// Reports that come while no press runs change only the stored values, which setBusy() clears at
// the next start.
void MainWindow::showBusyText()
{
    if (!busy_)
        return;
    QString text = busyStep_;
    text += busyStage_.isEmpty() ? QStringLiteral(" ...") : QStringLiteral(": ") + busyStage_;
    if (busyPercent_ >= 0)
        text += QStringLiteral(" (%1%)").arg(busyPercent_);
    busyText_->setText(text);
}

void MainWindow::showFigures(vm::Display display, const std::string& text, bool warning)
{
    // The array is indexed by the display's number and may hold null for a display without a
    // figures label; such a call does nothing.
    QLabel* label = ui->figures[static_cast<std::size_t>(display)];
    if (label == nullptr)
        return;
    label->setText(QString::fromLocal8Bit(text.c_str()));
    label->setStyleSheet(warning ? QStringLiteral("color: rgb(170, 20, 20); font-weight: bold;") : QString());
}

void MainWindow::noteRiverCrossing(bool ticked)
{
    QLabel* label = ui->figures[static_cast<std::size_t>(vm::Display::ProvinceMap)];
    if (label == nullptr)
        return;
    QString text = label->text();
    // Both notes open with the same quoted title, so a search for it finds either one. Cutting
    // from there to the end replaces the earlier note instead of adding a second, and keeps the
    // figures before it.
    const int earlier = text.indexOf(QStringLiteral("\"Provinces Don't Cross Rivers\""));
    if (earlier >= 0)
        text.truncate(earlier);
    text += ticked ? QStringLiteral("\n\"Provinces Don't Cross Rivers\" was ticked because a river map now exists: "
                                    "the next provinces keep off its rivers.")
                   : QStringLiteral("\n\"Provinces Don't Cross Rivers\" was unticked: there is no river map now.");
    label->setText(text.trimmed());
}

// Brings the tab titles, tooltips and banners in line with the pipeline's list of stale tabs. Each
// tab is set both ways, so a map that has been made again loses its marks.
void MainWindow::showStaleness()
{
    const std::vector<int> stale = pipeline_.staleTabs();
    QTabBar* bar = ui->tabWidget->tabBar();
    for (int tab = 0; tab < 11; ++tab) {
        const bool isStale = std::find(stale.begin(), stale.end(), tab) != stale.end();
        // An invalid QColor() makes the tab bar go back to its default text colour.
        bar->setTabTextColor(tab, isStale ? QColor(170, 20, 20) : QColor());
        bar->setTabToolTip(tab, isStale ? QStringLiteral("Out of date: made from inputs that have changed since")
                                        : QString());
        staleBanners_[static_cast<std::size_t>(tab)]->setVisible(isStale);
        if (isStale)
            staleBanners_[static_cast<std::size_t>(tab)]->raise();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While a press runs the event is ignored whatever the answer, so the window stays. Yes only
    // sets closeAfterPress_, which run() tests as its last step.
    if (busy_) {
        const bool wait = QMessageBox::question(this, QStringLiteral("Step Still Running"),
                                                QStringLiteral("A step is still running. Close the window when it "
                                                               "has finished?"),
                                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        closeAfterPress_ = wait;
        event->ignore();
        return;
    }
    // A false answer keeps the window open. The settings are written after this question, so a
    // close that is called off saves nothing.
    if (!askToKeepWork()) {
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

void MainWindow::restoreSettings()
{
    QSettings settings;
    const int tab = settings.value(QStringLiteral("window/tab"), 0).toInt();
    // The stored number is checked against the tabs there are now, because a value outside that
    // range cannot select a page.
    if (tab >= 0 && tab < ui->tabWidget->count())
        ui->tabWidget->setCurrentIndex(tab);
    const QByteArray geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // A remembered mod folder that has gone is forgotten: the export then
    // looks for the game's own again.
    const QString modFolder = settings.value(QStringLiteral("export/modFolder")).toString();
    std::error_code ec;
    // A folder already in the workspace wins over the remembered one. This overload of
    // is_directory() reports trouble through ec and returns false, so an unreachable path does not
    // throw during start-up.
    if (!modFolder.isEmpty() && ws.ModFolder.empty() && std::filesystem::is_directory(local8(modFolder), ec))
        ws.ModFolder = local8(modFolder);
    // Check Mod starts at the mod exported last, in this run or an earlier one.
    const QString lastMod = settings.value(QStringLiteral("export/lastMod")).toString();
    if (!lastMod.isEmpty() && ws.LastExportedMod.empty() && std::filesystem::is_directory(local8(lastMod), ec))
        ws.LastExportedMod = local8(lastMod);
    restoreControls();
    // The row is refreshed after ws.ModFolder has its final value, so that it shows the restored
    // folder.
    showModFolder();
}

void MainWindow::saveSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("window/tab"), ui->tabWidget->currentIndex());
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    // An empty folder is not written, so a path stored earlier stays in the settings instead of
    // being replaced by nothing.
    if (!ws.ModFolder.empty())
        settings.setValue(QStringLiteral("export/modFolder"), fromLocal8(ws.ModFolder));
    if (!ws.LastExportedMod.empty())
        settings.setValue(QStringLiteral("export/lastMod"), fromLocal8(ws.LastExportedMod));
    saveControls();
}

// Maps a tab index to that tab's loader, called with its default arguments as no file was dropped.
// An index without a case does nothing.
void MainWindow::OpenFileForTab(int tab)
{
    switch (tab) {
    case 0: LandMapLoad_Pressed(); break;
    case 1: TerrainLoad_Pressed(); break;
    case 2: ProvSizeLoad_Pressed(); break;
    case 3: ButtonBoundaryMapLoad_Pressed(); break;
    case 4: LoadProvinces_Pressed(); break;
    case 6: HeightMapLoad_Pressed(); break;
    case 8: ButtonGenerateColourMapImage_Pressed(); break;
    case 9: ButtonLoadRiverMap_Pressed(); break;
    // The name given to run() is the same one the LoadTerrainTexture slot passes, so whatever
    // follows a press treats a picked file and a dropped one alike. An empty path skips the load.
    case 10:
        // The terrain map's loader takes only drops; the button asks first.
        run("LoadTerrainTexture", [this] {
            const std::string path = ws.ui.openFile("Open Terrain Map", ws.GlobalPath, vm::kImageFilter);
            if (!path.empty())
                vm::LoadTerrainTexture(ws, path);
        });
        break;
    default: break;
    }
}

QLabel* MainWindow::displayLabel(vm::Display display) const
{
    return ui->display(display);
}

QProgressBar* MainWindow::progressBar(vm::ProgressBar bar) const
{
    return ui->progressBar(bar);
}

// Row i of the control table describes ui->controls[i], so both must keep the same order. The
// casts are unchecked and rely on c.kind matching the widget's real class; a table row of the
// wrong kind would be undefined behaviour.
void MainWindow::formToWorkspace()
{
    const auto& table = vm::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const vm::ControlSpec& c = table[i];
        QWidget* w = ui->controls[i];
        switch (c.kind) {
        case vm::ControlKind::SpinBox: ws.form.setValue(c.name, static_cast<QSpinBox*>(w)->value()); break;
        case vm::ControlKind::Slider: ws.form.setValue(c.name, static_cast<QSlider*>(w)->value()); break;
        case vm::ControlKind::CheckBox: ws.form.setChecked(c.name, static_cast<QCheckBox*>(w)->isChecked()); break;
        case vm::ControlKind::LineEdit: ws.form.setText(c.name, local8(static_cast<QLineEdit*>(w)->text())); break;
        }
    }
}

void MainWindow::workspaceToForm()
{
    const auto& table = vm::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const vm::ControlSpec& c = table[i];
        QWidget* w = ui->controls[i];
        // Setting a value must not run another slot (SeaLevelIndicator).
        const QSignalBlocker blocker(w);
        switch (c.kind) {
        case vm::ControlKind::SpinBox: static_cast<QSpinBox*>(w)->setValue(ws.form.value(c.name)); break;
        case vm::ControlKind::Slider: static_cast<QSlider*>(w)->setValue(ws.form.value(c.name)); break;
        case vm::ControlKind::CheckBox: static_cast<QCheckBox*>(w)->setChecked(ws.form.checked(c.name)); break;
        case vm::ControlKind::LineEdit: {
            auto* edit = static_cast<QLineEdit*>(w);
            const QString text = fromLocal8(ws.form.text(c.name));
            // setText() moves the cursor to the end and clears the selection and the undo steps of
            // the field, so an unchanged text is left alone.
            if (edit->text() != text)
                edit->setText(text);
            break;
        }
        }
        w->setEnabled(ws.form.enabled(c.name));
    }
    // The signals were blocked above, so the check box's toggled signal did not reach
    // followCountries(). The loop has also set the slider's enabled state without regard to the
    // tick, which this call corrects.
    followCountries();
}

// Enables the slider only when ws.form allows it and the box is ticked. The tick is read from the
// widget, because ws.form gets it only at the next press while the slider must follow each click.
void MainWindow::followCountries()
{
    // Country Size only acts with Countries ticked.
    const auto& table = vm::ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::string(table[i].name) == "SliderCountrySize")
            ui->controls[i]->setEnabled(ws.form.enabled("SliderCountrySize") &&
                                        findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"))->isChecked());
}

void MainWindow::OpenHelpWindow()
{
    helpWindow = new HelpWindow(this);
    // The main window's tab index is used as the help page number, so the help pages must stay in
    // the order of the main tabs.
    helpWindow->openTab(ui->tabWidget->currentIndex());
    helpWindow->show();
    keepOnScreen(helpWindow);
}

// Opening a page does not go through run(): nothing is copied to or from the controls and the
// history gets no entry.
void MainWindow::DiscordButton()
{
    ws.ui.openUrl(VELLMARK_COMMUNITY_URL);
}

void MainWindow::DonateButton()
{
    ws.ui.openUrl(VELLMARK_DONATION_URL);
}

// __func__ is the bare name of this slot, and it is taken outside the lambda, where it would be
// "operator()" instead. The slots below do the same, so renaming one changes the name that run()
// passes to StepOfHandler(), watchExport() and the history.
void MainWindow::LandMapLoad_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::LandMapLoad_Pressed(ws, local8(DragPath)); });
}

void MainWindow::LandMapSave_Pressed()
{
    run(__func__, [&] { vm::LandMapSave_Pressed(ws); });
}

void MainWindow::LandHeightMapOpenFile_Pressed()
{
    run(__func__, [&] { vm::LandHeightMapOpenFile_Pressed(ws); });
}

void MainWindow::LandHeightMapLoad_Pressed()
{
    run(__func__, [&] { vm::LandHeightMapLoad_Pressed(ws); });
}

void MainWindow::TerrainLoad_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::TerrainLoad_Pressed(ws, local8(DragPath)); });
}

void MainWindow::TerrainPlains_Pressed()
{
    run(__func__, [&] { vm::TerrainPlains_Pressed(ws); });
}

void MainWindow::TerrainSave_Pressed()
{
    run(__func__, [&] { vm::TerrainSave_Pressed(ws); });
}

void MainWindow::ProvSizeLoad_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::ProvSizeLoad_Pressed(ws, local8(DragPath)); });
}

void MainWindow::ProvSizeMerc_Pressed()
{
    run(__func__, [&] { vm::ProvSizeMerc_Pressed(ws); });
}

void MainWindow::ProvSizeUni_Pressed()
{
    run(__func__, [&] { vm::ProvSizeUni_Pressed(ws); });
}

void MainWindow::ProvSizeSave_Pressed()
{
    run(__func__, [&] { vm::ProvSizeSave_Pressed(ws); });
}

void MainWindow::ButtonBoundaryMapLoad_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::ButtonBoundaryMapLoad_Pressed(ws, local8(DragPath)); });
}

// Takes two paths, one for the definitions and one for the province picture, where the other
// loaders take one. Both are converted inside the job, which is fine by reference because run()
// waits for it.
void MainWindow::LoadProvinces_Pressed(QString DefDragPath, QString PrvDragPath)
{
    run(__func__, [&] { vm::LoadProvinces_Pressed(ws, local8(DefDragPath), local8(PrvDragPath)); });
}

void MainWindow::GenerateProvinces_Pressed()
{
    run(__func__, [&] { vm::GenerateProvinces_Pressed(ws); });
}

void MainWindow::ProvinceSave_Pressed()
{
    run(__func__, [&] { vm::ProvinceSave_Pressed(ws); });
}

void MainWindow::ButtonGenerateStates_Pressed()
{
    run(__func__, [&] { vm::ButtonGenerateStates_Pressed(ws); });
}

void MainWindow::ButtonStateOpenFile_Pressed()
{
    run(__func__, [&] { vm::ButtonStateOpenFile_Pressed(ws); });
}

void MainWindow::HeightMapLoad_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::HeightMapLoad_Pressed(ws, local8(DragPath)); });
}

void MainWindow::HeightMapGenerate_Pressed()
{
    run(__func__, [&] { vm::HeightMapGenerate_Pressed(ws); });
}

void MainWindow::HeightMapScaleUpdate_Pressed()
{
    run(__func__, [&] { vm::HeightMapScaleUpdate_Pressed(ws); });
}

void MainWindow::HeightMapUpdate()
{
    run(__func__, [&] { vm::HeightMapUpdate(ws); });
}

// Wired to the released() signal of SeaLevelIndicator, so it follows the user's click. Going
// through run() means the control values are copied to the workspace before the indicator is
// drawn.
void MainWindow::HeightMapIndicator()
{
    run(__func__, [&] { vm::HeightMapIndicator(ws); });
}

void MainWindow::HeightMapSaveToFile_Pressed()
{
    run(__func__, [&] { vm::HeightMapSaveToFile_Pressed(ws); });
}

void MainWindow::WorldNormalUpdate_Pressed()
{
    run(__func__, [&] { vm::WorldNormalUpdate_Pressed(ws); });
}

void MainWindow::WorldNormalSave_Pressed()
{
    run(__func__, [&] { vm::WorldNormalSave_Pressed(ws); });
}

void MainWindow::ButtonGenerateColourMapImage_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::ButtonGenerateColourMapImage_Pressed(ws, local8(DragPath)); });
}

void MainWindow::ButtonGenerateColourMapTerrain_Pressed()
{
    run(__func__, [&] { vm::ButtonGenerateColourMapTerrain_Pressed(ws); });
}

void MainWindow::ButtonColourMapImageOutputFolder_Pressed()
{
    run(__func__, [&] { vm::ButtonColourMapImageOutputFolder_Pressed(ws); });
}

void MainWindow::ButtonLoadRiverMap_Pressed(QString DragPath)
{
    run(__func__, [&] { vm::ButtonLoadRiverMap_Pressed(ws, local8(DragPath)); });
}

void MainWindow::ButtonGenerateRiverMap_Pressed()
{
    run(__func__, [&] { vm::ButtonGenerateRiverMap_Pressed(ws); });
}

void MainWindow::ButtonRiverOutputOpenFile_Pressed()
{
    run(__func__, [&] { vm::ButtonRiverOutputOpenFile_Pressed(ws); });
}

void MainWindow::LoadTerrainTexture(QString DragPath)
{
    run(__func__, [&] { vm::LoadTerrainTexture(ws, local8(DragPath)); });
}

void MainWindow::ButtonGenerateTerrain_Pressed()
{
    run(__func__, [&] { vm::ButtonGenerateTerrain_Pressed(ws); });
}

void MainWindow::ButtonTerrainMapOpenFile_Pressed()
{
    run(__func__, [&] { vm::ButtonTerrainMapOpenFile_Pressed(ws); });
}

void MainWindow::ExportOpenFile_Pressed()
{
    run(__func__, [&] { vm::ExportOpenFile_Pressed(ws); });
}

void MainWindow::ExportToGame_Pressed()
{
    run(__func__, [&] { vm::ExportToGame_Pressed(ws); });
    // The next export goes to the same game mod folder without asking again.
    if (!ws.LastExportedMod.empty()) {
        // The remembered folder is the parent of the exported mod: an export to games/mod/mymod
        // leaves games/mod. Both paths are stored at once, so they do not depend on a later normal
        // close.
        ws.ModFolder = std::filesystem::path(ws.LastExportedMod).parent_path().string();
        QSettings().setValue(QStringLiteral("export/modFolder"), fromLocal8(ws.ModFolder));
        QSettings().setValue(QStringLiteral("export/lastMod"), fromLocal8(ws.LastExportedMod));
        showModFolder();
    }
}

void MainWindow::CheckMod_Pressed()
{
    run(__func__, [&] { vm::CheckMod_Pressed(ws); });
}

void MainWindow::ShowCountries_Pressed(bool rebuild)
{
    // run() would return silently while busy, and showBuilt() would then be called without a new
    // build. Testing here skips both, and buildPress() as well.
    if (busy_)
        return;
    run(__func__, countries_->buildPress(rebuild));
    countries_->showBuilt();
}

// This and the next three act on the edits kept by the countries view. They are separate from
// history_, which records whole presses.
bool MainWindow::undoEdit()
{
    return countries_->undo();
}

bool MainWindow::redoEdit()
{
    return countries_->redo();
}

bool MainWindow::canUndoEdit() const
{
    return countries_->canUndo();
}

bool MainWindow::canRedoEdit() const
{
    return countries_->canRedo();
}

// Shows Src on a label, or the label's background picture when Valid is false. Src is taken by
// value, so pointing it at another picture below does not change the caller's matrix; copying a
// cv::Mat copies its header and shares the pixels.
void MainWindow::DisplayImage(cv::Mat Src, QLabel* DisplayWindow, bool Valid)
{
    if (DisplayWindow == nullptr)
        return;
    const vm::DisplayInfo info = displayInfoOfLabel(DisplayWindow);
    auto* zoomable = qobject_cast<MapDisplay*>(DisplayWindow);
    if (!Valid) {
        // The blank pictures are read once; nothing is ever written beside them.
        auto it = backgrounds_.find(info.background);
        if (it == backgrounds_.end())
            it = backgrounds_
                     .emplace(info.background,
                              cv::imread(vm::ReferencePath("BG" + std::to_string(info.background) + ".png"),
                                         cv::IMREAD_COLOR))
                     .first;
        // The picture is kept under its background number, so displays with the same number share
        // it. imread() returns an empty matrix when it cannot read the file, and that result is
        // kept too, so the file is not tried again.
        Src = it->second;
    }
    // A zoomable display also gets the full map, or an empty matrix when there is none, so that no
    // earlier map stays behind the blank picture.
    if (zoomable)
        zoomable->setMap(Valid ? Src : cv::Mat());

    const cv::Mat frame = vm::ComposeDisplayFrame(Src, DisplayWindow->width(), DisplayWindow->height());
    if (frame.empty()) {
        DisplayWindow->setPixmap(QPixmap());
        return;
    }
    // This QImage only borrows the pixels of frame, and frame.step gives the row length in bytes,
    // padding included. rgbSwapped() swaps red and blue into a new image with its own memory, so
    // the pixmap does not depend on frame after this function ends.
    const QImage image(frame.data, frame.cols, frame.rows, static_cast<int>(frame.step), QImage::Format_RGB888);
    DisplayWindow->setPixmap(QPixmap::fromImage(image.rgbSwapped()));
}

// Takes pictures that are ready made, frame for the label and full for a zoomable display, so
// nothing is composed here. A null frame clears the label.
void MainWindow::ShowPrepared(QLabel* DisplayWindow, const QImage& frame, const QImage& full)
{
    if (DisplayWindow == nullptr)
        return;
    if (auto* zoomable = qobject_cast<MapDisplay*>(DisplayWindow))
        zoomable->setImage(full);
    DisplayWindow->setPixmap(frame.isNull() ? QPixmap() : QPixmap::fromImage(frame));
}

void MainWindow::UpdateGlobalPath(QString Path)
{
    ws.UpdateGlobalPath(local8(Path));
}

// Qt sends a drop only to a widget that accepted the drag. Every kind of drag is accepted here,
// and what it holds is looked at in dropEvent().
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::vector<vm::DroppedFile> files;
    if (event->mimeData() != nullptr) {
        // Each URL adds one entry, and one that is no local file adds empty strings, so the number
        // and order of entries match the drop. Full decoding turns a name such as a%20b.png into
        // "a b.png".
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                files.push_back({local8(url.fileName(QUrl::FullyDecoded)), local8(url.toLocalFile())});
            else
                files.push_back({std::string(), std::string()});
        }
    }
    // The tab is read once, before the job starts. The tab bar is not disabled during a press, so
    // reading it later could give a tab other than the one the files were dropped on.
    const int tab = ui->tabWidget->currentIndex();
    run(vm::LoaderOfTab(tab), [&] { vm::DropFiles(ws, tab, files); });
    event->acceptProposedAction();
}
