#pragma once
#include "app/QtUserInterface.h"
#include "core/HandlerGuard.h"
#include "core/Workspace.h"

#include <QMainWindow>
#include <QString>
#include <string>
#include <opencv2/core.hpp>

class HelpWindow;
class QLabel;
class QProgressBar;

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

    // Puts Src on DisplayWindow in the displays' 2.75 : 1 frame; an invalid
    // map shows the display's blank picture.
    void DisplayImage(cv::Mat Src, QLabel* DisplayWindow, bool Valid = true);
    void UpdateGlobalPath(QString Path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Every slot runs its handler between these two copies, inside the
    // guard that reports a handler running out of memory (named after the
    // engine handler the slot forwards to).
    void formToWorkspace();
    void workspaceToForm();
    template <class Handler>
    void run(const std::string& handlerName, Handler&& handler)
    {
        formToWorkspace();
        vm::RunHandler(ws, handlerName, handler);
        workspaceToForm();
    }

    Ui::MainWindow* ui;
    HelpWindow* helpWindow = nullptr;
    QtUserInterface qtUi;
    vm::Workspace ws;
};
