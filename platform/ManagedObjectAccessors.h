#pragma once

#include "platform/ManagedObject.h"

#include <optional>

// Typed accessors for an entity class from one list of its attributes:
//
//   #define MY_ATTRIBUTES(X) X(String, name, name, setName) X(Integer32, state, state, setState)
//   enum Attribute { MY_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
//   MY_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)
//   ... and in the model: MY_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)  (with `entity` in scope)
//
// Each row is (storage type, key, getter, setter). An absent number reads as 0, an absent text as
// a null string, an absent date as an invalid date; setters take std::nullopt (or a null string or
// invalid date) to clear.

#define QX_ATTRIBUTE_ENUM(type, key, getter, setter) key##Attribute,

#define QX_ATTRIBUTE_REGISTER(type, key, getter, setter) entity.addAttribute(QStringLiteral(#key), AttributeType::type);

#define QX_ACCESSORS_Integer16(key, getter, setter)                                                                    \
    int getter() const { return int(integerAt(key##Attribute)); }                                                      \
    void setter(std::optional<int> v) { setIntegerAt(key##Attribute, v ? std::optional<qint64>(*v) : std::nullopt); }
#define QX_ACCESSORS_Integer32(key, getter, setter) QX_ACCESSORS_Integer16(key, getter, setter)
#define QX_ACCESSORS_Integer64(key, getter, setter)                                                                    \
    qint64 getter() const { return integerAt(key##Attribute); }                                                        \
    void setter(std::optional<qint64> v) { setIntegerAt(key##Attribute, v); }
#define QX_ACCESSORS_Boolean(key, getter, setter)                                                                      \
    bool getter() const { return boolAt(key##Attribute); }                                                             \
    void setter(std::optional<bool> v) { setBoolAt(key##Attribute, v); }
#define QX_ACCESSORS_Double(key, getter, setter)                                                                       \
    double getter() const { return doubleAt(key##Attribute); }                                                         \
    void setter(std::optional<double> v) { setDoubleAt(key##Attribute, v); }
#define QX_ACCESSORS_String(key, getter, setter)                                                                       \
    QString getter() const { return stringAt(key##Attribute); }                                                        \
    void setter(const QString& v) { setStringAt(key##Attribute, v); }
#define QX_ACCESSORS_Date(key, getter, setter)                                                                         \
    QDateTime getter() const { return dateAt(key##Attribute); }                                                        \
    void setter(const QDateTime& v) { setDateAt(key##Attribute, v); }
#define QX_ACCESSORS_Binary(key, getter, setter)                                                                       \
    QByteArray getter() const { return bytesAt(key##Attribute); }                                                     \
    void setter(const QByteArray& v) { setBytesAt(key##Attribute, v); }

#define QX_ATTRIBUTE_ACCESSORS(type, key, getter, setter) QX_ACCESSORS_##type(key, getter, setter)
