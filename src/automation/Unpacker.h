#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtEndian>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "automation/Batch.h"
#include "automation/Errors.h"
#include "automation/ReadCache.h"

// Reading the byte arrays a batch and its reply travel in (their layout: DBusWire.h).
namespace automation::dbus {

namespace packing {

enum class PackedKind : std::uint8_t { Empty, Bool, Int16, Int32, Double, Text, Object };
// sameValue compares a packed kind with a value's kind by number.
static_assert(int(PackedKind::Empty) == int(VariantKind::Empty) &&
              int(PackedKind::Bool) == int(VariantKind::Bool) &&
              int(PackedKind::Int16) == int(VariantKind::Int16) &&
              int(PackedKind::Int32) == int(VariantKind::Int32) &&
              int(PackedKind::Double) == int(VariantKind::Double) &&
              int(PackedKind::Text) == int(VariantKind::Text) &&
              int(PackedKind::Object) == int(VariantKind::Object));

class Unpacker {
  public:
    Unpacker(const void* data, size_t size)
        : at_(static_cast<const char*>(data)), end_(at_ + size) {}

    // What is left over makes the array broken too.
    void end() const {
        if (at_ != end_) broken();
    }
    const char* position() const { return at_; }
    // Goes on from `at`, within the array.
    void moveTo(const char* at) { at_ = at; }
    std::uint8_t byte() {
        need(1);
        return static_cast<std::uint8_t>(*at_++);
    }
    std::int32_t i32() { return qFromLittleEndian(raw<std::int32_t>()); }
    // A number of items; each takes at least a byte, so more than are left is a broken array.
    size_t count() {
        const auto n = qFromLittleEndian(raw<std::uint32_t>());
        if (n > static_cast<size_t>(end_ - at_)) broken();
        return n;
    }
    QString text() {
        const size_t n = count();
        const QString s = QString::fromUtf8(at_, static_cast<qsizetype>(n));
        at_ += n;
        return s;
    }
    // A text that recurs in a reply (member names, argument kinds, object paths): read once,
    // shared after.
    QString recurring() {
        const size_t n = count();
        const QByteArrayView bytes(at_, static_cast<qsizetype>(n));
        at_ += n;
        if (n == 0) return QString();
        for (const auto& [utf8, text] : recurring_)
            if (utf8 == bytes) return text;
        QString text = QString::fromUtf8(bytes);
        if (recurring_.size() < 32) recurring_.emplace_back(bytes, text);
        return text;
    }
    Variant value() {
        switch (static_cast<PackedKind>(byte())) {
            case PackedKind::Empty:
                return Variant();
            case PackedKind::Bool:
                return Variant(byte() != 0);
            case PackedKind::Int16:
                return Variant(qFromLittleEndian(raw<std::int16_t>()));
            case PackedKind::Int32:
                return Variant(i32());
            case PackedKind::Double:
                return Variant(std::bit_cast<double>(qFromLittleEndian(raw<std::uint64_t>())));
            case PackedKind::Text:
                return Variant(text());
            case PackedKind::Object:
                return Variant::fromObjectPath(recurring());
        }
        broken();
    }
    VariantList values() {
        const size_t n = count();
        VariantList list;
        if (n == 0) return list;
        list.reserve(static_cast<qsizetype>(n));
        for (size_t i = 0; i < n; ++i) list.append(value());
        return list;
    }
    // The bytes of a text, unread.
    QByteArrayView bytes() {
        const size_t n = count();
        const QByteArrayView b(at_, static_cast<qsizetype>(n));
        at_ += n;
        return b;
    }
    void skipValue() {
        switch (static_cast<PackedKind>(byte())) {
            case PackedKind::Empty:
                return;
            case PackedKind::Bool:
                byte();
                return;
            case PackedKind::Int16:
                raw<std::int16_t>();
                return;
            case PackedKind::Int32:
                raw<std::int32_t>();
                return;
            case PackedKind::Double:
                raw<std::uint64_t>();
                return;
            case PackedKind::Text:
            case PackedKind::Object:
                bytes();
                return;
        }
        broken();
    }
    void skipInt32s(size_t n) {
        need(n * sizeof(std::int32_t));
        at_ += n * sizeof(std::int32_t);
    }
    void skipValues() {
        for (size_t n = count(); n > 0; --n) skipValue();
    }
    // Skips an answer; its status.
    std::uint8_t skipAnswer() {
        const std::uint8_t status = byte();
        skipValue();
        skipValues();
        i32();
        bytes();
        return status;
    }
    // The hash of a value (hashOf in the read cache), read.
    size_t valueHash() {
        switch (static_cast<PackedKind>(byte())) {
            case PackedKind::Empty:
                return hashing::EmptyValue;
            case PackedKind::Bool:
                return hashing::boolValue(byte() != 0);
            case PackedKind::Int16:
                return hashing::intValue(qFromLittleEndian(raw<std::int16_t>()),
                                         VariantKind::Int16);
            case PackedKind::Int32:
                return hashing::intValue(i32(), VariantKind::Int32);
            case PackedKind::Double:
                return hashing::doubleValue(qFromLittleEndian(raw<std::uint64_t>()));
            case PackedKind::Text:
                return textHash(bytes());
            case PackedKind::Object:
                return textHash(bytes()) + hashing::ObjectValue;
        }
        broken();
    }
    // Whether the value read is `v` (objects by path).
    bool sameValue(const Variant& v) {
        const auto kind = static_cast<PackedKind>(byte());
        if (static_cast<int>(kind) != static_cast<int>(v.kind())) return false;
        switch (kind) {
            case PackedKind::Empty:
                return true;
            case PackedKind::Bool:
                return (byte() != 0) == v.toBool();
            case PackedKind::Int16:
                return qFromLittleEndian(raw<std::int16_t>()) == v.toInt16();
            case PackedKind::Int32:
                return i32() == v.toInt32();
            case PackedKind::Double:
                return std::bit_cast<double>(qFromLittleEndian(raw<std::uint64_t>())) ==
                       v.toDouble();
            case PackedKind::Text:
                return sameText(bytes(), v.toText());
            case PackedKind::Object:
                return sameText(bytes(), v.objectRef()->path);
        }
        return false;
    }

    static bool ascii(QByteArrayView b) {
        for (char c : b)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }
    // Texts are mostly ASCII: one code unit a byte, as the decoded text has them.
    static size_t textHash(QByteArrayView b) {
        size_t h = hashing::Basis;
        if (ascii(b)) {
            for (char c : b) h = hashing::textUnit(h, static_cast<char16_t>(c));
            return h;
        }
        for (QChar ch : QString::fromUtf8(b)) h = hashing::textUnit(h, ch.unicode());
        return h;
    }
    static bool sameText(QByteArrayView b, const QString& text) {
        if (!ascii(b)) return QString::fromUtf8(b) == text;
        if (b.size() != text.size()) return false;
        const QChar* t = text.constData();
        for (qsizetype i = 0; i < b.size(); ++i)
            if (t[i].unicode() != static_cast<char16_t>(b[i])) return false;
        return true;
    }
    static char16_t asciiLower(char16_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }
    static bool sameName(QByteArrayView b, const QString& name) {
        if (ascii(b) && b.size() == name.size()) {
            const QChar* n = name.constData();
            bool plain = true;
            for (qsizetype i = 0; plain && i < b.size(); ++i) {
                const char16_t u = n[i].unicode();
                if (u >= 0x80) {
                    plain = false;
                } else if (asciiLower(u) != asciiLower(static_cast<char16_t>(b[i]))) {
                    return false;
                }
            }
            if (plain) return true;
        }
        return QString::fromUtf8(b).compare(name, Qt::CaseInsensitive) == 0;
    }

    // Reads an answer into `a`, a newly made one.
    void answer(MemberAnswer& a) {
        const std::uint8_t status = byte();
        a.status =
            status > 2 ? MemberAnswer::Status::Refused : static_cast<MemberAnswer::Status>(status);
        a.result = value();
        a.args = values();
        a.errorNumber = i32();
        if (QString description = text(); !description.isEmpty())
            a.errorText = std::move(description);
    }

  private:
    [[noreturn]] static void broken() {
        throw makeError(errc::Failed, QStringLiteral("(D-Bus message, batch: broken)"));
    }
    void need(size_t n) const {
        if (n > static_cast<size_t>(end_ - at_)) broken();
    }
    template <typename T>
    T raw() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    const char* at_;
    const char* end_;
    std::vector<std::pair<QByteArrayView, QString>> recurring_;
};

// Walks the packed entries and defaults of one object from `from`, checking them as decoding them
// would, into `packed` (whose bytes hold them up to `end`); `path` is the object's path in
// packed.objects. Answers where they end.
const char* packEntries(const char* from, const char* end, const QString& path,
                        PackedSnapshot& packed);

}  // namespace packing

}  // namespace automation::dbus
