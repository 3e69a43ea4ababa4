// Entry point outside Windows (Windows uses win32_main.cpp).
#include "core/native_file_name.h"
#include "main/app_main.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << nativefilename::fromNative(QByteArray(argv[i])); // a file name that is not text stays whole
    return runApp(argc, argv, args);
}
