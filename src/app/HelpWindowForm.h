#pragma once
// The help window's form, built in code.
#include <array>

class QDialog;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace Ui {

class HelpWindow {
public:
    static constexpr int kPages = 12;

    QTabWidget* tabWidget = nullptr;
    std::array<QWidget*, kPages> pages{};
    std::array<QTextEdit*, kPages> textEdits{};
    std::array<QPushButton*, kPages> buttons{};

    void setupUi(QDialog* dialog);
};

} // namespace Ui
