#include "app/MainWindow.h"
#include "core/Memory.h"
#include "core/Reference.h"

#include <QApplication>
#include <QtPlugin>

#if defined(QT_STATIC) && defined(Q_OS_WIN)
Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin) // a static Qt links its platform plugin in
#endif

int main(int argc, char** argv)
{
    vm::TuneMemory();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vellmark"));
    QCoreApplication::setApplicationName(QStringLiteral("Vellmark"));
    vm::SetProgramDir(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString());
    MainWindow window;
    window.show();
    return app.exec();
}
