// The window's File and Edit menus: projects (new, open, save, save as,
// recent ones), undo and redo of presses, the question on closing with
// unsaved work, and the controls remembered from one run to the next. The
// work itself is the engine's (src/project/); it runs on the worker thread
// like a press.
#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "project/Project.h"
#include "project/WorkState.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>

#include <cstring>

namespace {

constexpr int kRecentProjects = 8;
const QString kBaseTitle = QStringLiteral("Vellmark v2.2.0.2 by Quillon");

std::string local8(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

QString fromLocal8(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

std::vector<vm::pipeline::MapSlot> allSlots()
{
    std::vector<vm::pipeline::MapSlot> all;
    for (int k = 0; k < vm::pipeline::kSlotCount; ++k)
        all.push_back(static_cast<vm::pipeline::MapSlot>(k));
    return all;
}

// The press's name as the Edit menu says it: "Undo Generate Provinces".
QString pressName(const std::string& handler)
{
    // ButtonGenerateProvinces_Pressed loses Button and _Pressed, then gets a space: Generate
    // Provinces. A space goes in only before a capital that follows a non-capital, so a run of
    // capitals stays together.
    QString name = QString::fromStdString(handler);
    for (const char* prefix : {"Button"})
        if (name.startsWith(QLatin1String(prefix)))
            name.remove(0, static_cast<int>(std::strlen(prefix)));
    name.remove(QStringLiteral("_Pressed"));
    QString spaced;
    for (int i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isUpper() && !name[i - 1].isUpper())
            spaced += QLatin1Char(' ');
        spaced += name[i];
    }
    return spaced;
}

} // namespace

// Run it once the central widget exists, since the menu bar takes its font from it. The Undo and
// Redo actions are kept in members because updateProjectActions renames and enables them, and does
// nothing until they exist.
void MainWindow::buildProjectMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    bar->setFont(centralWidget()->font()); // the form's fitted font
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        addAction(action); // the shortcut works wherever the focus is in the window
        return action;
    };
    add(file, "ActionNewProject", QStringLiteral("&New"), QKeySequence(), [this] { NewProject(); });
    add(file, "ActionOpenProject", QStringLiteral("&Open Project..."), QKeySequence(Qt::CTRL + Qt::Key_O),
        [this] { OpenProject(); });
    recentMenu_ = file->addMenu(QStringLiteral("Recent &Projects"));
    recentMenu_->setObjectName(QStringLiteral("MenuRecentProjects"));
    file->addSeparator();
    add(file, "ActionSaveProject", QStringLiteral("&Save Project"), QKeySequence(Qt::CTRL + Qt::Key_S),
        [this] { SaveProject(); });
    add(file, "ActionSaveProjectAs", QStringLiteral("Save Project &As..."), QKeySequence(),
        [this] { SaveProjectAs(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MenuEdit"));
    undoAction_ = add(edit, "ActionUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL + Qt::Key_Z),
                      [this] { Undo(); });
    redoAction_ = add(edit, "ActionRedo", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL + Qt::Key_Y),
                      [this] { Redo(); });

    // askToKeepWork acts on the returned button. A scripted user has two answers, so Cancel comes
    // only from the message box.
    askSaveDiscardCancel = [this]() -> int {
        if (&ws.ui != &qtUi) // a scripted user (tests): Yes saves, No discards
            return ws.ui.question("Unsaved Work", "Save the project before closing?") ? QMessageBox::Save
                                                                                     : QMessageBox::Discard;
        return QMessageBox::question(this, QStringLiteral("Unsaved Work"),
                                     QStringLiteral("The maps have changed since the work was last saved or "
                                                    "exported. Save the project before closing?"),
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::Save);
    };
    // The state at this point becomes the baseline, so a fresh window does not count as unsaved.
    // It comes before updateProjectActions, which compares against it.
    markWorkKept();
    updateProjectActions();
}

// Unsaved means different from the last markWorkKept, not touched since: if the prints and
// ws.Edits come back to the kept values, nothing is asked.
bool MainWindow::workUnsaved() const
{
    return pipeline_.ages().prints != keptPrints_ || ws.Edits != keptEdits_;
}

void MainWindow::markWorkKept()
{
    keptPrints_ = pipeline_.ages().prints;
    keptEdits_ = ws.Edits;
    setWindowModified(false);
}

// Goes with afterWork: call this before the press and pass its result there. It empties
// ws.LastExportedMod, so a value found afterwards was set by this export.
std::string MainWindow::watchExport(const std::string& handlerName)
{
    if (handlerName != "ExportToGame_Pressed")
        return std::string();
    // Set again only by an export that puts the mod in place.
    std::string before = ws.LastExportedMod;
    ws.LastExportedMod.clear();
    // A single null character stands for an export with no earlier mod, apart from the empty
    // string of other handlers; afterWork then has nothing to put back.
    return before.empty() ? std::string(1, '\0') : before;
}

// A finished export counts as keeping the work, like a save. If no mod was put in place, the
// earlier mod name goes back, so the watch leaves no trace.
void MainWindow::afterWork(const std::string& handlerName, const std::string& exportedBefore)
{
    if (handlerName == "ExportToGame_Pressed") {
        if (!ws.LastExportedMod.empty())
            markWorkKept();
        else if (exportedBefore != std::string(1, '\0'))
            ws.LastExportedMod = exportedBefore;
    }
    updateProjectActions();
}

// Brings the menu texts, title and recent list in line with the current state; call it after a
// change to the history, the path or the edits. World edits win over the press history when
// editsFirst() holds and there is one to take.
void MainWindow::updateProjectActions()
{
    if (undoAction_ == nullptr)
        return;
    if (editsFirst() && canUndoEdit()) {
        undoAction_->setEnabled(true);
        undoAction_->setText(QStringLiteral("&Undo Edit"));
    } else {
        undoAction_->setEnabled(history_.canUndo());
        undoAction_->setText(history_.canUndo() ? QStringLiteral("&Undo ") + pressName(history_.undoName())
                                                : QStringLiteral("&Undo"));
    }
    if (editsFirst() && canRedoEdit()) {
        redoAction_->setEnabled(true);
        redoAction_->setText(QStringLiteral("&Redo Edit"));
    } else {
        redoAction_->setEnabled(history_.canRedo());
        redoAction_->setText(history_.canRedo() ? QStringLiteral("&Redo ") + pressName(history_.redoName())
                                                : QStringLiteral("&Redo"));
    }

    const bool unsaved = workUnsaved();
    if (projectPath_.isEmpty()) {
        setWindowTitle(kBaseTitle);
    } else {
        // Qt replaces [*] with its unsaved marker when setWindowModified is on. The title without
        // a project has no such place, so the flag is not set there.
        setWindowTitle(QFileInfo(projectPath_).fileName() + QStringLiteral("[*] - ") + kBaseTitle);
        setWindowModified(unsaved);
    }

    recentMenu_->clear();
    const QStringList recent = QSettings().value(QStringLiteral("projects/recent")).toStringList();
    for (const QString& path : recent) {
        QAction* action = recentMenu_->addAction(path);
        // path is copied into the lambda, as the list it comes from ends with this function.
        connect(action, &QAction::triggered, this, [this, path] { OpenProject(path); });
    }
    recentMenu_->setEnabled(!recent.isEmpty());
}

// A path already in the list moves to the top instead of showing twice: b opened from a, b, c
// gives b, a, c. A ninth entry pushes out the oldest.
void MainWindow::rememberRecent(const QString& path)
{
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("projects/recent")).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentProjects)
        recent.removeLast();
    settings.setValue(QStringLiteral("projects/recent"), recent);
}

void MainWindow::showWork()
{
    workspaceToForm();
    showStaleness();
    updateProjectActions();
}

void MainWindow::NewProject()
{
    if (busy_ || !askToKeepWork())
        return;
    work("New Project", [this] {
        vm::project::NewProject(ws, pipeline_);
        vm::project::ShowMaps(ws, allSlots());
        ws.ui.showMap(cv::Mat(), vm::Display::ExportMap, false);
    });
    // The old steps belong to the work just dropped, so undo must not reach them. markWorkKept
    // comes before showWork, whose title asks workUnsaved.
    history_.clear();
    projectPath_.clear();
    markWorkKept();
    showWork();
}

void MainWindow::OpenProject(QString Path)
{
    if (busy_ || !askToKeepWork())
        return;
    std::string path = local8(Path);
    if (path.empty())
        path = ws.ui.openFile("Open Project", ws.GlobalPath, vm::project::kProjectFilter);
    if (path.empty())
        return;
    // Written in the job and read right after it, so work must not return before the job has
    // ended.
    bool opened = false;
    work("Open Project", [&] {
        const vm::project::Outcome outcome = vm::project::OpenProject(ws, pipeline_, path);
        opened = outcome.ok;
        if (!opened) {
            ws.ui.information("Project Error", outcome.message);
            return;
        }
        vm::project::ShowMaps(ws, allSlots());
        ws.ui.showMap(cv::Mat(), vm::Display::ExportMap, false);
    });
    // A failed open leaves history_, projectPath_ and the kept marks as they were.
    if (!opened) {
        // A recent project that has gone leaves the list.
        if (!QFileInfo::exists(fromLocal8(path))) {
            QSettings settings;
            QStringList recent = settings.value(QStringLiteral("projects/recent")).toStringList();
            recent.removeAll(fromLocal8(path));
            settings.setValue(QStringLiteral("projects/recent"), recent);
        }
        updateProjectActions();
        return;
    }
    history_.clear();
    projectPath_ = fromLocal8(path);
    rememberRecent(projectPath_);
    markWorkKept();
    showWork();
}

// Without a project path the empty string makes SaveProjectAs ask for one.
bool MainWindow::SaveProject()
{
    return SaveProjectAs(projectPath_);
}

bool MainWindow::SaveProjectAs(QString Path)
{
    if (busy_)
        return false;
    // Collects what is on the controls now, so that the save works from the values on screen.
    formToWorkspace();
    std::string path = local8(Path);
    if (path.empty()) {
        path = ws.ui.saveFile("Save Project", ws.GlobalPath, vm::project::kProjectFilter);
        if (path.empty())
            return false;
        // Without an extension .vmproj is added: north becomes north.vmproj, while north.bak stays
        // as typed.
        if (QFileInfo(fromLocal8(path)).suffix().isEmpty())
            path += ".vmproj";
    }
    bool saved = false;
    work("Save Project", [&] {
        const vm::project::Outcome outcome = vm::project::SaveProject(ws, pipeline_, path);
        saved = outcome.ok;
        if (!saved)
            ws.ui.information("Project Error", outcome.message);
    });
    // A failed save keeps the old path and the unsaved state, so the question about unsaved work
    // comes again.
    if (saved) {
        projectPath_ = fromLocal8(path);
        rememberRecent(projectPath_);
        markWorkKept();
    }
    updateProjectActions();
    return saved;
}

// The tab is known by its fixed index, the last of 12 counted from 0, so moving that tab means
// changing it here.
bool MainWindow::editsFirst() const
{
    // On the Export to Game tab, Ctrl+Z and Ctrl+Y take the world edits first.
    return ui->tabWidget->currentIndex() == 11 && countries_ != nullptr;
}

void MainWindow::Undo()
{
    if (editsFirst() && canUndoEdit()) {
        undoEdit();
        updateProjectActions();
        return;
    }
    if (busy_ || !history_.canUndo())
        return;
    formToWorkspace(); // kept for the way back
    std::vector<vm::pipeline::MapSlot> changed;
    work("Undo", [&] {
        if (history_.undo(&changed))
            vm::project::ShowMaps(ws, changed);
    });
    showWork();
}

void MainWindow::Redo()
{
    if (editsFirst() && canRedoEdit()) {
        redoEdit();
        updateProjectActions();
        return;
    }
    if (busy_ || !history_.canRedo())
        return;
    formToWorkspace(); // kept for the way back
    std::vector<vm::pipeline::MapSlot> changed;
    work("Redo", [&] {
        if (history_.redo(&changed))
            vm::project::ShowMaps(ws, changed);
    });
    showWork();
}

// True means the caller may replace the work. SaveProject's own result is returned, so a save that
// fails or is cancelled stops the caller as Cancel does.
bool MainWindow::askToKeepWork()
{
    if (!workUnsaved())
        return true;
    switch (askSaveDiscardCancel()) {
    case QMessageBox::Save: return SaveProject();
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

// Text boxes are stored as text and the other kinds as numbers, under the control's name;
// restoreControls reads them back by the same names, so renaming a control loses its stored value.
void MainWindow::saveControls()
{
    formToWorkspace();
    QSettings settings;
    settings.beginGroup(QStringLiteral("controls"));
    for (const vm::ControlSpec& c : vm::ControlTable()) {
        if (c.kind == vm::ControlKind::LineEdit)
            settings.setValue(QString::fromLatin1(c.name), fromLocal8(ws.form.text(c.name)));
        else
            settings.setValue(QString::fromLatin1(c.name), ws.form.value(c.name));
    }
    settings.endGroup();
}

void MainWindow::restoreControls()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("controls"));
    for (const vm::ControlSpec& c : vm::ControlTable()) {
        const QString key = QString::fromLatin1(c.name);
        // A control that starts switched off waits for its map (Provinces
        // Don't Cross Rivers): it starts as it always does.
        if (!c.enabled || !settings.contains(key))
            continue;
        if (c.kind == vm::ControlKind::LineEdit) {
            ws.form.setText(c.name, local8(settings.value(key).toString()));
        } else {
            bool ok = false;
            // A stored value that is no number leaves the control at its present value.
            const int value = settings.value(key).toInt(&ok);
            if (ok)
                ws.form.setValue(c.name, value); // clamped to the control's range
        }
    }
    settings.endGroup();
    // The values go into ws.form first and reach the widgets in one step here.
    workspaceToForm();
}
