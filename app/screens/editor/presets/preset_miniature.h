#pragma once

#include "features/presets/preset_preview_helpers.h"
#include "models/preset_item.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

// The live miniature of a preset in its frame, as the presets menu shows it
// on cards and in the preview: a dark rounded box with an inner padding
// holding the preset drawn from its fields (never its stored PNG). It
// follows its own size; input passes through to the card beneath it. A
// background image is decoded by a worker when the view is first painted
// (the plain colour shows until then) and kept for later views of it.
class PresetMiniatureView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kFrameColor = 0xFF111820;

    // `window` is the window's size (templates are rebuilt for it and it
    // stands in for an unknown canvas size).
    PresetMiniatureView(const PresetItem& preset, QSizeF window, int padding, int radius,
                        QWidget* parent = nullptr);
    ~PresetMiniatureView() override;

    int padding() const { return m_padding; }
    int radius() const { return m_radius; }
    // The box the miniature is drawn in: the widget less the padding, at
    // least 1 x 1.
    QSizeF miniatureBox() const;
    // The layout for the current size (markers in miniature coordinates).
    const preset_preview::MiniatureLayout& layout() const;
    // The background image once decoded (null while loading, or when there is
    // none or it does not decode).
    const QImage& background() const { return m_background; }
    // False while the background image is still being decoded.
    bool isBackgroundReady() const { return m_backgroundState == BackgroundState::ready; }

Q_SIGNALS:
    void backgroundReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class BackgroundState { notLoaded, loading, ready };
    void loadBackground();

    PresetItem m_preset;
    QSizeF m_window;
    int m_padding;
    int m_radius;
    QString m_backgroundKey;
    QImage m_background;
    BackgroundState m_backgroundState = BackgroundState::notLoaded;
    mutable std::optional<preset_preview::MiniatureLayout> m_layout;
};
