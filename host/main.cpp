// Entry point outside Windows (Windows uses win32_main.cpp).
#include "main/app_main.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return runApp(argc, argv, args);
}
