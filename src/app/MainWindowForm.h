#pragma once
// The main window's form, built in code: every page, group box, control,
// caption, button, note, progress bar and display with its object name,
// texts and geometry.
#include "core/UserInterface.h"

#include <array>
#include <vector>

class QLabel;
class QMainWindow;
class QProgressBar;
class QTabWidget;
class QWidget;

namespace Ui {

class MainWindow {
public:
    QWidget* centralWidget = nullptr;
    QTabWidget* tabWidget = nullptr;
    std::array<QWidget*, 12> pages{};
    std::array<QLabel*, 12> displays{};        // by vm::Display
    std::array<QProgressBar*, 5> progressBars{}; // by vm::ProgressBar
    std::array<QLabel*, 12> figures{};          // by vm::Display; null where a tab shows none
    std::vector<QWidget*> controls;            // in vm::ControlTable() order

    // Creates every widget into window and resizes it to the form's size.
    void setupUi(QMainWindow* window);

    QLabel* display(vm::Display d) const { return displays[static_cast<std::size_t>(d)]; }
    QProgressBar* progressBar(vm::ProgressBar b) const { return progressBars[static_cast<std::size_t>(b)]; }
};

} // namespace Ui
