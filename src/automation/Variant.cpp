#include "automation/Variant.h"

#include <QStringView>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "automation/Errors.h"
#include "automation/Object.h"
#include "platform/Conversions.h"

namespace automation {

namespace {

// Late-bound conversions round half to even; false when the result does not fit.
template <typename Int>
bool roundInto(double v, Int* out) {
    if (std::isnan(v)) return false;
    const double r = std::nearbyint(v);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return false;
    *out = static_cast<Int>(r);
    return true;
}

template <typename Int>
Int roundToInt(double v) {
    Int r = 0;
    if (!roundInto(v, &r)) throw makeError(errc::Overflow);
    return r;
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

std::optional<std::int32_t> Variant::tryInt32() const {
    double d = 0.0;
    switch (kind()) {
        case VariantKind::Int16:
            return std::get<std::int16_t>(value_);
        case VariantKind::Int32:
            return std::get<std::int32_t>(value_);
        case VariantKind::Text:
            if (!parseDouble(std::get<QString>(value_), &d)) return std::nullopt;
            break;
        case VariantKind::Object:
            return std::nullopt;
        case VariantKind::Empty:
        case VariantKind::Bool:
        case VariantKind::Double:
            d = toDouble();
            break;
    }
    std::int32_t r = 0;
    if (!roundInto(d, &r)) return std::nullopt;
    return r;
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

void appendInteger(QString& to, long long n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    to += QLatin1StringView(digits, end - digits);
}

QString Variant::debugText() const {
    QString text;
    appendDebugText(text);
    return text;
}

void Variant::appendDebugText(QString& to) const {
    switch (kind()) {
        case VariantKind::Empty:
            to += QLatin1StringView("Empty");
            return;
        case VariantKind::Bool:
            to += QLatin1StringView(std::get<bool>(value_) ? "Bool True" : "Bool False");
            return;
        case VariantKind::Int16:
            to += QLatin1StringView("I2 ");
            appendInteger(to, std::get<std::int16_t>(value_));
            return;
        case VariantKind::Int32:
            to += QLatin1StringView("I4 ");
            appendInteger(to, std::get<std::int32_t>(value_));
            return;
        case VariantKind::Double:
            to += QLatin1StringView("R8 ");
            to += toText();
            return;
        case VariantKind::Text:
            to += QLatin1StringView("Text \"");
            to += std::get<QString>(value_);
            to += u'"';
            return;
        case VariantKind::Object: {
            const QString& p = std::get<ObjectRef>(value_).path;
            if (p.isEmpty()) {
                to += QLatin1StringView("Nothing");
            } else {
                to += QLatin1StringView("Object ");
                to += p;
            }
            return;
        }
    }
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
    // Host numbers are mostly plain decimals: read without the full reader's copies.
    if (const std::optional<double> plain =
            platform::plainDecimalNumber(QStringView(text).trimmed(), 15)) {
        *value = *plain;
        return true;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    *value = d;
    return true;
}

}  // namespace automation
