/*
 * Carries out a running press's user-interface calls on the main window's thread. Messages,
 * questions, dialogs and web links go through a blocking hop, and answers come back through
 * captured locals; progress, pictures, notes and status lines are queued while the press runs on.
 * Blocking lambdas may therefore capture by reference, while queued ones must hold their own
 * copies. The file and folder dialogs also share a store of last-used folders, which can supply
 * the start folder and is updated after a choice.
 */
#include "app/QtUserInterface.h"

#include "app/DisplayColours.h"
#include "app/MainWindow.h"
#include "app/MapDisplay.h"
#include "core/DisplayFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProgressBar>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <functional>

namespace {

QString toQt(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

// The empty QString of a cancelled dialog becomes an empty std::string, which is how callers see a
// cancel.
std::string fromQt(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

// Runs f on the window's thread: at once when called there, else queued to it
// and waited for (a press on the worker asking a question waits for the answer).
void onWindowThread(QObject* window, const std::function<void()>& f)
{
    // A blocking queued call to the caller's own thread would deadlock, so f runs directly there.
    // On the other path the caller sleeps until f returns, which keeps the references f captured
    // valid; the window's thread must not be waiting for the worker meanwhile.
    if (QThread::currentThread() == window->thread())
        f();
    else
        QMetaObject::invokeMethod(window, f, Qt::BlockingQueuedConnection);
}

// Queued without waiting: progress and pictures must not slow the press down.
void laterOnWindowThread(QObject* window, std::function<void()> f)
{
    // From the worker, f may run after the caller has returned, so it must hold values and not
    // references to locals. Calls queued by one thread run in the order they were queued, so a
    // setProgress() followed by hideProgress() ends with the bar hidden.
    if (QThread::currentThread() == window->thread())
        f();
    else
        QMetaObject::invokeMethod(window, std::move(f), Qt::QueuedConnection);
}

// The icon of a message box from its title: errors and warnings stand out.
QMessageBox::Icon iconOf(const std::string& title)
{
    // The order matters: a title with both words gets the critical icon. The match is
    // case-sensitive, so "error" alone falls through to the information icon.
    if (title.find("Error") != std::string::npos)
        return QMessageBox::Critical;
    if (title.find("Warning") != std::string::npos || title.find("Stale") != std::string::npos)
        return QMessageBox::Warning;
    return QMessageBox::Information;
}

// Each file dialog opens where it was last used (remembered between runs),
// else in the folder the press gives.
QString startFolder(const std::string& caption, const std::string& dir)
{
    // The caption doubles as the settings key, so two dialogs with the same caption share a
    // folder, and a changed caption starts without one.
    const QString remembered = QSettings().value(QStringLiteral("dialogs/") + toQt(caption)).toString();
    return remembered.isEmpty() ? toQt(dir) : remembered;
}

void remember(const std::string& caption, const QString& chosen, bool isFolder)
{
    // A cancelled dialog must not wipe the folder remembered earlier.
    if (chosen.isEmpty())
        return;
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    // A file name is cut after its last slash: "D:/maps/a.bmp" is stored as "D:/maps/". A chosen
    // folder, or a name without a slash, is stored whole.
    const QString folder = isFolder || slash < 0 ? chosen : chosen.left(slash + 1);
    QSettings().setValue(QStringLiteral("dialogs/") + toQt(caption), folder);
}

} // namespace

void QtUserInterface::information(const std::string& title, const std::string& text)
{
    onWindowThread(&window_, [&] {
        QMessageBox box(iconOf(title), toQt(title), toQt(text), QMessageBox::Ok, &window_);
        box.exec();
    });
}

void QtUserInterface::showReport(const std::string& title, const std::string& text)
{
    onWindowThread(&window_, [&] { report(title, text); });
}

// Must run on the window's thread, since it builds widgets; showReport() makes the hop. The dialog
// is on the stack and owns its layout and widgets, so they go with it when exec() returns.
void QtUserInterface::report(const std::string& title, const std::string& text)
{
    QDialog dialog(&window_);
    dialog.setWindowTitle(toQt(title));
    dialog.resize(900, 520);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QPlainTextEdit(toQt(text), &dialog);
    box->setObjectName(QStringLiteral("ReportText"));
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping and in a fixed-width font, columns lined up with spaces stay lined up.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    // ActionRole neither accepts nor rejects, so copying leaves the dialog open.
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy All"), QDialogButtonBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, box,
                     [box] { QApplication::clipboard()->setText(box->toPlainText()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

bool QtUserInterface::question(const std::string& title, const std::string& text)
{
    bool yes = false;
    onWindowThread(&window_, [&] {
        // Closing the box without choosing Yes counts as No.
        yes = QMessageBox::question(&window_, toQt(title), toQt(text), QMessageBox::Yes | QMessageBox::No) ==
              QMessageBox::Yes;
    });
    return yes;
}

std::string QtUserInterface::openFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    QString chosen;
    onWindowThread(&window_, [&] {
        chosen = QFileDialog::getOpenFileName(&window_, toQt(caption), startFolder(caption, dir), toQt(filter));
    });
    // Runs on the calling thread after the dialog has closed. Each use makes its own QSettings
    // object, so none is shared between threads.
    remember(caption, chosen, false);
    return fromQt(chosen);
}

std::string QtUserInterface::saveFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    QString chosen;
    onWindowThread(&window_, [&] {
        chosen = QFileDialog::getSaveFileName(&window_, toQt(caption), startFolder(caption, dir), toQt(filter));
    });
    remember(caption, chosen, false);
    return fromQt(chosen);
}

std::string QtUserInterface::folder(const std::string& caption, const std::string& dir)
{
    QString chosen;
    onWindowThread(&window_, [&] {
        // A start folder the press names itself (the mod just exported) wins
        // over the remembered one.
        const QString start = dir.empty() ? startFolder(caption, dir) : toQt(dir);
        chosen = QFileDialog::getExistingDirectory(&window_, toQt(caption), start,
                                                   QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    });
    remember(caption, chosen, true);
    return fromQt(chosen);
}

std::string QtUserInterface::askText(const std::string& title, const std::string& label, const std::string& initial)
{
    // Texts are UTF-8 here in both directions, not the local encoding the file dialogs use. An
    // empty answer stands both for Cancel and for an empty text accepted with OK.
    QString typed;
    onWindowThread(&window_, [&] {
        bool ok = false;
        typed = QInputDialog::getText(&window_, QString::fromUtf8(title.c_str()), QString::fromUtf8(label.c_str()),
                                      QLineEdit::Normal, QString::fromUtf8(initial.c_str()), &ok);
        if (!ok)
            typed.clear();
    });
    return typed.toUtf8().toStdString();
}

bool QtUserInterface::askColour(const std::string& title, std::array<int, 3>& colour)
{
    QColor chosen;
    onWindowThread(&window_, [&] {
        chosen = QColorDialog::getColor(QColor(colour[0], colour[1], colour[2]), &window_,
                                        QString::fromUtf8(title.c_str()));
    });
    // Cancel gives an invalid QColor; colour then keeps the caller's value.
    if (!chosen.isValid())
        return false;
    colour = {chosen.red(), chosen.green(), chosen.blue()};
    return true;
}

void QtUserInterface::showProgress(vm::ProgressBar bar)
{
    laterOnWindowThread(&window_, [this, bar] {
        window_.progressBar(bar)->show();
        // Read when the queued call runs, after earlier queued values have reached the bar, so the
        // percent matches it.
        window_.showPercent(window_.progressBar(bar)->value());
    });
}

void QtUserInterface::setProgress(vm::ProgressBar bar, int value)
{
    // exchange() stores the new value and returns the old one in one atomic step. Reporting 40,
    // 40, 41 queues two updates, for the first 40 and for 41. The enum value is the index, so it
    // must stay below the array's size of 5.
    if (shown_[static_cast<std::size_t>(bar)].exchange(value) == value)
        return;
    laterOnWindowThread(&window_, [this, bar, value] {
        QProgressBar* progress = window_.progressBar(bar);
        progress->setValue(value);
        // A hidden bar takes its value silently; showProgress() reads it from the bar later.
        if (progress->isVisible())
            window_.showPercent(value);
    });
}

void QtUserInterface::hideProgress(vm::ProgressBar bar)
{
    laterOnWindowThread(&window_, [this, bar] {
        window_.progressBar(bar)->hide();
        window_.showPercent(-1);
    });
}

void QtUserInterface::showMap(const cv::Mat& given, vm::Display display, bool valid)
{
    // A valid terrain map is recoloured for display; other maps pass as given, sharing their
    // pixels with the caller's cv::Mat.
    const cv::Mat map = display == vm::Display::TerrainMap && valid ? app::TerrainMapAsShown(given) : given;
    QLabel* label = window_.displayLabel(display);
    if (QThread::currentThread() == window_.thread() || !valid || map.empty() || label == nullptr) {
        const cv::Mat copy = valid ? map : cv::Mat();
        laterOnWindowThread(&window_, [this, copy, label, valid] { window_.DisplayImage(copy, label, valid); });
        return;
    }
    // The pictures are made here on the worker, from the map as it is now;
    // the window's thread only puts them up.
    const cv::Mat frame = vm::ComposeDisplayFrame(map, label->width(), label->height());
    // QImage merely wraps frame's buffer, with frame.step as the row length because rows may be
    // padded. rgbSwapped() returns an image with its own pixels, turning blue-green-red into
    // red-green-blue, so fitted stays valid once frame is gone.
    const QImage fitted =
        frame.empty() ? QImage()
                      : QImage(frame.data, frame.cols, frame.rows, static_cast<int>(frame.step), QImage::Format_RGB888)
                            .rgbSwapped();
    const QImage full = MapDisplay::ToImage(map);
    laterOnWindowThread(&window_, [this, label, fitted, full] { window_.ShowPrepared(label, fitted, full); });
}

void QtUserInterface::openUrl(const std::string& url)
{
    onWindowThread(&window_, [&] { QDesktopServices::openUrl(QUrl(toQt(url))); });
}

void QtUserInterface::note(vm::Display display, const std::string& text, bool warning)
{
    laterOnWindowThread(&window_,
                        [this, display, text, warning] { window_.showFigures(display, text, warning); });
}

void QtUserInterface::status(const std::string& text)
{
    std::string line = text;
    // Drops leading tabs, spaces and dashes: " - Reading" becomes "Reading". In a text of nothing
    // else the search gives npos, and the erase empties the line.
    line.erase(0, line.find_first_not_of("\t -"));
    laterOnWindowThread(&window_, [this, line] { window_.showStatus(line); });
}
