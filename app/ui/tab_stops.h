#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

// Tab order kept to a list of controls: Tab and Shift+Tab go round the list
// in its order (skipping controls that are disabled, hidden or take no Tab
// focus), never out to invisible focus holders such as the modal layer under
// a sheet.
namespace tab_stops {

// Moves the focus from the stop that has it (or holds it) to the next one,
// or to the one before when `forward` is false. False, with nothing moved,
// when the focus is on none of the stops or no other stop can take it.
bool moveAlong(const std::vector<QPointer<QWidget>>& stops, bool forward);

} // namespace tab_stops

// Keeps Tab and Shift+Tab pressed on any of `stops` going round them (for
// controls whose common container cannot be a TabStopsWidget, such as the
// buttons of a dialog). Lives as long as `parent`.
class TabRing : public QObject {
    Q_OBJECT
public:
    TabRing(std::vector<QPointer<QWidget>> stops, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> m_stops;
};

// A container whose Tab and Shift+Tab go round its list of stops.
class TabStopsWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setStops(std::vector<QPointer<QWidget>> stops) { m_stops = std::move(stops); }
    const std::vector<QPointer<QWidget>>& stops() const { return m_stops; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    std::vector<QPointer<QWidget>> m_stops;
};
