/*
 * Builds PDFs from generated images in memory and checks them with outside tools as well as by
 * their bytes. The fixture writes the bytes to a temporary directory, then runs pdfinfo for the
 * page size and pdfimages for the embedded picture and its pixels. A helper that cannot get its
 * answer returns an empty value, which the tests' comparisons then reject. The fixture's tests are
 * skipped without the poppler tools, while qpdf is optional.
 */
#include "services/pdf_writer.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The one-page PDF of an opaque image, its rows written in runs of 100.
QByteArray pdfOf(const QImage& image, PdfPageSize page = PdfPageSize::image, bool landscape = true)
{
    QByteArray pdf;
    // Returning true tells the writer that the bytes were accepted, so this sink never stops it.
    PdfStreamWriter writer([&](const char* data, qsizetype size) {
        pdf.append(data, size);
        return true;
    });
    // A refused begin() ends here with an empty array, which is what the empty picture test looks
    // for.
    if (!writer.begin(image.size(), pdfPagePlacement(image.size(), page, landscape)))
        return {};
    // The last run may be shorter: 903 rows give nine runs of 100 and one of 3.
    for (const DeflatedRows& run : testsupport::deflatedRuns(image, 100))
        writer.add(run);
    writer.finish();
    return pdf;
}

QImage sampleImage(int width, int height, bool translucent)
{
    // Each channel follows its own formula in x and y, so swapped channels or shifted rows change
    // the pixels. The values wrap at 256 through the mask.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba((x * 9 + y) & 0xFF, (x * y) & 0xFF, (y * 17) & 0xFF,
                                 translucent ? (x * 31 + y * 3) & 0xFF : 0xFF));
    return image;
}

// Returns standard output, or an empty string when the program does not start, exceeds two minutes
// or exits with a nonzero code. Callers cannot tell these cases from a program that printed
// nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PdfWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
        m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // The skip is issued in SetUp, so the test body does not run at all.
        if (m_pdfimages.isEmpty() || m_pdfinfo.isEmpty())
            GTEST_SKIP() << "poppler-utils (pdfimages, pdfinfo) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Every call writes the same page.pdf, replacing the one before, so a returned path is only
    // good until the next call. The local QFile flushes and closes on return, before a tool reads
    // the file.
    QString writePdf(const QImage& image, PdfPageSize page = PdfPageSize::image, bool landscape = true)
    {
        const QByteArray pdf = pdfOf(image, page, landscape);
        EXPECT_TRUE(pdf.startsWith("%PDF-1."));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        const QString path = m_dir.filePath(QStringLiteral("page.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    // "W x H" of the page in points, as pdfinfo reports it.
    QString pageSize(const QString& path)
    {
        const QString info = run(m_pdfinfo, {path});
        const auto match =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        // A document with more or fewer than one page also yields an empty string, so each size
        // comparison checks the page count too.
        if (!match.hasMatch() || pages.captured(1) != QLatin1String("1"))
            return QString();
        return match.captured(1) + QStringLiteral(" x ") + match.captured(2);
    }

    // The rows of `pdfimages -list` after its two header lines, split on spaces.
    QList<QStringList> listImages(const QString& path)
    {
        QList<QStringList> rows;
        const QStringList lines = run(m_pdfimages, {QStringLiteral("-list"), path}).split('\n');
        // Output from a failed run splits into a single empty line, so the loop is not entered and
        // the list stays empty.
        for (qsizetype i = 2; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty())
                rows.append(lines[i].split(' ', Qt::SkipEmptyParts));
        }
        return rows;
    }

    // Extracted images in the order pdfimages numbers them.
    QList<QImage> extractImages(const QString& path)
    {
        const QString prefix = m_dir.filePath(QStringLiteral("out"));
        run(m_pdfimages, {QStringLiteral("-png"), path, prefix});
        QList<QImage> images;
        // Picks up every out-*.png in the directory, including those of an earlier call. A test
        // that extracts more than once must clear the directory in between.
        const QStringList files =
            QDir(m_dir.path()).entryList({QStringLiteral("out-*.png")}, QDir::Files, QDir::Name);
        for (const QString& file : files)
            images.append(QImage(m_dir.filePath(file)));
        return images;
    }

    // What qpdf --check says of the file ("" when qpdf is not installed).
    QString qpdfCheck(const QString& path)
    {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            return QString();
        QProcess process;
        process.start(qpdf, {QStringLiteral("--check"), path});
        process.waitForFinished(120000);
        return process.exitCode() == 0
                   ? QStringLiteral("ok")
                   : QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }

    // Googletest creates a new fixture object for each test, so tests do not see each other's
    // files.
    QTemporaryDir m_dir;
    QString m_pdfimages;
    QString m_pdfinfo;
};

TEST_F(PdfWriter, OpaqueImageIsEmbeddedLosslesslyOnAPageOfItsSize)
{
    // Large enough for its rows to be compressed in several pieces.
    const QImage image = sampleImage(1201, 903, false);
    const QString path = writePdf(image);
    EXPECT_EQ(pageSize(path), QStringLiteral("1201 x 903"));
    const QString check = qpdfCheck(path);
    EXPECT_TRUE(check.isEmpty() || check == QLatin1String("ok")) << check.toStdString();

    const QList<QStringList> rows = listImages(path);
    ASSERT_EQ(rows.size(), 1);
    // page num type width height color comp bpc enc ...
    EXPECT_EQ(rows[0][2], QStringLiteral("image"));
    EXPECT_EQ(rows[0][3], QStringLiteral("1201"));
    EXPECT_EQ(rows[0][4], QStringLiteral("903"));
    EXPECT_EQ(rows[0][5], QStringLiteral("rgb"));
    // Columns count from 0 after the split: enc is 8, then come interp, object and ID, which puts
    // x-ppi at 12 and y-ppi at 13.
    EXPECT_EQ(rows[0][8], QStringLiteral("image")); // Flate, not a lossy encoding
    // x-ppi and y-ppi: 72 means one pixel per point, stretched over the page.
    EXPECT_EQ(rows[0][12], QStringLiteral("72"));
    EXPECT_EQ(rows[0][13], QStringLiteral("72"));

    const QList<QImage> images = extractImages(path);
    ASSERT_EQ(images.size(), 1);
    // Both sides are brought to one format first, because QImage equality also depends on the
    // format.
    EXPECT_EQ(images[0].convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

TEST_F(PdfWriter, PrintedPagesHoldThePictureFittedInsideTheMargins)
{
    const QImage image = sampleImage(320, 180, false);
    struct Case {
        PdfPageSize page;
        bool landscape;
        const char* size;
        double ppi; // 72 / points per pixel
    } cases[] = {
        {PdfPageSize::a4, true, "841.89 x 595.276", 320 / ((297 - 20) / 25.4)},
        {PdfPageSize::a4, false, "595.276 x 841.89", 320 / ((210 - 20) / 25.4)},
        {PdfPageSize::letter, true, "792 x 612", 320 / (11 - 20 / 25.4)},
        {PdfPageSize::letter, false, "612 x 792", 320 / (8.5 - 20 / 25.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = writePdf(image, c.page, c.landscape);
        EXPECT_EQ(pageSize(path), QString::fromLatin1(c.size));
        const QString check = qpdfCheck(path);
        EXPECT_TRUE(check.isEmpty() || check == QLatin1String("ok")) << check.toStdString();
        const QList<QStringList> rows = listImages(path);
        ASSERT_EQ(rows.size(), 1);
        // The tolerance of 1 leaves room for the rounded ppi that pdfimages prints.
        EXPECT_NEAR(rows[0][12].toDouble(), c.ppi, 1.0);
        const QList<QImage> images = extractImages(path);
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
        // Removes this case's extracted images, which the next extractImages() would count again.
        // The directory must then be recreated, since m_dir keeps its path.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }
    // Centred: the margins left and right (landscape A4, the width decides)
    // are 10 mm, those above and below equal.
    const PdfPagePlacement a4 = pdfPagePlacement(QSize(320, 180), PdfPageSize::a4, true);
    EXPECT_NEAR(a4.image.left(), 10 * 72 / 25.4, 1e-6);
    EXPECT_NEAR(a4.page.width() - a4.image.right(), 10 * 72 / 25.4, 1e-6);
    EXPECT_NEAR(a4.image.top(), a4.page.height() - a4.image.bottom(), 1e-6);
    // At 277 mm wide the picture is 155.8 mm high, leaving about 27 mm above and below on a 210 mm
    // page.
    EXPECT_GT(a4.image.top(), 10 * 72 / 25.4);
    // 277 mm over 320 pixels is 0.866 mm, shown with two decimals and a decimal comma.
    EXPECT_EQ(pdfPixelScaleText(a4), QStringLiteral("1 px = 0,87 mm"));
}

TEST_F(PdfWriter, LargeExportPageIsAsWideAsTheImage)
{
    // The size of a "TV 4K" export at double scale.
    QImage image(7680, 4320, QImage::Format_RGB32);
    image.fill(QColor(0, 177, 64));
    const QString path = writePdf(image);
    EXPECT_EQ(pageSize(path), QStringLiteral("7680 x 4320"));
    const QList<QStringList> rows = listImages(path);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][3], QStringLiteral("7680"));
    EXPECT_EQ(rows[0][4], QStringLiteral("4320"));
    EXPECT_EQ(rows[0][12], QStringLiteral("72"));
}

TEST_F(PdfWriter, PageAboveReaderLimitGetsAUserUnitAndKeepsItsPixels)
{
    // 15000 points is past the 14,400 common readers accept: the page is
    // described in larger units but still holds every pixel.
    QImage image(15000, 40, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xFF, (x >> 8) & 0xFF, y * 6));
    const QByteArray pdf = pdfOf(image);
    // Latin-1 maps each byte to one character, so the compressed data cannot upset the search.
    const auto unit = QRegularExpression(QStringLiteral("/UserUnit ([0-9.]+)")).match(QString::fromLatin1(pdf));
    ASSERT_TRUE(unit.hasMatch());
    const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                         .match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    const double u = unit.captured(1).toDouble();
    EXPECT_LE(box.captured(1).toDouble(), 14400.0);
    // Box times unit must give back the size in points; a box of 14400 would need a unit of about
    // 1.0417.
    EXPECT_NEAR(box.captured(1).toDouble() * u, 15000.0, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble() * u, 40.0, 0.01);

    const QString path = writePdf(image);
    const QList<QStringList> rows = listImages(path);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][3], QStringLiteral("15000"));
    const QList<QImage> images = extractImages(path);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].convertToFormat(QImage::Format_RGB32), image);

    // At the limit itself nothing changes.
    QImage atLimit(14400, 10, QImage::Format_RGB32);
    atLimit.fill(Qt::white);
    EXPECT_FALSE(pdfOf(atLimit).contains("/UserUnit"));
}

// Uses plain TEST under another suite name, as googletest does not allow mixing it with TEST_F in
// one suite; it therefore runs without the poppler tools.
TEST(PdfWriterBytes, EmptyPictureGivesNoDocument)
{
    EXPECT_TRUE(pdfOf(QImage()).isEmpty());
}

} // namespace
