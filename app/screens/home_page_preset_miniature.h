#pragma once

#include "features/presets/preset_preview_helpers.h"
#include "models/preset_item.h"

#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <optional>

// The live miniature of a preset in its frame, as the presets menu shows it
// on cards and in the preview: a dark rounded box with an inner padding
// holding the preset drawn from its fields (never its stored PNG). It
// follows its own size; input passes through to the card beneath it.
class PresetMiniatureView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kFrameColor = 0xFF111820;

    // `window` is the window's size (templates are rebuilt for it and it
    // stands in for an unknown canvas size).
    PresetMiniatureView(const PresetItem& preset, QSizeF window, int padding, int radius,
                        QWidget* parent = nullptr);

    int padding() const { return m_padding; }
    int radius() const { return m_radius; }
    // The box the miniature is drawn in: the widget less the padding, at
    // least 1 x 1.
    QSizeF miniatureBox() const;
    // The layout for the current size (markers in miniature coordinates).
    const preset_preview::MiniatureLayout& layout() const;
    const QImage& background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PresetItem m_preset;
    QSizeF m_window;
    int m_padding;
    int m_radius;
    QImage m_background;
    mutable std::optional<preset_preview::MiniatureLayout> m_layout;
};
