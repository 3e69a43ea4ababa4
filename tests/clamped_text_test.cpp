/*
 * Checks a label that wraps its text to a width, stops at a maximum number of lines and ends the
 * last one with an ellipsis when text is left over. The first test asks for the lines directly and
 * compares their count, height and width, and where characters are cut. The second puts the label
 * in a real layout and renders it into an image to see which pixel rows hold ink.
 */
#include "ui/clamped_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// No line may start inside a character: not on the second half of a
// surrogate pair, nor on a combining mark.
bool startsMidCharacter(const QString& line)
{
    // The empty check has to come first, as front() needs at least one character.
    return !line.isEmpty() && (line.front().isLowSurrogate() || line.front().category() == QChar::Mark_NonSpacing);
}

TEST(ClampedText, WrapsWordsThatDoNotFitAndElidesTheLastLine)
{
    // None of these three has a space to break at, so lines must be cut inside a word. The
    // combining text holds 120 two-unit letters and the emoji text 90 surrogate pairs, so a cut
    // counted in QChars could split one.
    const QString url = QStringLiteral("https://example.com/") + QString(200, QLatin1Char('a'));
    const QString combining = QString(120, QLatin1Char('e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D").repeated(90);
    struct Case {
        QString text;
        int maxLines;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {QStringLiteral("Cena limpa"), 3, 1, false},
        {url, 3, 3, true},
        {url, 2, 2, true},
        {QStringLiteral("Curto ") + url, 3, 3, true},
        {combining, 2, 2, true},
        {emoji, 3, 3, true},
        {QStringLiteral("um\ndois"), 3, 2, false},
        {QStringLiteral("um\ndois\ntrês\nquatro"), 3, 3, true},
        {QString(), 3, 0, false},
    };
    constexpr int width = 160;
    for (const Case& c : cases) {
        ClampedText text(c.text, c.maxLines);
        const QFontMetrics metrics(text.font());
        const QStringList lines = text.linesForWidth(width);
        EXPECT_EQ(lines.size(), c.lines) << c.text.left(30).toStdString();
        EXPECT_EQ(text.isElidedAt(width), c.elided) << c.text.left(30).toStdString();
        // Height follows the lines really used, not the maximum: two short paragraphs take two
        // line spacings, and empty text takes 0.
        EXPECT_EQ(text.heightForWidth(width), c.lines * metrics.lineSpacing());
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
            EXPECT_FALSE(startsMidCharacter(line)) << line.toStdString();
            // The counterpart of startsMidCharacter(): a line ending on a high surrogate would
            // have left the other half behind.
            EXPECT_FALSE(line.back().isHighSurrogate()) << line.toStdString();
        }
        if (c.elided)
            EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
        else if (!lines.isEmpty())
            EXPECT_FALSE(lines.back().endsWith(QChar(0x2026)));
    }
}

TEST(ClampedText, NeverWidensItsLayoutAndDrawsOnlyWholeLines)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new ClampedText(QString(400, QLatin1Char('W')), 3, &row);
    layout->addWidget(text);
    // With a minimum of 0 the layout may shrink the label below its text, so 400 unbroken letters
    // can't force the window wider.
    EXPECT_EQ(text->minimumSizeHint().width(), 0);
    EXPECT_LE(row.minimumSizeHint().width(), 1);
    row.resize(200, 300);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_EQ(text->width(), 200);

    // Painted rows: three lines of ink, nothing below them.
    text->setFixedHeight(text->heightForWidth(200) + 40);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    text->setPalette(palette);
    QImage image(text->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so the white fill stays and any other
    // pixel is ink.
    text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int lineHeight = QFontMetrics(text->font()).lineSpacing();
    // Scans rows from top up to but not including bottom, clamped to the image, so neighbouring
    // lines share no row.
    const auto inked = [&](int top, int bottom) {
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(inked(i * lineHeight, (i + 1) * lineHeight)) << i;
    // The 40 extra pixels of height would show a fourth or half-cut line here.
    EXPECT_FALSE(inked(3 * lineHeight, image.height()));
}

} // namespace
