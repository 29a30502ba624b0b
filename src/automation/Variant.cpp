#include "automation/Variant.h"

#include <cmath>
#include <limits>

#include "automation/Errors.h"
#include "automation/Object.h"

namespace automation {

namespace {

template <typename Int>
Int roundToInt(double v) {
    if (std::isnan(v)) throw makeError(errc::Overflow);
    // Late-bound conversions round half to even.
    const double r = std::nearbyint(v);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        throw makeError(errc::Overflow);
    return static_cast<Int>(r);
}

}  // namespace

Variant::Variant(const Object& object) : value_(object.ref()) {}

bool Variant::isNumeric() const {
    switch (kind()) {
        case VariantKind::Empty:
        case VariantKind::Bool:
        case VariantKind::Int16:
        case VariantKind::Int32:
        case VariantKind::Double:
            return true;
        case VariantKind::Text: {
            double d;
            return parseDouble(std::get<QString>(value_), &d);
        }
        case VariantKind::Object:
            return false;
    }
    return false;
}

double Variant::toDouble() const {
    switch (kind()) {
        case VariantKind::Empty:
            return 0.0;
        case VariantKind::Bool:
            return std::get<bool>(value_) ? -1.0 : 0.0;
        case VariantKind::Int16:
            return std::get<std::int16_t>(value_);
        case VariantKind::Int32:
            return std::get<std::int32_t>(value_);
        case VariantKind::Double:
            return std::get<double>(value_);
        case VariantKind::Text: {
            double d;
            if (parseDouble(std::get<QString>(value_), &d)) return d;
            // A number no double can hold is an overflow, as the late-bound conversion says.
            if (textOverflowsDouble(std::get<QString>(value_))) throw makeError(errc::Overflow);
            break;
        }
        case VariantKind::Object:
            break;
    }
    throw makeError(errc::TypeMismatch);
}

std::int32_t Variant::toInt32() const {
    switch (kind()) {
        case VariantKind::Int16:
            return std::get<std::int16_t>(value_);
        case VariantKind::Int32:
            return std::get<std::int32_t>(value_);
        default:
            return roundToInt<std::int32_t>(toDouble());
    }
}

std::int16_t Variant::toInt16() const {
    if (kind() == VariantKind::Int16) return std::get<std::int16_t>(value_);
    return roundToInt<std::int16_t>(toDouble());
}

bool Variant::toBool() const {
    switch (kind()) {
        case VariantKind::Bool:
            return std::get<bool>(value_);
        case VariantKind::Text: {
            const QString t = std::get<QString>(value_).trimmed();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
            return toDouble() != 0.0;
        }
        default:
            return toDouble() != 0.0;
    }
}

QString Variant::toText() const {
    switch (kind()) {
        case VariantKind::Empty:
            return QString();
        case VariantKind::Bool:
            return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
        case VariantKind::Int16:
            return QString::number(std::get<std::int16_t>(value_));
        case VariantKind::Int32:
            return QString::number(std::get<std::int32_t>(value_));
        case VariantKind::Double:
            return formatDouble(std::get<double>(value_));
        case VariantKind::Text:
            return std::get<QString>(value_);
        case VariantKind::Object:
            break;
    }
    throw makeError(errc::TypeMismatch);
}

Object Variant::toObject() const {
    if (const ObjectRef* ref = objectRef()) return Object(*ref);
    if (isEmpty()) return Object();
    throw makeError(errc::TypeMismatch);
}

QString Variant::debugText() const {
    switch (kind()) {
        case VariantKind::Empty:
            return QStringLiteral("Empty");
        case VariantKind::Bool:
            return QStringLiteral("Bool ") + toText();
        case VariantKind::Int16:
            return QStringLiteral("I2 ") + toText();
        case VariantKind::Int32:
            return QStringLiteral("I4 ") + toText();
        case VariantKind::Double:
            return QStringLiteral("R8 ") + toText();
        case VariantKind::Text:
            return QStringLiteral("Text \"") + std::get<QString>(value_) + QLatin1Char('"');
        case VariantKind::Object: {
            const QString& p = std::get<ObjectRef>(value_).path;
            return p.isEmpty() ? QStringLiteral("Nothing") : QStringLiteral("Object ") + p;
        }
    }
    return QString();
}

bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

QString formatDouble(double value) {
    if (value == 0.0) return QStringLiteral("0");
    if (!std::isfinite(value)) return QString::number(value);
    const double mag = std::fabs(value);
    if (mag >= 1e15 || mag < 1e-10) return QString::number(value, 'g', 15);
    const int exponent = static_cast<int>(std::floor(std::log10(mag)));
    const int decimals = std::max(0, 14 - exponent);
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

bool textOverflowsDouble(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return !ok && std::isinf(d);
}

bool parseDouble(const QString& text, double* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    *value = d;
    return true;
}

}  // namespace automation
