#include "main/app_main.h"

#include "main/command_line.h"

#include <QApplication>
#include <QLabel>

int runApp(int& argc, char** argv, const QStringList& args)
{
    if (auto handled = runCommandLine(args))
        return *handled;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbrix"));
    QLabel placeholder(QStringLiteral("Quellbrix"));
    placeholder.resize(1280, 720);
    placeholder.show();
    return application.exec();
}
