#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QVBoxLayout;

// The main window: shows one page at a time; sheets, dialogs and notices
// float above it.
class RootWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTitle[] = "Quellbrix";
    // Where the window first appears, in logical units, before it is maximized.
    static constexpr QRect kInitialGeometry{10, 10, 1280, 720};

    explicit RootWindow(QWidget* parent = nullptr);

    // Replaces the current page for good (the old page is deleted) and, once
    // the new content is on screen, takes the focus away from whatever holds
    // it and withdraws any on-screen keyboard.
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

Q_SIGNALS:
    void pageChanged(QWidget* page);

private:
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_page;
};

// Takes the keyboard focus away from whatever holds it and hides the
// on-screen text input. Safe to call at any time.
void clearFocusAndHideTextInput();
