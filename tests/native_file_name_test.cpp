#include "core/bounded_file_read.h"
#include "core/native_file_name.h"
#include "services/whole_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN

// The names in a folder as the system holds them (Qt's listing cannot show
// names that are not text).
QList<QByteArray> rawEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(d))
            if (qstrcmp(entry->d_name, ".") && qstrcmp(entry->d_name, ".."))
                names << QByteArray(entry->d_name);
        ::closedir(d);
    }
    return names;
}

// Removes what a test made under names Qt cannot remove (QTemporaryDir
// would leave them behind).
struct RemoveRawNames {
    QByteArray folder;
    ~RemoveRawNames()
    {
        for (const QByteArray& name : rawEntries(folder)) {
            const QByteArray path = folder + '/' + name;
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    }
};

TEST(NativeFileName, EveryByteStringComesBackWhole)
{
    const QByteArray cases[] = {
        "/tmp/cena.qbr",
        "/tmp/Estúdio Ção.qbr",
        "/tmp/\xff\xfe.qbr",
        "/tmp/a\xc3.qbr",            // a sequence cut short
        "/tmp/\xed\xa0\x80.qbr",     // an encoded surrogate
        "/tmp/\xc0\x80\xf8\x80.qbr", // overlong and out of range
        "/\xe2\x82\xac\xff/\x80x",   // good text, then a stray byte, in the folder too
    };
    for (const QByteArray& bytes : cases) {
        const QString name = nativefilename::fromNative(bytes);
        EXPECT_EQ(nativefilename::toNative(name), bytes) << bytes.toHex().toStdString();
        // Text reads as Qt reads it; only the rest needs the system's calls.
        const bool text = QFile::encodeName(QFile::decodeName(bytes)) == bytes;
        EXPECT_EQ(nativefilename::needsNativeAccess(name), !text) << bytes.toHex().toStdString();
        if (text)
            EXPECT_EQ(name, QFile::decodeName(bytes));
    }
    // A name read this way still ends in its extension.
    EXPECT_TRUE(nativefilename::fromNative("/tmp/\xff\xfe.qbr").endsWith(QLatin1String(".qbr")));
}

TEST(NativeFileName, AbsoluteKeepsTheBytesOfARelativeName)
{
    const QString relative = nativefilename::fromNative("sub/\xff.qbr");
    const QString absolute = nativefilename::absolute(relative);
    EXPECT_EQ(nativefilename::toNative(absolute), QFile::encodeName(QDir::currentPath()) + "/sub/\xff.qbr");
    EXPECT_EQ(nativefilename::absolute("/a/b.qbr"), QStringLiteral("/a/b.qbr"));
}

// A file whose name is not text is read and written under exactly its bytes.
TEST(NativeFileName, FilesNamedWithBytesThatAreNotTextAreReadAndWritten)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const RemoveRawNames cleanup{folder};
    const QByteArray rawName = folder + "/\xff\xfe.qbr";
    const QString name = nativefilename::fromNative(rawName);

    EXPECT_FALSE(readFileBounded(name, 100));
    EXPECT_EQ(readFileClassified(name, 100).status, ClassifiedFileRead::Status::missing);

    const Result<qint64> written = writeWholeFile(name, "conteúdo");
    ASSERT_TRUE(written) << written.error().toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(rawName.constData(), &info), 0) << "written under another name";
    EXPECT_EQ(qint64(info.st_size), QByteArray("conteúdo").size());
    // Nothing else was left in the folder (no temporary file, no other name).
    EXPECT_EQ(rawEntries(folder), QList<QByteArray>{"\xff\xfe.qbr"});

    const Result<QByteArray> read = readFileBounded(name, 100);
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value(), QByteArray("conteúdo"));
    EXPECT_EQ(readFileClassified(name, 4).status, ClassifiedFileRead::Status::tooLarge);

    // Replacing keeps the permissions of the file replaced.
    ASSERT_EQ(::chmod(rawName.constData(), 0640), 0);
    ASSERT_TRUE(writeWholeFile(name, "novo"));
    ASSERT_EQ(::stat(rawName.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(readFileBounded(name, 100).value(), QByteArray("novo"));

    // Something that is not a regular file is refused, as under a text name.
    const QByteArray rawFolder = folder + "/\xff dir";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    EXPECT_EQ(readFileClassified(nativefilename::fromNative(rawFolder), 100).status,
              ClassifiedFileRead::Status::notRegular);
    EXPECT_FALSE(writeWholeFile(nativefilename::fromNative(rawFolder), "x"));
    // A folder that does not exist is the system's error.
    const Result<qint64> nowhere = writeWholeFile(nativefilename::fromNative(folder + "/\xff/no/a.png"), "x");
    ASSERT_FALSE(nowhere);
    EXPECT_FALSE(nowhere.error().isEmpty());
}

#endif

} // namespace
