#include "app/QtUserInterface.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProgressBar>
#include <QUrl>

namespace {

QString toQt(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size()));
}

std::string fromQt(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

} // namespace

void QtUserInterface::information(const std::string& title, const std::string& text)
{
    QMessageBox::information(&window_, toQt(title), toQt(text));
}

void QtUserInterface::showReport(const std::string& title, const std::string& text)
{
    QDialog dialog(&window_);
    dialog.setWindowTitle(toQt(title));
    dialog.resize(900, 520);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QPlainTextEdit(toQt(text), &dialog);
    box->setObjectName(QStringLiteral("ReportText"));
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy All"), QDialogButtonBox::ActionRole);
    QObject::connect(copy, &QPushButton::clicked, box,
                     [box] { QApplication::clipboard()->setText(box->toPlainText()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

bool QtUserInterface::question(const std::string& title, const std::string& text)
{
    return QMessageBox::question(&window_, toQt(title), toQt(text), QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

std::string QtUserInterface::openFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    return fromQt(QFileDialog::getOpenFileName(&window_, toQt(caption), toQt(dir), toQt(filter)));
}

std::string QtUserInterface::saveFile(const std::string& caption, const std::string& dir, const std::string& filter)
{
    return fromQt(QFileDialog::getSaveFileName(&window_, toQt(caption), toQt(dir), toQt(filter)));
}

std::string QtUserInterface::folder(const std::string& caption, const std::string& dir)
{
    return fromQt(QFileDialog::getExistingDirectory(&window_, toQt(caption), toQt(dir),
                                                    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

void QtUserInterface::showProgress(vm::ProgressBar bar)
{
    window_.progressBar(bar)->show();
}

void QtUserInterface::setProgress(vm::ProgressBar bar, int value)
{
    // The handler runs on the GUI thread without returning to the event loop,
    // so the bar is painted at once.
    QProgressBar* progress = window_.progressBar(bar);
    progress->setValue(value);
    progress->repaint();
}

void QtUserInterface::hideProgress(vm::ProgressBar bar)
{
    window_.progressBar(bar)->hide();
}

void QtUserInterface::showMap(const cv::Mat& map, vm::Display display, bool valid)
{
    window_.DisplayImage(map, window_.displayLabel(display), valid);
}

void QtUserInterface::openUrl(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(toQt(url)));
}
