/*
 * Supplies the edit dialog's title, name label and size limits to the shared form, and on saving
 * emits both texts before it finishes, unless the page has already finished.
 */
#include "screens/editor/presets/preset_edit_page.h"

namespace {
const QString kTitle = QStringLiteral("Editar preset");
const QString kNameLabel = QStringLiteral("Nome");
} // namespace

PresetEditPage::PresetEditPage(QWidget* anchor, const QString& name, const QString& description)
    : PresetFormPage(anchor, kTitle, kNameLabel, name, description, kMaxWidth, kMinHeight, kMaxHeight)
{
    setObjectName(QStringLiteral("presetEditPage"));
}

void PresetEditPage::save()
{
    if (isFinished())
        return;
    const PresetEditPageResult result{nameText(), descriptionText()};
    Q_EMIT saved(result);
    finish(QVariant(true));
}
