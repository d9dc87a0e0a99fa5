#pragma once
// Helpers for the window tests: a window whose user is the scripted fake, so
// no message box or file dialog can ever open.
#include "app/MainWindow.h"
#include "support/FakeUserInterface.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <string>

namespace guitest {

struct FakeWindow {
    vm::test::FakeUserInterface fake;
    std::unique_ptr<MainWindow> window{new MainWindow(nullptr, &fake)};
};

// The picture a label shows, as 32-bit RGB; null when it shows none.
inline QImage shownImage(const QLabel* label)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
#else
    const QPixmap pixmap = label->pixmap() ? *label->pixmap() : QPixmap();
#endif
    if (pixmap.isNull())
        return QImage();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// A fresh folder that is the working directory while the object lives.
class TemporaryWorkingDirectory {
public:
    explicit TemporaryWorkingDirectory(const std::string& name)
        : old_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / ("vellmark_gui_" + name))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~TemporaryWorkingDirectory()
    {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& previous() const { return old_; }

private:
    std::filesystem::path old_;
    std::filesystem::path dir_;
};

} // namespace guitest
