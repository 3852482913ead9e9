#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class UserDefaults;

// Keeps a pop-up button on one integer user default: the pop-up shows the item of the stored
// value, whoever writes it, and a pick of the user stores the item's value and is then reported.
// The binding lives as a child of the pop-up; deleting it ends both directions.
class PopUpDefaultBinding : public QObject
{
    Q_OBJECT
public:
    // The stored value is an item's data (ByValue) or its position (ByPosition).
    enum class Reading { ByValue, ByPosition };

    PopUpDefaultBinding(QComboBox* popUp, UserDefaults& defaults, QString key, Reading reading,
                        std::function<void()> picked);

    QString key() const { return m_key; }
    // The binding of `popUp` to `key`, or nothing.
    static PopUpDefaultBinding* find(QComboBox* popUp, const QString& key);

private:
    void showStoredValue();
    void userPicked(int index);

    QComboBox* m_popUp;
    UserDefaults& m_defaults;
    QString m_key;
    Reading m_reading;
    std::function<void()> m_picked;
};
