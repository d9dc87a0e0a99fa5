#include "app/MainWindow.h"

#include "app/HelpWindow.h"
#include "app/MainWindowForm.h"
#include "colourmap/ColourMap.h"
#include "core/DisplayFrame.h"
#include "core/DropRouting.h"
#include "core/HandlerGuard.h"
#include "core/Reference.h"
#include "checker/CheckModButton.h"
#include "export/Export.h"
#include "gamefiles/GameFiles.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "terrainmap/TerrainMap.h"

#include <QCheckBox>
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

#include <string>
#include <vector>

namespace {

std::string local8(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

QString fromLocal8(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

constexpr vm::Display kAllDisplays[] = {
    vm::Display::LandInput, vm::Display::TerrainInput, vm::Display::ProvSizeInput, vm::Display::BoundaryInput,
    vm::Display::ProvinceMap, vm::Display::StateMap, vm::Display::HeightMap, vm::Display::WorldNormal,
    vm::Display::ColourMap, vm::Display::RiverMap, vm::Display::TerrainMap, vm::Display::ExportMap,
};

// Display number and background number of a label; any label that is not a
// display gets 0 and 0.
vm::DisplayInfo displayInfoOfLabel(const QLabel* label)
{
    const QString name = label->objectName();
    for (vm::Display d : kAllDisplays) {
        const vm::DisplayInfo info = vm::DisplayInfoOf(d);
        if (name == QLatin1String(info.label))
            return info;
    }
    return {"", 0, 0};
}

} // namespace

MainWindow::MainWindow(QWidget* parent, vm::UserInterface* userInterface)
    : QMainWindow(parent), ui(new Ui::MainWindow), qtUi(*this), ws(userInterface ? *userInterface : qtUi)
{
    ui->setupUi(this);
    setMinimumSize(1421, 682);
    setMaximumSize(1421, 682);
    ui->tabWidget->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Vellmark v2.2.0.2 by Quillon"));

    for (QProgressBar* bar : ui->progressBars)
        bar->hide();

    ws.form.setEnabled("ProvRiverCross", false);
    ws.form.setChecked("ProvRiverCross", false);
    workspaceToForm();

    const vm::Display blankOrder[] = {
        vm::Display::LandInput, vm::Display::TerrainInput, vm::Display::ProvSizeInput, vm::Display::ProvinceMap,
        vm::Display::BoundaryInput, vm::Display::HeightMap, vm::Display::WorldNormal, vm::Display::ColourMap,
        vm::Display::RiverMap, vm::Display::TerrainMap, vm::Display::StateMap, vm::Display::ExportMap,
    };
    for (vm::Display d : blankOrder)
        DisplayImage(cv::Mat(), ui->display(d), false);

    setAcceptDrops(true);

    struct Wire {
        const char* widget;
        const char* slot;
    };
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
        Q_ASSERT(button != nullptr);
        connect(button, SIGNAL(released()), this, w.slot);
    }
}

MainWindow::~MainWindow()
{
    delete ui;
}

QLabel* MainWindow::displayLabel(vm::Display display) const
{
    return ui->display(display);
}

QProgressBar* MainWindow::progressBar(vm::ProgressBar bar) const
{
    return ui->progressBar(bar);
}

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
            if (edit->text() != text)
                edit->setText(text);
            break;
        }
        }
        w->setEnabled(ws.form.enabled(c.name));
    }
}

void MainWindow::OpenHelpWindow()
{
    helpWindow = new HelpWindow(this);
    helpWindow->show();
}

void MainWindow::DiscordButton()
{
    ws.ui.openUrl(VELLMARK_COMMUNITY_URL);
}

void MainWindow::DonateButton()
{
    ws.ui.openUrl(VELLMARK_DONATION_URL);
}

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
}

void MainWindow::CheckMod_Pressed()
{
    run(__func__, [&] { vm::CheckMod_Pressed(ws); });
}

void MainWindow::DisplayImage(cv::Mat Src, QLabel* DisplayWindow, bool Valid)
{
    if (DisplayWindow == nullptr)
        return;
    const vm::DisplayInfo info = displayInfoOfLabel(DisplayWindow);
    if (!Valid)
        Src = cv::imread(vm::ReferencePath("BG" + std::to_string(info.background) + ".png"), cv::IMREAD_COLOR);

    const cv::Mat frame = vm::ComposeDisplayFrame(Src, DisplayWindow->width(), DisplayWindow->height());
    if (frame.empty()) {
        DisplayWindow->setPixmap(QPixmap());
        return;
    }

    // The picture file is written for whoever wants it, but the label is
    // filled from memory: a missing or read-only Reference folder must not
    // blank the display.
    try {
        cv::imwrite(vm::ReferencePath(std::to_string(info.number) + ".bmp"), frame);
    } catch (const cv::Exception&) {
    }
    const QImage image(frame.data, frame.cols, frame.rows, static_cast<int>(frame.step), QImage::Format_RGB888);
    DisplayWindow->setPixmap(QPixmap::fromImage(image.rgbSwapped()));
}

void MainWindow::UpdateGlobalPath(QString Path)
{
    ws.UpdateGlobalPath(local8(Path));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::vector<vm::DroppedFile> files;
    if (event->mimeData() != nullptr) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                files.push_back({local8(url.fileName(QUrl::FullyDecoded)), local8(url.toLocalFile())});
            else
                files.push_back({std::string(), std::string()});
        }
    }
    const int tab = ui->tabWidget->currentIndex();
    run(vm::LoaderOfTab(tab), [&] { vm::DropFiles(ws, tab, files); });
    event->acceptProposedAction();
}
