/*
 * Keeps a combo box and one stored setting in step both ways. A change of the key in the defaults
 * selects the matching entry, and a user's pick is stored and then reported. Only activated is
 * connected, which selections made by code don't emit, so showing a value never writes it back.
 */
#include "ui/item/PopUpDefaultBinding.h"

#include "platform/UserDefaults.h"

#include <QComboBox>

PopUpDefaultBinding::PopUpDefaultBinding(QComboBox* popUp, UserDefaults& defaults, QString key, Reading reading,
                                         std::function<void()> picked)
    : QObject(popUp), m_popUp(popUp), m_defaults(defaults), m_key(std::move(key)), m_reading(reading),
      m_picked(std::move(picked))
{
    showStoredValue();
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& changed) {
        if (changed == m_key)
            showStoredValue();
    });
    connect(popUp, &QComboBox::activated, this, &PopUpDefaultBinding::userPicked);
}

PopUpDefaultBinding* PopUpDefaultBinding::find(QComboBox* popUp, const QString& key)
{
    for (PopUpDefaultBinding* binding : popUp->findChildren<PopUpDefaultBinding*>(Qt::FindDirectChildrenOnly))
        if (binding->key() == key)
            return binding;
    return nullptr;
}

void PopUpDefaultBinding::showStoredValue()
{
    const qint64 stored = m_defaults.integerValue(m_key);
    // With item data 5, 10 and 15, a stored 10 selects index 1 by value. Read as an index, 10 is
    // out of range and clears the selection.
    const int index = m_reading == Reading::ByValue ? m_popUp->findData(int(stored)) : int(stored);
    m_popUp->setCurrentIndex(index >= 0 && index < m_popUp->count() ? index : -1);
}

void PopUpDefaultBinding::userPicked(int index)
{
    if (index < 0)
        return;
    m_defaults.setValue(m_key, m_reading == Reading::ByValue ? m_popUp->itemData(index).toInt() : index);
    if (m_picked)
        m_picked();
}
