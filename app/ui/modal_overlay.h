#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>

// A panel with a solid background and rounded corners (all four, or only the
// top two).
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    enum class Corners { all, top };
    RoundedPanel(QColor background, int radius, Corners corners, QWidget* parent = nullptr);

    QColor background() const { return m_background; }
    int radius() const { return m_radius; }
    Corners corners() const { return m_corners; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    int m_radius;
    Corners m_corners;
};

// Base of the modal surfaces (bottom sheets, dialogs): covers the whole
// window with a scrim, keeps input and focus inside its panel while open, and
// closes on a tap outside or Escape when allowed. It deletes itself after it
// has finished.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay covers the top-level window of `anchor`.
    ModalOverlay(QWidget* anchor, RoundedPanel* panel);
    ~ModalOverlay() override;

    // Shows the overlay above everything else in the window; the focus goes
    // to the initial focus widget when one is set.
    void open();
    // The widget inside the panel that takes the focus when the overlay opens.
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }
    // Closes with a result (once; later calls do nothing).
    void finish(const QVariant& result);
    // Closes without a result.
    void dismiss() { finish(QVariant()); }

    bool isFinished() const { return m_finished; }
    bool dismissOnTapOutside() const { return m_dismissOnTapOutside; }
    void setDismissOnTapOutside(bool dismiss) { m_dismissOnTapOutside = dismiss; }
    // Whether closing it without an answer loses nothing (a menu whose
    // choices already took effect), so that the program may close it to show
    // something else. By default: when a tap outside may dismiss it.
    bool closesWithoutLoss() const { return m_closesWithoutLoss.value_or(m_dismissOnTapOutside); }
    void setClosesWithoutLoss(bool closes) { m_closesWithoutLoss = closes; }
    RoundedPanel* panel() const { return m_panel; }

    // Where the panel goes inside the overlay's rectangle.
    virtual QRect panelRect(const QRect& area) const = 0;

Q_SIGNALS:
    // The result given to finish(); invalid when dismissed.
    void finished(const QVariant& result);

protected:
    void relayout();
    bool isTopmost() const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A click on the scrim leaves the keyboard focus on the panel's control
    // that had it, where it shows.
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go round the panel's controls: past its last control
    // the focus comes back to its first, never to the page underneath.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepFocusInside(QWidget* now);

    RoundedPanel* m_panel;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_initialFocus;
    // The application's focus changes, followed while this overlay exists.
    QMetaObject::Connection m_focusFollower;
    bool m_dismissOnTapOutside = true;
    std::optional<bool> m_closesWithoutLoss;
    bool m_pressedOutside = false;
    bool m_finished = false;
};
