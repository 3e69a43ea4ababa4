#pragma once

#include "screens/editor/editor_context.h"

#include "core/presentation_screen_choice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class HomePageFullscreenPart;
class KeepScreenOn;
class MenuSheet;
class QScreen;
class SecondScreenWindow;

// The presentation on another display while the editor stays usable on its
// own: opens and closes the SecondScreenWindow, picks its display (the one
// the editor is not on; with several, the user's pick, remembered by name),
// follows displays coming and going, and holds the screen awake while the
// window is open.
class SecondScreenPart : public QObject {
    Q_OBJECT
public:
    // `screens` lists the connected displays, the primary first (default:
    // the application's); tests give a part of them.
    SecondScreenPart(const EditorContext& context, const CanvasSizes& sizes, KeepScreenOn& keepScreenOn,
                     HomePageFullscreenPart& presentation, QObject* parent = nullptr,
                     std::function<QList<QScreen*>()> screens = {});
    ~SecondScreenPart() override;

    // More than one display is connected.
    bool isAvailable() const;
    bool isOpen() const;
    SecondScreenWindow* window() const;
    // The display chooser while it is open.
    MenuSheet* chooser() const;

    // The functions menu's tile and Shift+F11. When the window is open it
    // closes; when the chooser is open it closes. Otherwise the window opens
    // on the display presentation_screen::choose() names: the only one beside
    // the editor's at once; with several, the menu (`fromMenu`) lets the user
    // pick, the remembered display first in line, while the key goes
    // straight to the remembered display when it is connected. With one
    // display a notice says why nothing opens.
    void toggle(bool fromMenu);
    // Opens the window on `screen` (a display beside the editor's).
    void openOn(QScreen* screen);
    void close();

    // The display picked last, by name (from the stored settings).
    void setRememberedScreen(std::optional<QString> name) { m_remembered = std::move(name); }
    const std::optional<QString>& rememberedScreen() const { return m_remembered; }

    // The page closes: the window goes and displays are no longer followed.
    void shutdown();

    // A display was connected, or `screen` went (followed from the
    // application): the tile shows or goes; a window on a display that went
    // closes and a notice tells the editor.
    void displayAdded();
    void displayRemoved(QScreen* screen);

    // The displays as the choice sees them, in the order given.
    static std::vector<presentation_screen::Display> displays(const QList<QScreen*>& screens);

Q_SIGNALS:
    // More or fewer displays: the tile shows or goes.
    void availabilityChanged(bool available);
    void openChanged(bool open);
    // The user picked the display `name` in the chooser (to be stored).
    void screenChosen(const QString& name);

private:
    void openChooser(const QList<QScreen*>& screens, const presentation_screen::Choice& choice);
    void updateAvailability();
    void editorScreenChanged(QScreen* screen);
    void closeWithNotice(const QString& text);
    QScreen* editorScreen() const;
    void followEditorWindow();

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    KeepScreenOn& m_keepScreenOn;
    HomePageFullscreenPart& m_presentation;
    std::function<QList<QScreen*>()> m_screens;
    QPointer<SecondScreenWindow> m_window;
    QPointer<QScreen> m_target;
    QPointer<MenuSheet> m_chooser;
    std::optional<QString> m_remembered;
    bool m_available = false;
    bool m_shutDown = false;
};
