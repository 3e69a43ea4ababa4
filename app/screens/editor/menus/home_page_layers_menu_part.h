#pragma once

#include "screens/editor/editor_context.h"

#include "screens/editor/menus/layers_row_delegate.h"

#include <QObject>
#include <QPointer>

class BottomSheet;
class DialogFrame;

// The layers menu: every marker in list (painting) order with its number and
// name, and per marker select, hide/show, lock/unlock, rename, duplicate,
// move to the top or bottom of the list and exchange with the marker before
// or after it.
class HomePageLayersMenuPart : public QObject {
    Q_OBJECT
public:
    static constexpr int kSheetRadius = 22;
    static constexpr double kMaxHeightFraction = 0.85;
    // The list is this fraction of the window height, less when the sheet
    // would not hold it with the rest of its content.
    static constexpr double kListHeightFraction = 0.6;
    // The rename dialog: a fraction of the window, each with a cap.
    static constexpr double kRenameWidthFraction = 0.72;
    static constexpr int kRenameMaxWidth = 520;
    static constexpr double kRenameHeightFraction = 0.52;
    static constexpr int kRenameMaxHeight = 340;

    // The part acts through `context`; `sizes` must outlive its sheet.
    HomePageLayersMenuPart(const EditorContext& context, const CanvasSizes& sizes, QObject* parent = nullptr);

    // Opens the layers menu and returns its sheet once shown (it deletes
    // itself once closed). A tap outside, Escape or "Fechar" closes it; a
    // drag does not. With no markers it shows "Nenhuma forma adicionada.";
    // otherwise the list, which follows the document at every change. While
    // one is open, the same sheet is returned.
    BottomSheet* openLayersMenu();

    // Runs one row action on the marker at `index`: select sets the
    // selection only; rename opens the rename dialog; the others are the
    // layer operations, each one undo step, or nothing at all where they
    // have no effect. True when the document changed (for rename: when the
    // dialog opened).
    static bool runAction(const EditorContext& context, const CanvasSizes& sizes, int index, LayerAction action);

    // Opens "Renomear camada" for the marker at `index` with its custom name
    // in the field, focused. "Salvar" (or Enter) renames it as one undo
    // step; the close button leaves it as it is; a tap outside and Escape do
    // not close it. Nothing for an index outside the list.
    static DialogFrame* openRenameDialog(const EditorContext& context, int index);

private:
    EditorContext m_context;
    const CanvasSizes& m_sizes;
    QPointer<BottomSheet> m_sheet;
};
