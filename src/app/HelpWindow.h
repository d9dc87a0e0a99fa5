#pragma once
#include <QDialog>

namespace Ui {
class HelpWindow;
}

// One page of help per main-window tab; the buttons on the left pick the page.
class HelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent);
    ~HelpWindow() override;

public slots:
    void OpenTab00();
    void OpenTab01();
    void OpenTab02();
    void OpenTab03();
    void OpenTab04();
    void OpenTab05();
    void OpenTab06();
    void OpenTab07();
    void OpenTab08();
    void OpenTab09();
    void OpenTab10();
    void OpenTab11();

    // Shows the page of the main window's tab index.
    void openTab(int index);

private:

    Ui::HelpWindow* ui;
};
