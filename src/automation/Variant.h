#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace automation {

class Transport;
class Object;

// The kinds of value the host's automation interface passes. They stay apart: the
// readers treat Empty, "" and a boolean differently, and a 16-bit integer is not a 32-bit one.
enum class VariantKind { Empty, Bool, Int16, Int32, Double, Text, Object };

// A reference to one host object: the transport that reaches it and its path there.
// An empty path is Nothing (no object). A null transport marks a reference the host made
// itself, before a transport bound it to a connection.
struct ObjectRef {
    std::shared_ptr<Transport> transport;
    QString path;

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
        return a.path == b.path && a.transport == b.transport;
    }
};

class Variant {
  public:
    Variant() = default;
    Variant(bool v) : value_(v) {}
    Variant(std::int16_t v) : value_(v) {}
    Variant(std::int32_t v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(const QString& v) : value_(v) {}
    Variant(const char* v) : value_(QString::fromUtf8(v)) {}
    Variant(const Object& object);

    static Variant fromObjectPath(const QString& path) { return Variant(ObjectRef{nullptr, path}); }
    explicit Variant(ObjectRef ref) : value_(std::move(ref)) {}

    VariantKind kind() const { return static_cast<VariantKind>(value_.index()); }
    bool isEmpty() const { return kind() == VariantKind::Empty; }
    bool isObject() const { return kind() == VariantKind::Object; }
    bool isNumeric() const;

    // Conversions as a late-bound caller makes them (invariant number format); a value
    // that cannot convert raises "Type mismatch" (13), one out of range "Overflow" (6).
    bool toBool() const;
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    // toInt32 without raising: nothing where toInt32 raises.
    std::optional<std::int32_t> tryInt32() const;
    double toDouble() const;
    QString toText() const;
    Object toObject() const;

    // The raw object reference, for transports that rebind it.
    const ObjectRef* objectRef() const { return std::get_if<ObjectRef>(&value_); }

    // "I4 5", "Text \"ab\"": for logs and test messages.
    QString debugText() const;
    void appendDebugText(QString& to) const;

    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

  private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, QString, ObjectRef>
        value_;
};

using VariantList = QList<Variant>;

// Appends the integer's decimal text, as QString::number writes it.
void appendInteger(QString& to, long long n);

// The host's own text for a number: up to 15 significant digits, no exponent in the
// everyday range, "." as the decimal separator.
QString formatDouble(double value);

// Reads a number in the invariant format ("." decimal separator, blanks around allowed).
bool parseDouble(const QString& text, double* value);
// True for a number text whose magnitude no double can hold ("1e309").
bool textOverflowsDouble(const QString& text);

}  // namespace automation

Q_DECLARE_METATYPE(automation::Variant)
