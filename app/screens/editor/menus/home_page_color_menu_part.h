#pragma once

#include "screens/editor/editor_context.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <array>
#include <cstdint>

class DialogFrame;

// The colour menu: a dialog that sets the canvas's solid background colour
// from a palette, a colour picker or hexadecimal text, and removes any
// background image when it applies.
class HomePageColorMenuPart : public QObject {
    Q_OBJECT
public:
    // The background colours offered, in palette order; the first is the
    // editor's initial background.
    static constexpr std::array<uint32_t, 12> kBackgroundPalette = {
        0xFF00E676, 0xFF4CAF50, 0xFF2196F3, 0xFFF44336, 0xFFFF9800, 0xFF9C27B0,
        0xFFFFEB3B, 0xFF00BCD4, 0xFFE91E63, 0xFF795548, 0xFFFFFFFF, 0xD9000000};
    static constexpr int kSwatchSize = 40;
    static constexpr int kSwatchSpacing = 10;
    static constexpr int kPreviewSize = 50;
    // The content is at most this wide; the picker is laid out this wide and
    // scaled down to fit, never up.
    static constexpr int kMaxContentWidth = 660;

    // The part acts through `context`; `sizes` must outlive its dialog.
    HomePageColorMenuPart(const EditorContext& context, const CanvasSizes& sizes, QObject* parent = nullptr);

    // Opens the colour dialog over the page and returns it (it deletes itself
    // once closed). The pending colour starts as the background colour and
    // the hex field as its "#RRGGBB" text. A palette swatch or the picker
    // makes its colour pending and rewrites the hex field; typing in the field
    // previews the text's colour when it has six or eight digits. Only the
    // close button, "Cancelar" and a successful "Aplicar" close it: no tap
    // outside, no Escape. Enter in the hex field is "Aplicar". While one is
    // open, the same dialog is returned.
    DialogFrame* openColorMenu();

    // Applies the hex text as the background: reads it with
    // applyColorFromHex; when it is not valid, shows "Hex inválido" for four
    // seconds and returns false with nothing changed. Otherwise records one
    // undo step, sets the colour, removes the background image (bytes and
    // path) and marks the scene changed.
    static bool applyHexText(const EditorContext& context, const QString& text);

    // A window lower than 620 or narrower than 420 gets the compact layout.
    static bool isCompact(QSizeF window);
    // The content's width: 88 % of the window width, at most 660.
    static int contentWidth(QSizeF window);
    // The dialog's tallest: 84 % of the window height, 92 % when compact.
    static int maxDialogHeight(QSizeF window);

private:
    EditorContext m_context;
    const CanvasSizes& m_sizes;
    QPointer<DialogFrame> m_dialog;
};
