/*
 * Turns line counts into pixel heights that include padding, border and document margin, and sets
 * them as the widget's limits, from which sizeHint takes its height.
 */
#include "ui/text_box.h"

#include "ui/style.h"

#include <QTextDocument>

namespace {

// The widest border the look gives the box (the focus ring).
constexpr int kBorder = 2;

} // namespace

TextBox::TextBox(QWidget* parent, int radius, int vertical, int horizontal)
    : QPlainTextEdit(parent), m_padding(vertical)
{
    setTabChangesFocus(true);
    setStyleSheet(style::textInput(radius, QStringLiteral("%1px %2px").arg(vertical).arg(horizontal)));
}

int TextBox::heightForLines(int lines) const
{
    const int line = QFontMetrics(font()).lineSpacing();
    const int chrome = 2 * (m_padding + kBorder) + 2 * int(document()->documentMargin()) + 2;
    return lines * line + chrome;
}

void TextBox::setVisibleLines(int minLines, int maxLines)
{
    // Both heights come from the font at the time of the call, so a later font change needs
    // another call.
    setMinimumHeight(heightForLines(minLines));
    setMaximumHeight(heightForLines(maxLines));
    updateGeometry();
}

QSize TextBox::sizeHint() const
{
    const QSize base = QPlainTextEdit::sizeHint();
    // QWIDGETSIZE_MAX means no maximum is set, and the base hint then stands.
    return maximumHeight() < QWIDGETSIZE_MAX ? QSize(base.width(), maximumHeight()) : base;
}
