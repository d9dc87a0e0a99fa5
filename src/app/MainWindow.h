#pragma once
#include "app/QtUserInterface.h"
#include "core/Workspace.h"
#include "pipeline/Pipeline.h"
#include "project/History.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QThread>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <opencv2/core.hpp>

class HelpWindow;
class MapDisplay;
namespace app {
class CountriesView;
class Readout;
}
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QWidget;

namespace Ui {
class MainWindow;
}

// The program's one window. Every slot is a thin shell around the engine
// handler of the same name: it copies the form's values into the workspace,
// runs the handler and copies the values back.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // userInterface replaces the window's own message boxes, dialogs and
    // displays as the handlers' user (tests pass a scripted one).
    explicit MainWindow(QWidget* parent = nullptr, vm::UserInterface* userInterface = nullptr);
    ~MainWindow() override;

    QLabel* displayLabel(vm::Display display) const;
    QProgressBar* progressBar(vm::ProgressBar bar) const;
    vm::Workspace& workspace() { return ws; }
    vm::pipeline::Pipeline& pipeline() { return pipeline_; }
    // True while a press runs on the worker thread.
    bool busy() const { return busy_; }
    // The stage a running press has reached, on the busy panel.
    void showStatus(const std::string& stage);
    // How far it is, beside the stage (-1: no figure).
    void showPercent(int percent);
    // The figures of a tab's last step under its map; a warning in red.
    void showFigures(vm::Display display, const std::string& text, bool warning);
    // Country Size enabled only with Countries ticked.
    void followCountries();
    // The status line and pinned details of what is under the cursor.
    app::Readout& readout() { return *readout_; }
    // The countries on the Export to Game tab, and the undo and redo of the
    // edits made there (each a few milliseconds; an undo past the worlds kept
    // builds again).
    app::CountriesView& countriesView() { return *countries_; }
    bool undoEdit();
    bool redoEdit();
    bool canUndoEdit() const;
    bool canRedoEdit() const;
    // Called on the window's thread each time a press has finished (tests).
    std::function<void(const std::string& handler)> afterPress;

    // Projects, undo and the remembered controls (ProjectMenu.cpp).
    vm::project::History& history() { return history_; }
    // The open project's file; empty before one is saved or opened.
    const QString& projectPath() const { return projectPath_; }
    // True when a map has changed since the work was last saved, opened or exported.
    bool workUnsaved() const;
    // Asked when the window closes with unsaved work: QMessageBox::Save,
    // Discard or Cancel (tests answer for the user).
    std::function<int()> askSaveDiscardCancel;

public slots:
    void OpenHelpWindow();
    void DiscordButton();
    void DonateButton();

    // Land Input
    void LandMapLoad_Pressed(QString DragPath = "");
    void LandMapSave_Pressed();
    void LandHeightMapOpenFile_Pressed();
    void LandHeightMapLoad_Pressed();
    // Terrain Input
    void TerrainLoad_Pressed(QString DragPath = "");
    void TerrainPlains_Pressed();
    void TerrainSave_Pressed();
    // Province Size Input
    void ProvSizeLoad_Pressed(QString DragPath = "");
    void ProvSizeMerc_Pressed();
    void ProvSizeUni_Pressed();
    void ProvSizeSave_Pressed();
    // Boundary Input
    void ButtonBoundaryMapLoad_Pressed(QString DragPath = "");
    // Province Map
    void LoadProvinces_Pressed(QString DefDragPath = "", QString PrvDragPath = "");
    void GenerateProvinces_Pressed();
    void ProvinceSave_Pressed();
    // State Output
    void ButtonGenerateStates_Pressed();
    void ButtonStateOpenFile_Pressed();
    // Height Map
    void HeightMapLoad_Pressed(QString DragPath = "");
    void HeightMapGenerate_Pressed();
    void HeightMapScaleUpdate_Pressed();
    void HeightMapUpdate();
    void HeightMapIndicator();
    void HeightMapSaveToFile_Pressed();
    // World Normal
    void WorldNormalUpdate_Pressed();
    void WorldNormalSave_Pressed();
    // Colour Map
    void ButtonGenerateColourMapImage_Pressed(QString DragPath = "");
    void ButtonGenerateColourMapTerrain_Pressed();
    void ButtonColourMapImageOutputFolder_Pressed();
    // River Map
    void ButtonLoadRiverMap_Pressed(QString DragPath = "");
    void ButtonGenerateRiverMap_Pressed();
    void ButtonRiverOutputOpenFile_Pressed();
    // Terrain Map
    void LoadTerrainTexture(QString DragPath = "");
    void ButtonGenerateTerrain_Pressed();
    void ButtonTerrainMapOpenFile_Pressed();
    // Export to Game
    void ExportOpenFile_Pressed();
    void ExportToGame_Pressed();
    void CheckMod_Pressed();
    // The states and countries the export writes, with the edits, on the
    // Export to Game tab's display (built again when out of date or asked).
    void ShowCountries_Pressed(bool rebuild = false);
    // The Open... button of a tab that takes a map: its loader's file dialog,
    // as a drop would load the file.
    void OpenFileForTab(int tab);
    // Picks the game's mod folder the export writes into.
    void BrowseModFolder();

    // File and Edit menus (ProjectMenu.cpp). An empty path asks for one.
    void NewProject();
    void OpenProject(QString Path = "");
    bool SaveProject();
    bool SaveProjectAs(QString Path = "");
    void Undo();
    void Redo();

    // Puts Src on DisplayWindow in the displays' 2.75 : 1 frame; an invalid
    // map shows the display's blank picture.
    void DisplayImage(cv::Mat Src, QLabel* DisplayWindow, bool Valid = true);
    // The same for a valid map whose pictures were made on the worker thread:
    // the fitted frame and the map at full size (RGB).
    void ShowPrepared(QLabel* DisplayWindow, const QImage& frame, const QImage& full);
    void UpdateGlobalPath(QString Path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Every slot runs its handler between these two copies, through the
    // pipeline (the memory guard, named after the engine handler the slot
    // forwards to, and the stale maps) on the worker thread. The window's
    // thread keeps repainting meanwhile; the press is ignored while another runs.
    void formToWorkspace();
    void workspaceToForm();
    void run(const std::string& handlerName, const std::function<void()>& handler);
    void setBusy(bool busy, const std::string& handlerName);
    void showStaleness();
    void noteRiverCrossing(bool ticked);
    void restoreSettings();
    void saveSettings();
    // The screen, the keys and the Export tab's mod folder (MainWindowScreen.cpp).
    void fitToScreen();
    static void keepOnScreen(QWidget* widget);
    void addKeys();
    void zoomCurrent(double factor);
    void followView(MapDisplay* from);
    void showSliderValues();
    void addModFolderRow();
    void showModFolder();
    // Runs job on the worker thread under the busy panel (presses, projects, undo).
    void work(const std::string& label, const std::function<void()>& job);

    // Projects, undo and the remembered controls (ProjectMenu.cpp).
    void buildProjectMenus();
    void restoreControls();
    void saveControls();
    // The mod the last export put in place, before an export runs (so that
    // afterWork can tell whether it put one in place); empty for other presses.
    std::string watchExport(const std::string& handlerName);
    void afterWork(const std::string& handlerName, const std::string& exportedBefore);
    // After a project was opened, a new one started or a press undone (the
    // maps are already on their displays): the controls, the stale marks,
    // the title and the menus.
    void showWork();
    void markWorkKept();
    bool askToKeepWork();
    void updateProjectActions();
    void rememberRecent(const QString& path);

    Ui::MainWindow* ui;
    HelpWindow* helpWindow = nullptr;
    app::Readout* readout_ = nullptr;
    app::CountriesView* countries_ = nullptr;
    QtUserInterface qtUi;
    vm::Workspace ws;
    vm::pipeline::Pipeline pipeline_{ws};
    QThread worker_;
    QObject* workerContext_ = nullptr; // lives on worker_: presses are queued to it
    bool busy_ = false;
    bool closeAfterPress_ = false;
    QWidget* busyPanel_ = nullptr;
    QLabel* busyText_ = nullptr;
    QString busyStep_;
    QString busyStage_;
    int busyPercent_ = -1;
    void showBusyText();
    std::array<QLabel*, 12> staleBanners_{};
    vm::project::History history_{ws, pipeline_};
    QString projectPath_;
    std::array<vm::pipeline::Pipeline::Print, vm::pipeline::kSlotCount> keptPrints_{}; // as last saved or exported
    std::vector<vm::WorldEdit> keptEdits_; // as last saved or exported
    bool editsFirst() const;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::map<int, cv::Mat> backgrounds_; // blank pictures by number, read once
    QLineEdit* modFolderPath_ = nullptr;
};
