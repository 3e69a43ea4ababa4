#pragma once

#include "screens/editor/presets/preset_form_page.h"

#include <QStringList>

class QComboBox;

// What the create page hands on when "Salvar" is pressed: the folder chosen
// and the two texts exactly as typed.
struct PresetCreatePageResult {
    QString folder;
    QString name;
    QString description;
};

// "Criar preset": the folder (Dia 1 to Dia 31), the preset's name and a short
// description. Emits saved() and closes on "Salvar"; "Cancelar" and the close
// button close it without a result.
class PresetCreatePage : public PresetFormPage {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMinHeight = 320;
    static constexpr int kMaxHeight = 470;
    static constexpr int kFolderCount = 31;

    // "Dia 1" to "Dia 31", in order.
    static QStringList folderChoices();

    // Opens over the window of `anchor` with `defaultFolder` chosen (kept, even
    // when it is none of the choices, until the user picks one), the name
    // field holding `defaultName` and an empty description.
    PresetCreatePage(QWidget* anchor, const QString& defaultFolder, const QString& defaultName);

    QComboBox* folderField() const { return m_folder; }
    // The folder currently chosen.
    QString selectedDay() const { return m_selectedDay; }

Q_SIGNALS:
    void saved(const PresetCreatePageResult& result);

protected:
    void save() override;

private:
    QComboBox* m_folder;
    QString m_selectedDay;
};
