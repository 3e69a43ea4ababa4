/*
 * Paints the bar by hand: a full fill, then centred gold text, larger and wider spaced from a
 * height of 80 upwards.
 */
#include "screens/editor/title_bar.h"

#include "ui/theme.h"

#include <QPainter>

TitleBar::TitleBar(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so the fill must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("titleBar"));
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    QFont font = theme::font(height() >= 80 ? 26 : 20, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, height() >= 80 ? 6 : 4);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(theme::kGold));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(kText));
}
