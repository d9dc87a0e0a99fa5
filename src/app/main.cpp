/*
 * Starts the program: sets the application names that QSettings uses and the program folder before
 * building the main window, then runs the event loop.
 */
#include "app/MainWindow.h"
#include "core/Memory.h"
#include "core/Reference.h"

#include <QApplication>

int main(int argc, char** argv)
{
    vm::TuneMemory(argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vellmark"));
    QCoreApplication::setApplicationName(QStringLiteral("Vellmark"));
    vm::SetProgramDir(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
    MainWindow window;
    window.show();
    return app.exec();
}
