#pragma once

#include "screens/editor/editor_context.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <chrono>

class BottomSheet;
class DialogFrame;
class KeepScreenOn;

// The editor's main menu: a sheet of ten tiles that lead to the other menus
// and to the page-wide actions (full screen, keep screen on, share, save),
// with a version badge that opens the about dialog. Also the clear-screen
// action and its confirmation, started by the page's clear button.
class HomePageFunctionsMenuPart : public QObject {
    Q_OBJECT
public:
    // Waits after the sheet has closed, so that its closing has finished
    // before the screen changes again.
    static constexpr std::chrono::milliseconds kFullScreenDelay{220};
    static constexpr std::chrono::milliseconds kShareDelay{260};

    // The part acts through `context` and the page's controls; all must outlive it.
    HomePageFunctionsMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                              PresentationControls& controls, ConfigSaver& config, KeepScreenOn& keepScreenOn,
                              QObject* parent = nullptr);

    // Opens the functions menu over the page and returns its sheet (which
    // deletes itself once closed). A tap outside, a drag down or Escape
    // closes it without acting. Every tile first closes the sheet, then acts:
    // "Formas", "Outra tela" (presents on another display; only while more
    // than one display is connected), "Tela ligada", "Salvar", "Importar", "Exportar", "Presets",
    // "Camadas" and "Grid" at once; "Tela inteira" after kFullScreenDelay and
    // "Compart." after kShareDelay, each only if the page is still open then.
    // While one is open, the same sheet is returned.
    BottomSheet* openFunctionsMenu();

    // Opens the about dialog ("Quellbrix", version and maker, "Fechar") and
    // returns it; it has closed when it emits finished(). "Fechar", a tap
    // outside and Escape close it.
    DialogFrame* showWindowsAboutDialog();

    // Asks "Limpar tela" ("Cancelar" / "Limpar") and returns the dialog. Only
    // the answer "Limpar" runs clearScreen(); "Cancelar", a tap outside and
    // Escape change nothing. "Limpar" has the keyboard focus when it opens.
    DialogFrame* confirmClearScreen();

    // Removes every marker as one undo step (also when there are none),
    // clears the selection, marks the scene changed and shows the notice
    // "Formas removidas" for one second. Background, grid and presets stay.
    void clearScreen();

    // A window lower than 500 or narrower than 760 gets the compact layout.
    static bool isCompact(QSizeF window);
    // The sheet's tallest, as a fraction of the window height.
    static qreal maxHeightFraction(QSizeF window);
    // Space between tiles in the first and the second row.
    static int firstRowSpacing(QSizeF window);
    static int secondRowSpacing(QSizeF window);

private:
    EditorContext m_context;
    const CanvasSizes& m_sizes;
    PresentationControls& m_controls;
    ConfigSaver& m_config;
    KeepScreenOn& m_keepScreenOn;
    QPointer<BottomSheet> m_sheet;
};
