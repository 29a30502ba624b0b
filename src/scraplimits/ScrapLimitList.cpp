#include "scraplimits/ScrapLimitList.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "core/UploadFiles.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"

namespace scraplimits {

namespace {

const char* const kRoot = "Messwertgrenzen";
const char* const kRecord = "myData";

std::function<QList<QStringList>()> g_editorGrid;

[[noreturn]] void raise(long number, const QString& description) {
    throw platform::ComError(number, description, QStringLiteral("mdl_XML"));
}

// pugixml works in UTF-8 inside; the file holds ISO-8859-1 with character references.
std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const char* text) { return QString::fromUtf8(text); }

// The number as the file and the grids hold it, and back. A value that is no finite number
// (a characteristic not measured) keeps its text's meaning: "NaN", "Infinity", "-Infinity".
QString numberText(double value) { return platform::numberToText(value); }
double roundTrip(double value) {
    return std::isfinite(value) ? platform::toDouble(numberText(value)) : value;
}

// The number the file's text stands for: a decimal with either separator, or one of the
// words the writer uses for a value that is no finite number.
double fileNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    for (const char* infinity : {"Infinity", "+Infinity"})
        if (t.compare(QLatin1String(infinity), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<double>::infinity();
    if (t.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0)
        return -std::numeric_limits<double>::infinity();
    return platform::toDoubleAnyDecimalSeparator(text);
}

// The tolerance limits as the decimals they stand for.
double upperToleranceLimit(const acquisition::Merkmal& m) {
    return platform::decimalResult(m.Nennwert + m.OTol,
                                   std::max(std::fabs(m.Nennwert), std::fabs(m.OTol)));
}
double lowerToleranceLimit(const acquisition::Merkmal& m) {
    return platform::decimalResult(m.Nennwert + m.UTol,
                                   std::max(std::fabs(m.Nennwert), std::fabs(m.UTol)));
}

QStringList recordOf(const QString& name, const QString& direction,
                     std::initializer_list<double> numbers) {
    QStringList record{name, direction};
    for (double n : numbers) record << numberText(n);
    return record;
}

QStringList entryRecord(const SchrottgrenzenEintrag& e) {
    return recordOf(e.Merkmalsname, e.Richtung,
                    {e.Sollwert, e.ObereToleranz, e.UntereToleranz, e.Istwert, e.ObereSchrottgrenze,
                     e.UntereSchrottgrenze});
}

// The element's name without a namespace prefix.
QString localName(const pugi::xml_node& node) {
    const QString name = fromUtf8(node.name());
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Text of an element: all text below it, as an XML document object gives it.
QString elementText(const pugi::xml_node& node) {
    // The texts of all descendants in document order, walked without recursion: a damaged file
    // may nest elements deeper than the stack would hold.
    QString text;
    for (pugi::xml_node n = node.first_child(); n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += fromUtf8(n.value());
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (!n.next_sibling()) {
            n = n.parent();
            if (n == node) return text;
        }
        n = n.next_sibling();
    }
    return text;
}

// The document in ISO-8859-1, as its declaration says: every character the encoding
// cannot hold becomes a character reference, so that a name such as "Průměr 1" reads back
// as written and still finds its stored limits; so does a carriage return. Only texts hold
// such characters; element names and the declaration are ASCII.
std::string latin1WithReferences(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (code == '\r')
            out += "&#13;";  // a raw CR would read back as a line feed
        else if (code < 0x100)
            out += static_cast<char>(code);
        else
            out += "&#" + std::to_string(static_cast<unsigned long>(code)) + ';';
    }
    return out;
}

// Blanks and line ends alone as the only content of the root or of a record: layout, not
// a record or a field.
bool isIndentation(const pugi::xml_node& node) {
    if (node.type() != pugi::node_pcdata) return false;
    for (const char* c = node.value(); *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    return true;
}

// A limit the file lost is no limit, not a limit of 0: a lower limit of 0 let every undersized
// part pass. The check and a write-back keep it as "no number" (NaN), which the merge fills
// with the tolerance limit of that side.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

// The entries of a scrap-limit file; a scrap limit a record does not hold reads as
// `missingLimit`.
std::vector<SchrottgrenzenEintrag> readEntries(const QString& path, double missingLimit);

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

SchrottgrenzenEintrag& Eintrag(int i) {
    if (i < 1 || i > AnzahlSchrottgrenzen()) raise(9, QStringLiteral("Subscript out of range"));
    return SchrottgrenzenListe[static_cast<size_t>(i - 1)];
}

const QStringList& FeldNamen() {
    static const QStringList names{
        QStringLiteral("Merkmalsname"),       QStringLiteral("Richtung"),
        QStringLiteral("Sollwert"),           QStringLiteral("ObereToleranz"),
        QStringLiteral("UntereToleranz"),     QStringLiteral("Istwert"),
        QStringLiteral("ObereSchrottgrenze"), QStringLiteral("UntereSchrottgrenze")};
    return names;
}

bool isToleranced(double oTol, double uTol) { return oTol != 0.0 || uTol != 0.0; }

SchrottgrenzenEintrag EintragAusToleranzen(const acquisition::Merkmal& m) {
    SchrottgrenzenEintrag e;
    e.Merkmalsname = m.ID;
    e.Richtung = m.Achse;
    e.Sollwert = m.Nennwert;
    e.ObereToleranz = m.OTol;
    e.UntereToleranz = m.UTol;
    e.Istwert = m.Messwert;
    e.ObereSchrottgrenze = roundTrip(upperToleranceLimit(m));
    e.UntereSchrottgrenze = roundTrip(lowerToleranceLimit(m));
    return e;
}

QString SchrottgrenzenDateiPfad() {
    const automation::Object& program = acquisition::TvxObjekte.TvxPartProg;
    if (program.isNothing())
        raise(91, QStringLiteral("Object variable or With block variable not set"));
    const QString folder = program.get(2).toText();
    const QString fileName = program.get(acquisition::host::program::FileName).toText();
    if (fileName.size() < 4)
        raise(5, QStringLiteral("Invalid procedure call or argument: part-program file name \"") +
                     fileName + QStringLiteral("\""));
    return folder + fileName.left(fileName.size() - 4) + QStringLiteral(".XML");
}

void setEditorGridSource(std::function<QList<QStringList>()> source) {
    g_editorGrid = std::move(source);
}

void SchrottgrenzenListeErstellen(const QString& Quelle) {
    XMLSaetze.clear();
    if (Quelle == QLatin1String("AusGrid")) {
        if (!g_editorGrid) return;
        for (QStringList row : g_editorGrid()) {
            while (row.size() < 8) row << QString();
            XMLSaetze << row.mid(0, 8);
        }
    } else if (Quelle == QLatin1String("AusProgramm")) {
        for (const acquisition::Merkmal& m : acquisition::Merkmale) {
            if (!isToleranced(m.OTol, m.UTol)) continue;
            XMLSaetze << recordOf(m.ID, m.Achse,
                                  {m.Nennwert, m.OTol, m.UTol, m.Messwert, upperToleranceLimit(m),
                                   lowerToleranceLimit(m)});
        }
    } else if (Quelle == QLatin1String("AusAuflistung")) {
        for (const SchrottgrenzenEintrag& e : SchrottgrenzenListe) XMLSaetze << entryRecord(e);
    }
}

void writeScrapLimitFile(const QString& path, const QList<QStringList>& records) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "iso-8859-1";
    pugi::xml_node root = doc.append_child(kRoot);
    const QStringList& names = FeldNamen();
    for (const QStringList& record : records) {
        pugi::xml_node data = root.append_child(kRecord);
        for (int f = 0; f < names.size(); ++f) {
            pugi::xml_node element = data.append_child(utf8(names[f]).c_str());
            const QString value = f < record.size() ? record[f] : QString();
            element.text().set(utf8(value).c_str());
        }
    }
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    writer.out = latin1WithReferences(writer.out);

    // Replace the old file only once the new one is complete.
    try {
        platform::WriteFileAtomic(
            path, QByteArray(writer.out.data(), static_cast<qsizetype>(writer.out.size())));
    } catch (const platform::ComError& e) {
        if (e.number() == platform::err::DiskFull) raise(e.number(), e.description());
        raise(75, QStringLiteral("Path/File access error: ") + path + QStringLiteral(" (") +
                      e.description() + QLatin1Char(')'));
    }
}

void SchrottgrenzenXMLSchreiben(const QString& Quelle) {
    SchrottgrenzenListeErstellen(Quelle);
    writeScrapLimitFile(SchrottgrenzenDateiPfad(), XMLSaetze);
}

std::vector<int> keyPlaces(const std::vector<SchrottgrenzenEintrag>& entries) {
    std::vector<int> places;
    places.reserve(entries.size());
    QHash<QString, int> seen;
    for (const SchrottgrenzenEintrag& e : entries) places.push_back(seen[e.key()]++);
    return places;
}

QString placedKey(const QString& key, int place) {
    // No name holds a NUL: the key and its place cannot run into another key.
    return key + QChar(0) + QString::number(place);
}

void writeListKeepingOtherStoredEntries(const QString& path,
                                        const std::vector<SchrottgrenzenEintrag>& list,
                                        const std::vector<PlacedEntry>& unlisted) {
    const std::vector<SchrottgrenzenEintrag> stored = readStoredEntries(path);
    XMLSaetze.clear();
    for (const SchrottgrenzenEintrag& e : list) XMLSaetze << entryRecord(e);
    QSet<QString> listed;
    const std::vector<int> listPlaces = keyPlaces(list);
    for (size_t i = 0; i < list.size(); ++i) listed.insert(placedKey(list[i].key(), listPlaces[i]));
    // The last of equal keys and places stands.
    QHash<QString, const SchrottgrenzenEintrag*> replacing;
    for (const PlacedEntry& u : unlisted)
        replacing.insert(placedKey(u.entry.key(), u.place), &u.entry);
    QSet<QString> replaced;
    const auto add = [](const SchrottgrenzenEintrag& e) { XMLSaetze << entryRecord(e); };
    const std::vector<int> storedPlaces = keyPlaces(stored);
    for (size_t i = 0; i < stored.size(); ++i) {
        const QString placed = placedKey(stored[i].key(), storedPlaces[i]);
        if (listed.contains(placed)) continue;
        if (const SchrottgrenzenEintrag* by = replacing.value(placed)) {
            add(*by);
            replaced.insert(placed);
        } else {
            add(stored[i]);
        }
    }
    for (const PlacedEntry& u : unlisted) {
        const QString placed = placedKey(u.entry.key(), u.place);
        if (!listed.contains(placed) && !replaced.contains(placed) &&
            replacing.value(placed) == &u.entry)
            add(u.entry);
    }
    writeScrapLimitFile(path, XMLSaetze);
}

namespace {

// The file's text when its declaration names an encoding the XML parser would misread as
// UTF-8 (a file saved by hand as "windows-1252", say): its names must read as they are, or
// their stored limits are no longer found. Nothing for UTF-8, UTF-16/32 (byte-order mark or
// pattern), ISO-8859-1, no declaration, or an encoding nobody knows.
std::optional<QString> textInDeclaredEncoding(const QByteArray& bytes) {
    const QByteArray head = bytes.left(1024);
    if (!head.startsWith("<?xml") || head.indexOf('\0') >= 0) return std::nullopt;
    const qsizetype end = head.indexOf("?>");
    if (end < 0) return std::nullopt;
    static const QRegularExpression encodingPattern(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match =
        encodingPattern.match(QString::fromLatin1(head.left(end)));
    if (!match.hasMatch()) return std::nullopt;
    const QString name = match.captured(2).toLower();
    static const QStringList understood{QStringLiteral("utf-8"),      QStringLiteral("utf8"),
                                        QStringLiteral("iso-8859-1"), QStringLiteral("latin1"),
                                        QStringLiteral("us-ascii"),   QStringLiteral("ascii"),
                                        QStringLiteral("utf-16"),     QStringLiteral("utf-32")};
    if (understood.contains(name)) return std::nullopt;
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid()) return std::nullopt;
    const QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Walks the records of a scrap-limit file: `record` at each record, `field` for each of its
// elements with the element's local name and text. Layout between them is skipped.
void walkScrapLimitFile(const QString& path, const std::function<void()>& record,
                        const std::function<void(const QString&, const QString&)>& field) {
    pugi::xml_document doc;
    // A field of blanks only (an axis " ") keeps them, or its key would no longer find its
    // characteristic; blanks between elements (indentation) are still no node.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // Read as every other file is: a pipe in the file's place (no writer) held the check, and
    // with it an unattended run, for good; a device or a huge file is refused with its reason.
    QByteArray bytes;
    try {
        bytes = platform::ReadAllBytes(path);
    } catch (const platform::ComError& e) {
        raise(91, QStringLiteral("Scrap-limit file ") + path + QStringLiteral(" cannot be read: ") +
                      e.description());
    }
    pugi::xml_parse_result parsed;
    if (const std::optional<QString> text = textInDeclaredEncoding(bytes)) {
        const QByteArray utf8Text = text->toUtf8();
        parsed = doc.load_buffer(utf8Text.constData(), static_cast<size_t>(utf8Text.size()),
                                 options, pugi::encoding_utf8);
    } else {
        parsed = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), options,
                                 pugi::encoding_auto);
    }
    if (!parsed) {
        raise(91, QStringLiteral("Scrap-limit file ") + path + QStringLiteral(" cannot be read: ") +
                      fromUtf8(parsed.description()) + QStringLiteral(" at offset ") +
                      QString::number(parsed.offset));
    }
    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && localName(n) == QLatin1String(kRoot)) {
            root = n;
            break;
        }
    }
    if (!root)
        raise(91, QStringLiteral("Scrap-limit file ") + path +
                      QStringLiteral(" has no root element Messwertgrenzen"));

    int records = 0;
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (isIndentation(r)) continue;
        ++records;
        record();
        for (pugi::xml_node f = r.first_child(); f; f = f.next_sibling()) {
            if (isIndentation(f)) continue;
            if (f.type() != pugi::node_element)
                raise(438, QStringLiteral("Scrap-limit file ") + path +
                               QStringLiteral(": record ") + QString::number(records) +
                               QStringLiteral(" holds text outside its elements"));
            field(localName(f), elementText(f));
        }
    }
}

}  // namespace

namespace {

std::vector<SchrottgrenzenEintrag> readEntries(const QString& path, double missingLimit) {
    std::vector<SchrottgrenzenEintrag> entries;
    walkScrapLimitFile(
        path,
        [&] {
            SchrottgrenzenEintrag& e = entries.emplace_back();
            e.ObereSchrottgrenze = missingLimit;
            e.UntereSchrottgrenze = missingLimit;
        },
        [&](const QString& name, const QString& text) {
            SchrottgrenzenEintrag& e = entries.back();
            auto number = [&]() {
                try {
                    return fileNumber(text);
                } catch (const platform::ComError& error) {
                    // A number no double can hold stays an overflow, never a 0.
                    const bool overflow = error.number() == platform::err::Overflow;
                    raise(overflow ? platform::err::Overflow : platform::err::TypeMismatch,
                          (overflow ? QStringLiteral("Overflow: ")
                                    : QStringLiteral("Type mismatch: ")) +
                              name + QStringLiteral(" \"") + text +
                              QStringLiteral("\" of record ") + QString::number(entries.size()) +
                              QStringLiteral(" in ") + path);
                }
            };
            if (name == QLatin1String("Merkmalsname"))
                e.Merkmalsname = text;
            else if (name == QLatin1String("Richtung"))
                e.Richtung = text;
            else if (name == QLatin1String("Sollwert"))
                e.Sollwert = number();
            else if (name == QLatin1String("ObereToleranz"))
                e.ObereToleranz = number();
            else if (name == QLatin1String("UntereToleranz"))
                e.UntereToleranz = number();
            else if (name == QLatin1String("Istwert"))
                e.Istwert = number();
            else if (name == QLatin1String("ObereSchrottgrenze"))
                e.ObereSchrottgrenze = number();
            else if (name == QLatin1String("UntereSchrottgrenze"))
                e.UntereSchrottgrenze = number();
        });
    return entries;
}

}  // namespace

std::vector<SchrottgrenzenEintrag> readScrapLimitFile(const QString& path) {
    return readEntries(path, 0.0);
}

std::vector<SchrottgrenzenEintrag> readStoredEntries(const QString& path) {
    if (!core::FileExistsNonEmpty(path)) return {};
    return readEntries(path, kNoLimit);
}

QList<QStringList> readScrapLimitTexts(const QString& path) {
    QList<QStringList> records;
    const QStringList& names = FeldNamen();
    walkScrapLimitFile(
        path,
        [&] {
            // A number missing from a record reads as 0, a missing scrap limit as no text.
            QStringList texts(names.size(), QStringLiteral("0"));
            texts[0].clear();
            texts[1].clear();
            texts[6].clear();
            texts[7].clear();
            records << texts;
        },
        [&](const QString& name, const QString& text) {
            const qsizetype at = names.indexOf(name);
            if (at >= 0) records.last()[at] = text;
        });
    return records;
}

void SchrottgrenzenXMLLesen() {
    SchrottgrenzenListe.clear();
    SchrottgrenzenListeDatei.clear();
    const QString path = SchrottgrenzenDateiPfad();
    SchrottgrenzenListe = readEntries(path, kNoLimit);
    SchrottgrenzenListeDatei = path;
    if (!blnOhneAbgleich) SchrottgrenzenListeAbgleichen();
}

void SchrottgrenzenListeAbgleichen() {
    // The stored entries by key, in file order: a search of the whole list per characteristic
    // grew with the square of a large import. Characteristics of one key (a feature measured
    // twice) take the entries of that key in turn, as the file was written from them, so each
    // keeps its own limits; more characteristics than entries take the key's last entry.
    QHash<QString, QList<const SchrottgrenzenEintrag*>> stored;
    stored.reserve(static_cast<qsizetype>(SchrottgrenzenListe.size()));
    for (const SchrottgrenzenEintrag& e : SchrottgrenzenListe) stored[e.key()].append(&e);
    QHash<QString, qsizetype> taken;
    std::vector<SchrottgrenzenEintrag> merged;
    for (const acquisition::Merkmal& m : acquisition::Merkmale) {
        if (!isToleranced(m.OTol, m.UTol)) continue;
        const QString key = m.ID + QLatin1Char('.') + m.Achse;
        const SchrottgrenzenEintrag* found = nullptr;
        if (const auto entries = stored.constFind(key); entries != stored.cend()) {
            qsizetype& next = taken[key];
            found = entries->at(qMin(next, entries->size() - 1));
            ++next;
        }
        SchrottgrenzenEintrag entry = found ? *found : EintragAusToleranzen(m);
        // A stored limit that is no number (lost from the file) takes the tolerance limit.
        if (std::isnan(entry.ObereSchrottgrenze) || std::isnan(entry.UntereSchrottgrenze)) {
            const SchrottgrenzenEintrag tolerance = EintragAusToleranzen(m);
            if (std::isnan(entry.ObereSchrottgrenze))
                entry.ObereSchrottgrenze = tolerance.ObereSchrottgrenze;
            if (std::isnan(entry.UntereSchrottgrenze))
                entry.UntereSchrottgrenze = tolerance.UntereSchrottgrenze;
        }
        entry.Sollwert = roundTrip(entry.Sollwert);
        entry.ObereSchrottgrenze = roundTrip(entry.ObereSchrottgrenze);
        entry.UntereSchrottgrenze = roundTrip(entry.UntereSchrottgrenze);
        merged.push_back(entry);
    }
    SchrottgrenzenListe = std::move(merged);
}

}  // namespace scraplimits
