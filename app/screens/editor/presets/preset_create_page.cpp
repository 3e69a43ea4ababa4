/*
 * Adds a folder choice above the shared form's name field and hands the folder on with the two
 * texts when saving. The folder lives in m_selectedDay rather than in the combo box, so a default
 * that is not in the list survives until the user picks an entry.
 */
#include "screens/editor/presets/preset_create_page.h"

#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Criar preset");
const QString kNameLabel = QStringLiteral("Nome do preset");
} // namespace

QStringList PresetCreatePage::folderChoices()
{
    QStringList choices;
    for (int day = 1; day <= kFolderCount; ++day)
        choices << QStringLiteral("Dia %1").arg(day);
    return choices;
}

PresetCreatePage::PresetCreatePage(QWidget* anchor, const QString& defaultFolder, const QString& defaultName)
    : PresetFormPage(anchor, kTitle, kNameLabel, defaultName, QString(), kMaxWidth, kMinHeight, kMaxHeight),
      m_selectedDay(defaultFolder)
{
    setObjectName(QStringLiteral("presetCreatePage"));
    QWidget* form = nameField()->parentWidget();
    m_folder = new QComboBox(form);
    m_folder->setObjectName(QStringLiteral("folderField"));
    m_folder->setFont(theme::font(15));
    m_folder->setStyleSheet(inputStyle());
    m_folder->addItems(folderChoices());
    m_folder->setMaxVisibleItems(10);
    // A folder that is none of the choices shows as the field's text until
    // the user picks an entry.
    m_folder->setPlaceholderText(defaultFolder);
    // indexOf() gives -1 for a folder outside the list, which selects nothing and lets the
    // placeholder show.
    m_folder->setCurrentIndex(int(folderChoices().indexOf(defaultFolder)));
    formLayout()->insertWidget(0, m_folder);
    formLayout()->insertSpacing(1, 8);
    // activated() reports the user's choices only, so setting the index in code does not change
    // m_selectedDay.
    connect(m_folder, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_selectedDay = m_folder->itemText(index);
    });
    addStopBeforeName(m_folder);
}

void PresetCreatePage::save()
{
    // Keeps a page that has already finished from emitting saved() again.
    if (isFinished())
        return;
    const PresetCreatePageResult result{m_selectedDay, nameText(), descriptionText()};
    Q_EMIT saved(result);
    finish(QVariant(true));
}
