/*
 * Ties the help dialog's twelve buttons to its twelve pages. The constructor lets the form build
 * the widgets, fixes the dialog's size and connects button i to slot i; each slot passes its
 * number to openTab(), which callers can also use directly.
 */
#include "app/HelpWindow.h"

#include "app/HelpWindowForm.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), ui(new Ui::HelpWindow)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Help"));
    setMinimumSize(651, 582);
    setMaximumSize(651, 582);
    for (QTextEdit* edit : ui->textEdits)
        edit->setReadOnly(true);
    // setupUi() leaves the last page selected, so the first is chosen here.
    ui->tabWidget->setCurrentIndex(0);

    const char* pageSlots[Ui::HelpWindow::kPages] = {
        SLOT(OpenTab00()), SLOT(OpenTab01()), SLOT(OpenTab02()), SLOT(OpenTab03()),
        SLOT(OpenTab04()), SLOT(OpenTab05()), SLOT(OpenTab06()), SLOT(OpenTab07()),
        SLOT(OpenTab08()), SLOT(OpenTab09()), SLOT(OpenTab10()), SLOT(OpenTab11()),
    };
    for (int i = 0; i < Ui::HelpWindow::kPages; ++i)
        connect(ui->buttons[static_cast<std::size_t>(i)], SIGNAL(released()), this, pageSlots[i]);
}

HelpWindow::~HelpWindow()
{
    // The form object is no QObject, so Qt's parent ownership does not delete it; the widgets it
    // points to belong to the dialog.
    delete ui;
}

void HelpWindow::openTab(int index)
{
    ui->tabWidget->setCurrentIndex(index);
}

void HelpWindow::OpenTab00() { openTab(0); }
void HelpWindow::OpenTab01() { openTab(1); }
void HelpWindow::OpenTab02() { openTab(2); }
void HelpWindow::OpenTab03() { openTab(3); }
void HelpWindow::OpenTab04() { openTab(4); }
void HelpWindow::OpenTab05() { openTab(5); }
void HelpWindow::OpenTab06() { openTab(6); }
void HelpWindow::OpenTab07() { openTab(7); }
void HelpWindow::OpenTab08() { openTab(8); }
void HelpWindow::OpenTab09() { openTab(9); }
void HelpWindow::OpenTab10() { openTab(10); }
void HelpWindow::OpenTab11() { openTab(11); }
