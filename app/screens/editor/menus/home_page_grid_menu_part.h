#pragma once

#include "screens/editor/editor_context.h"

#include <QObject>
#include <QPointer>
#include <QString>

class BottomSheet;
class DialogFrame;

// The grid menu: switches for showing the alignment grid and for snapping to
// it, each with a help dialog, and a slider for the grid spacing. Every
// change goes straight into the document as its own undo step.
class HomePageGridMenuPart : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliderMinimum = 4;
    static constexpr int kSliderMaximum = 200;
    static constexpr int kSheetRadius = 22;
    static constexpr double kMaxHeightFraction = 0.8;

    // The part acts through `context`.
    explicit HomePageGridMenuPart(const EditorContext& context, QObject* parent = nullptr);

    // Opens the grid menu and returns its sheet (which deletes itself once
    // closed). A tap outside, a drag down or Escape closes it. The sheet
    // shows the document's current grid settings at all times. The switches
    // run setShowGrid / setSnapToGrid; the slider (4..200, whole numbers)
    // records one undo step when a drag starts and sets the grid size on
    // every value of the drag, marking the scene changed; a step made with
    // the keyboard or a click on the groove is one undo step of its own.
    // While one is open, the same sheet is returned.
    BottomSheet* openGridMenu();

    // Records an undo step, sets the grid flag, marks the scene changed and
    // shows "Grid ligado" or "Grid desligado" for one second.
    static void setShowGrid(const EditorContext& context, bool show);
    // Records an undo step, sets the snap flag, marks the scene changed and
    // shows "Snap ligado" or "Snap desligado" for one second.
    static void setSnapToGrid(const EditorContext& context, bool snap);

    // The help dialogs ("Mostrar Grid", "Snap no Grid"), each closed by
    // "Entendi", a tap outside or Escape; returned once open.
    static DialogFrame* showGridHelp(const EditorContext& context);
    static DialogFrame* showSnapHelp(const EditorContext& context);

    // "Snap: passo 16px" while snapping, "Snap: desligado" otherwise.
    static QString snapLineText(bool snap, double gridSize);
    // "Tamanho do grid: 16px".
    static QString sizeLineText(double gridSize);

private:
    EditorContext m_context;
    QPointer<BottomSheet> m_sheet;
};
