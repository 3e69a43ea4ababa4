/*
 * Breaks a text into at most m_maxLines lines and draws them. layoutFor() does the breaking and
 * eliding for painting, for the height and for the queries, so they agree at a given width.
 * Nothing is cached: each call lays the text out again, and a new text or font only has to ask for
 * new geometry and a repaint.
 */
#include "ui/clamped_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace {

// Paragraph breaks of the text as the layout's own line separator.
QString forLayout(const QString& text)
{
    QString out = text;
    // The pair goes first; otherwise "a\r\nb" would get two separators and an empty line between a
    // and b.
    out.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return out;
}

QString withoutTrailingSpace(QString line)
{
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
        line.chop(1);
    return line;
}

} // namespace

// The limit is raised to at least 1 because layoutFor() takes the last line of the result when the
// text overflows, and with a limit of 0 there would be none.
ClampedText::ClampedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maxLines(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClampedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ClampedText::setAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept, since paintEvent() adds its own vertical centring. The
    // size does not depend on them, so a repaint is enough.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

ClampedText::Layout ClampedText::layoutFor(int width) const
{
    Layout result;
    // An empty text has no lines at all, which makes its height 0.
    if (m_text.isEmpty())
        return result;
    const int lineWidth = std::max(1, width);
    const QString text = forLayout(m_text);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    bool more = false;
    for (;;) {
        // One line beyond the limit is requested just to learn whether text is left: with a limit
        // of 2, a valid third line sets more and is not kept.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (result.lines.size() == m_maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(lineWidth);
        lastStart = line.textStart();
        result.lines << withoutTrailingSpace(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (more) {
        // The last line shown ends with an ellipsis, after as much of its own
        // text as leaves room for it, cut between whole characters.
        const QFontMetrics metrics(font());
        const QString own = result.lines.back();
        const QString ellipsis(QChar(0x2026));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, own);
        graphemes.toEnd();
        QString kept = own;
        // The whole line is tried first, then one character less each time. At the start of the
        // line the text becomes empty and the loop ends, so a very narrow width shows the ellipsis
        // alone.
        while (!kept.isEmpty() && metrics.horizontalAdvance(kept + ellipsis) > lineWidth) {
            const qsizetype boundary = graphemes.toPreviousBoundary();
            kept = boundary > 0 ? withoutTrailingSpace(own.left(boundary)) : QString();
        }
        result.lines.back() = kept + ellipsis;
        result.elided = true;
    }
    return result;
}

QStringList ClampedText::linesForWidth(int width) const
{
    return layoutFor(width).lines;
}

bool ClampedText::isElidedAt(int width) const
{
    return layoutFor(width).elided;
}

int ClampedText::heightForWidth(int width) const
{
    // paintEvent() steps by the same line spacing, so this height holds exactly the lines it
    // draws.
    return int(layoutFor(width).lines.size()) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // About forty characters a line, never wider than the text itself.
    const QFontMetrics metrics(font());
    int natural = 0;
    for (const QString& paragraph : forLayout(m_text).split(QChar::LineSeparator))
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    // With an average character of 7 pixels the cap is 280; a text whose widest paragraph takes
    // 120 asks for 120.
    const int width = std::min(natural, metrics.averageCharWidth() * 40);
    return QSize(width, heightForWidth(width));
}

QSize ClampedText::minimumSizeHint() const
{
    // Any width will do: the text wraps inside it.
    return QSize(0, m_text.isEmpty() ? 0 : QFontMetrics(font()).lineSpacing());
}

void ClampedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.lineSpacing();
    const QStringList lines = linesForWidth(width());
    for (int i = 0; i < lines.size(); ++i) {
        const QRect row(0, i * lineHeight, width(), lineHeight);
        // bottom() is the last pixel row inside: with 18 pixel lines the second one ends at 35, so
        // it is drawn at a height of 36 but not at 35.
        if (row.bottom() >= height())
            break; // only whole lines
        painter.drawText(row, int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, lines[i]);
    }
}

void ClampedText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Another font changes both the line breaks and the line height, so the parent layout has
        // to ask for the size again.
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
