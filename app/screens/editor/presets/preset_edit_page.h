#pragma once

#include "screens/editor/presets/preset_form_page.h"

// What the edit page hands on when "Salvar" is pressed: both texts exactly as
// they stand, untrimmed.
struct PresetEditPageResult {
    QString name;
    QString description;
};

// "Editar preset": the preset's full name and its description. Emits saved()
// and closes on "Salvar"; "Cancelar" and the close button close it without a
// result.
class PresetEditPage : public PresetFormPage {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kMinHeight = 280;
    static constexpr int kMaxHeight = 390;

    // Opens over the window of `anchor` with the two texts in their fields
    // (an empty description for a preset without one).
    PresetEditPage(QWidget* anchor, const QString& name, const QString& description);

Q_SIGNALS:
    void saved(const PresetEditPageResult& result);

protected:
    void save() override;
};
