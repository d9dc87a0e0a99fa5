/*
 * Checks the help window's layout, texts and buttons by looking up its widgets by object name. The
 * table kPages ties them together: row i describes the button, page and text box of tab i, so the
 * row number also gives the button's position and the page it must open. Each test builds its own
 * HelpWindow, and the buttons are worked by emitting their released signal.
 */
#include "app/HelpWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The members button, page and textEdit are object names to search for, while buttonText and
// tabText are what the user reads. The two texts may differ for one page, as with "World Normal"
// and "Normal Map".
struct HelpPage {
    const char* button;
    const char* buttonText;
    const char* page;
    const char* tabText;
    const char* textEdit;
    const char* extraSection; // beyond the standard ones, or nullptr
};

const HelpPage kPages[] = {
    {"pushButton", "Land Input", "LandInput", "Land Input", "textEdit", "Check For Small Islands"},
    {"pushButton_2", "Terrain Input", "TerrainInput", "Terrain Input", "textEdit_2", nullptr},
    {"pushButton_3", "Province Size Input", "ProvSizeInput", "Province Size Input", "textEdit_3", nullptr},
    {"pushButton_4", "Boundary Input", "BoundaryInput", "Boundary Input", "textEdit_4", nullptr},
    {"pushButton_5", "Province Map", "ProvinceMap", "Province Map", "textEdit_5", "Loading Existing Province Maps"},
    {"pushButton_6", "State Output", "StateOutput", "State Output", "textEdit_6", nullptr},
    {"pushButton_7", "Height Map", "HeightMap", "Height Map", "textEdit_7", "Adjust Height Map Scale"},
    {"pushButton_8", "World Normal", "NormalMap", "Normal Map", "textEdit_8", nullptr},
    {"pushButton_9", "Colour Map", "ColourMap", "ColourMap", "textEdit_9", "Format Issues"},
    {"pushButton_10", "River Map", "RiverMap", "RiverMap", "textEdit_10", nullptr},
    {"pushButton_11", "Terrain Map", "TerrainMap", "TerrainMap", "textEdit_11", nullptr},
    {"pushButton_12", "Export to Game", "Export", "Export", "textEdit_12", "How To Run"},
};

TEST(HelpWindow, FormAndPages)
{
    // Declared before the help window so that it is destroyed after it; a parent destroyed first
    // would delete a child that lives on the stack.
    QWidget parent;
    HelpWindow help(&parent);
    EXPECT_EQ(help.windowTitle(), "Help");
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(help.minimumSize(), QSize(651, 582));
    EXPECT_EQ(help.maximumSize(), QSize(651, 582));

    auto* tabs = help.findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    // The top 30 pixels of the tab widget lie above the window's edge, and the 100 columns on the
    // left are left for the buttons.
    EXPECT_EQ(tabs->geometry(), QRect(100, -30, 671, 621));
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(tabs->count(), 12);

    for (int i = 0; i < 12; ++i) {
        const HelpPage& p = kPages[i];
        SCOPED_TRACE(p.page);
        EXPECT_EQ(tabs->widget(i)->objectName(), p.page);
        EXPECT_EQ(tabs->tabText(i), p.tabText);

        // Searched from the page and not from the window, so a text box placed on another page is
        // not found.
        auto* edit = tabs->widget(i)->findChild<QTextEdit*>(p.textEdit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->geometry(), QRect(-1, 10, 551, 581));
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QString text = edit->toPlainText();
        EXPECT_TRUE(text.startsWith("What Does It Do?"));
        if (i == 11) {
            EXPECT_TRUE(text.contains("How To Install"));
        } else {
            EXPECT_TRUE(text.contains("How To Make One"));
        }
        if (p.extraSection != nullptr) {
            EXPECT_TRUE(text.contains(p.extraSection));
        }

        auto* button = help.findChild<QPushButton*>(p.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), p.buttonText);
        EXPECT_EQ(button->geometry(), QRect(0, 20 * i, 101, 23));
    }
}

TEST(HelpWindow, ButtonsPickThePage)
{
    QWidget parent;
    HelpWindow help(&parent);
    auto* tabs = help.findChild<QTabWidget*>("tabWidget");
    // Counting down makes each press a real change: the window opens on page 0, which is picked
    // last, coming from page 1.
    for (int i = 11; i >= 0; --i) {
        QMetaObject::invokeMethod(help.findChild<QPushButton*>(kPages[i].button), "released");
        EXPECT_EQ(tabs->currentIndex(), i) << kPages[i].button;
    }
}

TEST(HelpWindow, TextCannotBeEdited)
{
    QWidget parent;
    HelpWindow help(&parent);
    auto* edit = help.findChild<QTextEdit*>("textEdit");
    const QString before = edit->toHtml();
    // Sent straight to the text box, so it needs no focus. In an editable box this would insert a
    // letter, and the Delete below would remove one.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &del);
    EXPECT_EQ(edit->toHtml(), before);
}

TEST(HelpWindow, ColourMapPageNamesTheConverter)
{
    QWidget parent;
    HelpWindow help(&parent);
    // Plain text has no markup, so the address must be readable on the page and not just the
    // target of a link.
    EXPECT_TRUE(help.findChild<QTextEdit*>("textEdit_9")->toPlainText().contains(VELLMARK_CONVERTER_URL));
}

} // namespace
