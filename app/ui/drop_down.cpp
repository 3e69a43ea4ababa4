/*
 * Creates combo boxes in the dark field look and keeps them from changing by accident while a page
 * is scrolled. That takes two things together: the wheel handler of the subclass and the focus
 * policy set in create().
 */
#include "ui/drop_down.h"
#include "ui/style.h"

#include "ui/theme.h"

#include <QComboBox>
#include <QWheelEvent>

namespace drop_down {

QString styleSheet()
{
    return QStringLiteral("QComboBox { color: white; background: rgba(255, 255, 255, 0.05);"
                          " border: 1px solid rgba(255, 255, 255, 0.30); border-radius: 10px; padding: 5px 10px; }"
                          "QComboBox:hover { border-color: rgba(255, 255, 255, 0.55); }"
                          "QComboBox:focus { border: 2px solid %1; }"
                          "QComboBox:disabled { color: rgba(255, 255, 255, 0.4); }"
                          "QComboBox::drop-down { border: none; width: 24px; }"
                          "QComboBox QAbstractItemView { color: white; background: #1b1f25; outline: none;"
                          " border: 1px solid rgba(255, 255, 255, 0.18); selection-background-color: #2e6f8c; }")
        .arg(style::accent());
}

namespace {

class DropDown : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            // A combo box would otherwise step through its choices even without focus. Ignoring
            // the event passes it on to the parent, which can scroll.
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

} // namespace

QComboBox* create(const QString& caption, QWidget* parent)
{
    auto* box = new DropDown(parent);
    box->setAccessibleName(caption);
    box->setFont(theme::font(14));
    box->setCursor(Qt::PointingHandCursor);
    // The default policy lets the wheel give focus, which would defeat the hasFocus() test in
    // wheelEvent; StrongFocus accepts only Tab and click.
    box->setFocusPolicy(Qt::StrongFocus);
    box->setStyleSheet(styleSheet());
    return box;
}

} // namespace drop_down
