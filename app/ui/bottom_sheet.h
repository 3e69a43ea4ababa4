#pragma once

#include "ui/modal_overlay.h"
#include "ui/theme.h"

#include <optional>

class QScrollArea;
class QVBoxLayout;

struct BottomSheetOptions {
    QColor background = QColor::fromRgba(theme::kSheetBackground);
    int topRadius = theme::kSheetRadius;
    // Tallest the sheet gets, as a fraction of the window height.
    qreal maxHeightFraction = 9.0 / 16.0;
    // Widest the sheet gets; it spans the window when unset.
    std::optional<int> maxWidth = std::nullopt;
    bool dismissOnTapOutside = true;
    bool dismissOnDragDown = true;
};

// A modal sheet that rises from the bottom edge: a scrim over the window, a
// panel with rounded top corners holding the content in a scroll area. It is
// as tall as its content, at most the given fraction of the window.
class BottomSheet : public ModalOverlay {
    Q_OBJECT
public:
    // A downward drag longer than this fraction of the sheet's height closes it.
    static constexpr qreal kDragDismissFraction = 0.3;
    // ... as does a downward flick faster than this (logical pixels per second).
    static constexpr qreal kFlingVelocity = 700.0;

    // Takes ownership of `content`.
    BottomSheet(QWidget* anchor, QWidget* content, const BottomSheetOptions& options = {});
    // A sheet whose content is a new column with `margin` at its sides and
    // bottom (none at the top, which the rounded corners keep clear) and
    // `spacing` between its items; column() takes them.
    BottomSheet(QWidget* anchor, int margin, int spacing, const BottomSheetOptions& options = {});

    QWidget* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The content's column for a sheet made with one, else null.
    QVBoxLayout* column() const;
    // Puts `footer` (owned by the sheet) below the scrolling content: it
    // stays in view whatever the window's height, for the buttons that
    // finish the sheet. The sheet is then as tall as content and footer.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    const BottomSheetOptions& options() const { return m_options; }

    QRect panelRect(const QRect& area) const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BottomSheetOptions m_options;
    QWidget* m_content;
    QScrollArea* m_scroll;
    QWidget* m_footer = nullptr;
    bool m_dragging = false;
    qreal m_dragStartY = 0;
    qreal m_dragOffset = 0;
    qreal m_lastY = 0;
    quint64 m_lastTimestamp = 0;
    qreal m_velocity = 0;
};
