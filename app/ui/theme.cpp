/*
 * Turns the theme's constants into the fonts, rich text and palette that widgets use. The dialog
 * fonts go through font(), which starts from the application's font, so the family carries over
 * while size and weight change. apply() sets state for the whole process.
 */
#include "ui/theme.h"

#include "ui/scroll_bars.h"

#include <QApplication>
#include <QLocale>

namespace theme {

// A size of 13.5 pixels becomes 13.5 * 72 / 96 = 10.125 points.
QFont font(qreal pixelSize, int weight)
{
    QFont f = QApplication::font();
    // Logical pixels at the reference 96 dpi, as points, so fractional sizes survive.
    f.setPointSizeF(pixelSize * 72.0 / 96.0);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont dialogTitleFont()
{
    return font(kDialogTitleSize, kDialogTitleWeight);
}

QFont dialogBodyFont()
{
    return font(kDialogBodySize);
}

QString dialogBodyHtml(const QString& plain)
{
    // Escaping has to come first, or the inserted line breaks would show up as literal text.
    QString escaped = plain.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // The text is filled in last, so a "%1" typed in it is not taken for a placeholder. A factor
    // of 1.25 gives 125%.
    return QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
        .arg(qRound(kDialogBodyLineHeight * 100))
        .arg(escaped);
}

QPalette palette()
{
    QPalette p;
    const QColor page = QColor::fromRgba(kPageBackground);
    const QColor text(Qt::white);
    p.setColor(QPalette::Window, page);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor::fromRgba(kDialogBackground));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(kSheetBackgroundDeep));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    p.setColor(QPalette::Button, QColor::fromRgba(kDialogBackground));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor::fromRgba(kDialogTitle));
    p.setColor(QPalette::Highlight, QColor::fromRgba(kPrimary));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(kOnPrimary));
    p.setColor(QPalette::Link, QColor::fromRgba(kDialogTitle));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(kNoticeBackground));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(kNoticeText));
    // This follows the general calls because setColor without a group writes every group, Disabled
    // included, and would overwrite these fainter colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(255, 255, 255, 97));
    return p;
}

void apply(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Before the palette: a change of style resets it.
    scroll_bars::install(app);
    app.setPalette(palette());
}

} // namespace theme
