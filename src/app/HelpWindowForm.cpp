/*
 * Builds the help dialog's widgets from one table: a tab page with a text box and a button for
 * each row. setupUi() fills the pages, textEdits and buttons arrays in row order, so index i means
 * the same page in all three, and then gives the buttons a common font size. It connects no
 * signals; the dialog that calls it does that.
 */
#include "app/HelpWindowForm.h"

#include "app/FitText.h"
#include "app/HelpTexts.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

namespace Ui {

namespace {

struct HelpPageSpec {
    const char* button;
    const char* buttonText;
    const char* page;
    const char* tabText;
    const char* textEdit;
};

// The row number is the page number: it picks the help text, the tab index and the button's place.
// Moving a row therefore means moving its text in HelpPageHtml() too.
const HelpPageSpec kHelpPages[HelpWindow::kPages] = {
    {"pushButton", "Land Input", "LandInput", "Land Input", "textEdit"},
    {"pushButton_2", "Terrain Input", "TerrainInput", "Terrain Input", "textEdit_2"},
    {"pushButton_3", "Province Size Input", "ProvSizeInput", "Province Size Input", "textEdit_3"},
    {"pushButton_4", "Boundary Input", "BoundaryInput", "Boundary Input", "textEdit_4"},
    {"pushButton_5", "Province Map", "ProvinceMap", "Province Map", "textEdit_5"},
    {"pushButton_6", "State Output", "StateOutput", "State Output", "textEdit_6"},
    {"pushButton_7", "Height Map", "HeightMap", "Height Map", "textEdit_7"},
    {"pushButton_8", "World Normal", "NormalMap", "Normal Map", "textEdit_8"},
    {"pushButton_9", "Colour Map", "ColourMap", "ColourMap", "textEdit_9"},
    {"pushButton_10", "River Map", "RiverMap", "RiverMap", "textEdit_10"},
    {"pushButton_11", "Terrain Map", "TerrainMap", "TerrainMap", "textEdit_11"},
    {"pushButton_12", "Export to Game", "Export", "Export", "textEdit_12"},
};

} // namespace

void HelpWindow::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("HelpWindow"));
    dialog->resize(651, 582);
    dialog->setWindowTitle(QStringLiteral("Dialog"));

    // The tab bar lies above the dialog's top edge: only the buttons on the
    // left change the page.
    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setGeometry(100, -30, 671, 621);
    tabWidget->setTabPosition(QTabWidget::North);
    tabWidget->setTabShape(QTabWidget::Rounded);

    for (int i = 0; i < kPages; ++i) {
        const HelpPageSpec& entry = kHelpPages[i];
        // The page starts without a parent; addTab() below hands it to the tab widget, which then
        // owns it and the text box inside.
        QWidget* page = new QWidget();
        page->setObjectName(QString::fromLatin1(entry.page));
        auto* edit = new QTextEdit(page);
        edit->setObjectName(QString::fromLatin1(entry.textEdit));
        edit->setGeometry(-1, 10, 551, 581);
        edit->setEnabled(true);
        edit->setHtml(app::HelpPageHtml(i));
        tabWidget->addTab(page, QString::fromLatin1(entry.tabText));
        pages[static_cast<std::size_t>(i)] = page;
        textEdits[static_cast<std::size_t>(i)] = edit;

        auto* button = new QPushButton(QString::fromLatin1(entry.buttonText), dialog);
        button->setObjectName(QString::fromLatin1(entry.button));
        // Buttons are stacked 20 pixels apart, so button 3 starts at y = 60 and the last, 11, at y
        // = 220.
        button->setGeometry(0, 20 * i, 101, 23);
        buttons[static_cast<std::size_t>(i)] = button;
    }
    // Each text gets its button's width less 8 pixels, here 101 - 8 = 93. One size is sought that
    // fits all the texts, so the buttons look alike.
    std::vector<app::FittedText> texts;
    for (QPushButton* button : buttons)
        texts.push_back({button->text(), button->width() - 8});
    const qreal size = app::FittingPointSize(buttons[0]->font(), 6, [&](const QFontMetrics& metrics) {
        return app::TextsFit(metrics, texts);
    });
    for (QPushButton* button : buttons)
        app::ShrinkFont(button, size);

    tabWidget->setCurrentIndex(kPages - 1);
}

} // namespace Ui
