#include "excelreport/ReportLayout.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <cmath>
#include <exception>
#include <functional>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/DataFolderAccess.h"
#include "core/FileEncoding.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/ReportLayoutReader.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportDescriptionFile.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "resultfiles/HeaderDataFile.h"

namespace excelreport {
namespace {

const QString kModule = QStringLiteral("mdl_ExcelFormular");
const QString kReader = QStringLiteral("Formular_Einstellungen_aus_Registrierung_lesen");
const QString kNotUsed = QStringLiteral("NotUsed");
const QString kRowTooSmall = QStringLiteral(": rows are counted from 1");
const QString kForeignColumnCharacters =
    QStringLiteral(": only column letters, \",\", \"-\" and blanks may stand here");

// With the characteristics in columns a position given twice is one column for two
// characteristics: the later one overwrote the earlier one on the page.
QString repeatedColumnText(const QString& letters) {
    return QStringLiteral(
               ": the column %1 is given twice, and with the characteristics in "
               "columns two characteristics would share it")
        .arg(letters);
}

QString columnLimitText() {
    return QStringLiteral(": a column lies beyond the last column of the form (%1)")
        .arg(MaxSpalten);
}

// Set while the reading runs again after the example was imported: a second fallback
// would import the same example again.
bool g_rereading = false;

[[noreturn]] void raiseSubscript() {
    throw platform::ComError(9, QStringLiteral("Subscript out of range"));
}

// Element j of a header-data cell list; error 9 outside it.
QString& listElement(QStringList& list, int j) {
    if (j < 0 || j >= list.size()) raiseSubscript();
    return list[j];
}

// Resizes to 0..n, keeping the elements inside.
void resizeList(QStringList& list, int n) {
    if (n < 0) raiseSubscript();
    while (list.size() > n + 1) list.removeLast();
    while (list.size() < n + 1) list.append(QString());
}

qint32 maxColumnsFor(const QString& path, qint32 current) {
    const QString type = (path.isEmpty() ? QStringLiteral("xlsx") : GetExtension(path)).toUpper();
    if (type == QLatin1String("XLS")) return 256;
    if (type == QLatin1String("XLSX") || type == QLatin1String("XLSM")) return 16384;
    return current;
}

// A cell setting with its used flag (nullptr: it has none).
struct CellSetting {
    const char* key;
    QString* value;
    bool* used;
};

const std::vector<CellSetting>& requiredCells() {
    static const std::vector<CellSetting> cells{
        {"FormIDColum", &core::FormIDColum, &blnFormIDColum},
        {"FormNominalColum", &core::FormNominalColum, &blnFormNominalColum},
        {"FormUTolColum", &core::FormUTolColum, &blnFormUTolColum},
        {"FormOTolColum", &core::FormOTolColum, &blnFormOTolColum},
        {"FormDevColum", &core::FormDevColum, &blnFormDevColum},
        {"FormATolColum", &core::FormATolColum, &blnFormATolColum},
        {"FormSymbolColum", &core::FormSymbolColum, &blnFormSymbolColum},
    };
    return cells;
}

const std::vector<CellSetting>& optionalCells() {
    static const std::vector<CellSetting> cells{
        {"FormCommentColum", &core::FormCommentColum, &blnFormCommentColum},
        {"FormDateRow", &core::FormDateRow, nullptr},
        {"FormTimeRow", &core::FormTimeRow, nullptr},
        {"Element1Colum", &core::Element1Colum, &blnElement1Colum},
        {"Element2Colum", &core::Element2Colum, &blnElement2Colum},
        {"Element3Colum", &core::Element3Colum, &blnElement3Colum},
        {"Bezug1Colum", &core::Bezug1Colum, &blnBezug1Colum},
        {"Bezug2Colum", &core::Bezug2Colum, &blnBezug2Colum},
        {"Bezug3Colum", &core::Bezug3Colum, &blnBezug3Colum},
        {"EinheitColum", &core::EinheitColum, &blnEinheitColum},
    };
    return cells;
}

// Program-header and page cells: isRow says whether the setting holds a row.
struct HeaderCell {
    const char* key;
    QString* value;
    bool* used;
    bool isRow;
};

const std::vector<HeaderCell>& headerCells() {
    static const std::vector<HeaderCell> cells{
        {"ZeileProgrammName", &core::ZeileProgrammName, &blnZeileProgrammName, true},
        {"SpalteProgrammName", &core::SpalteProgrammName, &blnSpalteProgrammName, false},
        {"ZeileZeichnungsnummer", &core::ZeileZeichnungsnummer, &blnZeileZeichnungsnummer, true},
        {"SpalteZeichnungsnummer", &core::SpalteZeichnungsnummer, &blnSpalteZeichnungsnummer,
         false},
        {"ZeileAenderungsstand", &core::ZeileAenderungsstand, &blnZeileAenderungsstand, true},
        {"SpalteAenderungsstand", &core::SpalteAenderungsstand, &blnSpalteAenderungsstand, false},
        {"SeitennummerSpalte", &core::SeitennummerSpalte, &blnSeitennummerSpalte, false},
        {"SeitennummerZeile", &core::SeitennummerZeile, &blnSeitennummerZeile, true},
        {"SeitenAnzahlSpalte", &core::strSeitenAnzahlSpalte, &blnSeitenAnzahlSpalte, false},
        {"SeitenAnzahlZeile", &core::SeitenAnzahlZeile, &blnSeitenAnzahlZeile, true},
    };
    return cells;
}

const HeaderCell* findHeaderCell(const QString& key) {
    for (const HeaderCell& c : headerCells())
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

const CellSetting* findCell(const QString& key) {
    for (const auto* list : {&requiredCells(), &optionalCells()})
        for (const CellSetting& c : *list)
            if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

// A cell setting's used flag. "NotUsed" is that word in any letter case and with blanks
// around, as the design dialog reads it; taken for column letters or a row it named no cell,
// and the run ended halfway.
bool namesCell(const QString& value) {
    const QString word = value.trimmed();
    return !word.isEmpty() && word.compare(kNotUsed, Qt::CaseInsensitive) != 0;
}

void noteHeaderValue(const QString& value) {
    if (!blnKopfdaten && !value.isEmpty() && value != kNotUsed) blnKopfdaten = true;
}

// The decimal text of the number a text begins with.
QString leadingNumberText(const QString& value) {
    return platform::numberToText(platform::Val(value));
}

void appendNewIniFileLine() {
    const core::Version v = core::AppVersion();
    const QString line = platform::generalDate(QDateTime::currentDateTime()) +
                         QStringLiteral(" - V") + QString::number(v.major) + QLatin1Char('.') +
                         QString::number(v.minor) + QLatin1Char('.') + QString::number(v.revision) +
                         QStringLiteral(" - Info: New ini file created.");
    core::appendDebugLogLine(line);
}

// Line 39 of the message texts; before a language file supplies it, its English text.
QString messageText39() {
    try {
        return core::languageLine(core::LanguageStrings.MessageBoxen, 39);
    } catch (const std::exception&) {
        return QStringLiteral(
            "No report layout is stored and the example report description was not found.");
    }
}

// The store holds no usable layout: load the example description in its place.
bool fallback(bool newIniFile, QString& templatePath) {
    if (g_rereading) return false;
    if (!GetExcelObject()) return false;
    QString example = ExampleDescriptionPath();
    if (!platform::FileExists(example)) {
        const QString text = messageText39();
        platform::MessageBoxes::show(text, platform::mb::Critical + platform::mb::SystemModal);
        core::writeDebugFile(text, kModule, kReader, 0);
        return false;
    }
    // The example stands in for a missing layout only: the operator's own header-data names
    // must not give way to the example's. They are never overwritten: putting them back
    // afterwards would fail on a full disk and leave the example's names in their place.
    const bool keepHeaderData = core::FileExistsNonEmpty(resultfiles::HeaderDataPath());
    // The example must import whole; a damaged one leaves no usable layout.
    bool ok = Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(example, keepHeaderData);
    if (newIniFile) appendNewIniFileLine();
    if (ok) {
        // Derive the used flags and lists from the imported settings at once.
        g_rereading = true;
        try {
            ok = Formular_Einstellungen_aus_Registrierung_lesen(templatePath);
        } catch (...) {
            g_rereading = false;
            throw;
        }
        g_rereading = false;
    }
    return ok;
}

// A stored description that cannot be used: said in Debug.log and kept for the caller's
// message. The example does not replace it: the operator's layout would be lost unnoticed.
bool refuseStored(const QString& what) {
    setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": ") + what);
    core::writeDebugFile(QStringLiteral("Report layout not usable: ") + DescriptionProblem(),
                         kModule, kReader, 0);
    return false;
}

QString setting(const QString& key, const QString& value) {
    return key + QStringLiteral(" = \"") + value + QStringLiteral("\"");
}

// Whether the store holds a layout at all: a first or last row, or measured-value columns.
bool holdsLayout(const QString& start, const QString& end, const QString& columns) {
    return platform::Val(start) != 0 || platform::Val(end) != 0 || !columns.trimmed().isEmpty();
}

// The non-empty lines of the INI file's report section. Of a key given twice (a hand-edited
// file) only the first line counts: the settings store reads and the design dialog shows and
// changes that one, and a later line would put the values into cells nobody sees set.
QStringList iniSection(const QStringList& lines) {
    QStringList section;
    QSet<QString> keys;
    bool inSection = false;
    for (const QString& line : lines) {
        if (line == QLatin1String("[ExcelReportSettings]")) {
            inSection = true;
            continue;
        }
        if (!inSection || line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('['))) break;
        if (line.contains(QLatin1Char('='))) {
            const QString key = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
            if (!key.isEmpty() && !key.startsWith(QLatin1Char(';'))) {
                if (keys.contains(key)) continue;
                keys.insert(key);
            }
        }
        section.append(line);
    }
    return section;
}

bool readIni(QString& templatePath) {
    blnKopfdaten = false;
    const QString iniFile = core::GetIniFileName();
    if (!core::FileExistsNonEmpty(iniFile)) return fallback(true, templatePath);

    const QStringList section =
        iniSection(platform::splitLines(core::ReadFile(iniFile).value_or(QString())));
    QString start, end, columns;
    for (const QString& line : section) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1, 1);
        if (key == QLatin1String("FormStartRow")) start = value;
        if (key == QLatin1String("FormEndRow")) end = value;
        if (key == QLatin1String("FormMeasColums")) columns = value;
    }
    // Only where no layout is stored at all does the example stand in.
    const bool stored = holdsLayout(start, end, columns);
    const auto unusable = [&](const QString& what) {
        return stored ? refuseStored(what) : fallback(false, templatePath);
    };
    for (const QString& line : section) {
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() < 2) {  // a setting line without "="
            setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": the line \"") +
                                  line + QStringLiteral("\" is no setting"));
            raiseSubscript();
        }
        const QString key = parts[0];
        const QString value = parts[1].isEmpty() ? kNotUsed : parts[1];
        // A value of the wrong kind raises; the caller learns which setting it was.
        setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": ") +
                              setting(key, parts[1]));

        if (key == QLatin1String("AnzahlDerKopfdatenZeilen")) {
            core::AnzahlDerKopfdatenZeilen = value;
            const int n = platform::toInt16(value);
            resizeList(KopfdatenZeilen, n);
            resizeList(KopfdatenSpalten, n);
            core::Kopfdaten.redim(n);
        } else if (key == QLatin1String("Zeile_Spalte")) {
            core::blnZeilen = platform::toBool(value);
        } else if (key == QLatin1String("FormStartRow") || key == QLatin1String("FormEndRow")) {
            const qint16 row = platform::toInt16(value);
            (key == QLatin1String("FormStartRow") ? core::FormStartRow : core::FormEndRow) = row;
            if (row < 1) return unusable(setting(key, value) + kRowTooSmall);
        } else if (key == QLatin1String("FormMeasColums")) {
            core::FormMeasColums = value;
            if (!OnlyColumnListCharacters(value))
                return unusable(setting(key, parts[1]) + kForeignColumnCharacters);
            if (!canExport(value, templatePath))
                return unusable(setting(key, parts[1]) + columnLimitText());
        } else if (const CellSetting* cell = findCell(key)) {
            *cell->value = value;
            if (cell->used) *cell->used = namesCell(value);
        } else if (key == QLatin1String("CommentLength")) {
            core::CommentLength = leadingNumberText(value);
        } else if (const HeaderCell* header = findHeaderCell(key)) {
            *header->value = value;
            *header->used = CheckCellPosition(key, value, false, header->isRow);
        } else if (key == QLatin1String("LfdNr")) {
            core::LfdNr = value;
            LfdNrZelle = value;
            blnLfdNr = CheckCellPosition(key, value, true, false);
        } else if (key.left(10) == QLatin1String("Kopfdaten_")) {
            const QStringList index = key.split(QLatin1Char('_'));
            if (index.size() < 3) raiseSubscript();
            const int i = platform::toInt16(index[1]);
            const int j = platform::toInt16(index[2]);
            core::Kopfdaten(i, j) = value;
            if (i == 1) listElement(KopfdatenZeilen, j) = value;
            if (i == 2) listElement(KopfdatenSpalten, j) = value;
            noteHeaderValue(value);
        }
    }
    if (!core::blnZeilen) {
        const QString twice = RepeatedMeasuredColumn();
        if (!twice.isEmpty())
            return unusable(setting(QStringLiteral("FormMeasColums"), core::FormMeasColums) +
                            repeatedColumnText(twice));
    }
    setDescriptionProblem(QString());
    return true;
}

bool readRegistry(QString& templatePath) {
    core::createShell();
    core::RegistryPfad = core::RegistryBasis + QStringLiteral("ExcelReportSettings\\");
    blnKopfdaten = false;
    const auto read = [](const QString& key) {
        QString path = core::RegistryPfad + key;
        return ReadRegistryValue(path);
    };
    const auto orNotUsed = [](const QString& v) { return v.isEmpty() ? kNotUsed : v; };

    const QString start = read(QStringLiteral("FormStartRow"));
    const QString end = read(QStringLiteral("FormEndRow"));
    const QString columns = read(QStringLiteral("FormMeasColums"));
    // Only where no layout is stored at all does the example stand in.
    const bool stored = holdsLayout(start, end, columns);
    const auto unusable = [&](const QString& what) {
        return stored ? refuseStored(what) : fallback(false, templatePath);
    };
    const QString orientation = read(QStringLiteral("Zeile_Spalte"));
    setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": ") +
                          setting(QStringLiteral("Zeile_Spalte"), orientation));
    core::blnZeilen = platform::toBool(orientation);
    setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": ") +
                          setting(QStringLiteral("FormStartRow"), start));
    core::FormStartRow = platform::toInt16(platform::Val(start));
    // A negative row names no row either: the writer failed on it halfway through a run.
    if (core::FormStartRow < 1)
        return unusable(setting(QStringLiteral("FormStartRow"), start) + kRowTooSmall);
    setDescriptionProblem(StoredDescriptionLocation() + QStringLiteral(": ") +
                          setting(QStringLiteral("FormEndRow"), end));
    core::FormEndRow = platform::toInt16(platform::Val(end));
    if (core::FormEndRow < 1)
        return unusable(setting(QStringLiteral("FormEndRow"), end) + kRowTooSmall);
    core::FormMeasColums = columns;
    if (core::FormMeasColums.isEmpty())
        return unusable(QStringLiteral("FormMeasColums is missing"));
    if (!canExport(core::FormMeasColums, templatePath))
        return unusable(setting(QStringLiteral("FormMeasColums"), columns) + columnLimitText());
    if (!core::blnZeilen && !RepeatedMeasuredColumn().isEmpty())
        return unusable(setting(QStringLiteral("FormMeasColums"), columns) +
                        repeatedColumnText(RepeatedMeasuredColumn()));
    for (const CellSetting& cell : requiredCells()) {
        *cell.value = read(QLatin1String(cell.key));
        if (cell.value->isEmpty())
            return unusable(QLatin1String(cell.key) + QStringLiteral(" is missing"));
        *cell.used = namesCell(*cell.value);
    }
    setDescriptionProblem(StoredDescriptionLocation());
    for (const CellSetting& cell : optionalCells()) {
        *cell.value = orNotUsed(read(QLatin1String(cell.key)));
        if (cell.used) *cell.used = namesCell(*cell.value);
    }
    core::CommentLength = read(QStringLiteral("CommentLength"));
    if (core::CommentLength.isEmpty()) core::CommentLength = QStringLiteral("0");

    const int n = platform::toInt16(core::AnzahlDerKopfdatenZeilen);
    for (int i = 1; i <= 2; ++i) {
        QStringList& list = i == 1 ? KopfdatenZeilen : KopfdatenSpalten;
        for (int j = 1; j <= n; ++j) {
            resizeList(list, j);
            list[j] = read(QStringLiteral("Kopfdaten_%1_%2").arg(i).arg(j));
            noteHeaderValue(list[j]);
        }
    }

    const auto readHeader = [&](const char* key) {
        const HeaderCell* cell = findHeaderCell(QLatin1String(key));
        *cell->value = orNotUsed(read(QLatin1String(key)));
        *cell->used = namesCell(*cell->value);
    };
    readHeader("ZeileProgrammName");
    readHeader("SpalteProgrammName");
    core::LfdNr = read(QStringLiteral("LfdNr"));
    LfdNrZelle = orNotUsed(core::LfdNr);
    blnLfdNr = namesCell(LfdNrZelle);
    for (const char* key : {"ZeileZeichnungsnummer", "SpalteZeichnungsnummer",
                            "ZeileAenderungsstand", "SpalteAenderungsstand", "SeitennummerSpalte",
                            "SeitennummerZeile", "SeitenAnzahlSpalte", "SeitenAnzahlZeile"})
        readHeader(key);
    core::EmptyCells = platform::toInt16(platform::Val(read(QStringLiteral("EmptyCells"))));
    setDescriptionProblem(QString());
    return true;
}

}  // namespace

bool Formular_Einstellungen_aus_Registrierung_lesen(QString& templatePath) {
    core::clearReportLayout();
    setDescriptionProblem(QString());
    if (core::CurrentUser == 0) return readIni(templatePath);
    if (core::CurrentUser == 1) return readRegistry(templatePath);
    return true;
}

void installReportLayoutReader() {
    core::setReportLayoutReader(
        [](QString& name) { return Formular_Einstellungen_aus_Registrierung_lesen(name); });
}

QString StoredDescriptionLocation() {
    if (core::CurrentUser == 1) return core::RegistryBasis + QStringLiteral("ExcelReportSettings");
    return core::GetIniFileName() + QStringLiteral(" [ExcelReportSettings]");
}

bool IsColumnLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool OnlyColumnListCharacters(const QString& list) {
    for (const QChar c : list) {
        if (!IsColumnLetter(c) && c != QLatin1Char(' ') && c != QLatin1Char(',') &&
            c != QLatin1Char('-'))
            return false;
    }
    return true;
}

QString RepeatedMeasuredColumn() {
    QSet<int> seen;
    for (qsizetype i = 1; i < MesswertSpalten.size(); ++i) {
        int column = MesswertSpalten[i].toInt();
        if (column < 1) continue;  // no column at all: the writer reports that itself
        if (seen.contains(column)) {
            QString letters;
            for (; column > 0; column = (column - 1) / 26)
                letters.prepend(QChar(u'A' + (column - 1) % 26));
            return letters;
        }
        seen.insert(column);
    }
    return QString();
}

QString ExampleDescriptionPath() {
    const QString data = core::WorkingDir;
    QString path;
    if (QDir::cleanPath(core::programFolder()) == QDir::cleanPath(data)) {
        path = data + QStringLiteral("/Beispiel_Protokoll_Zeilen.cfg");
    } else {
        path = data + QStringLiteral("/Examples/Beispiel_Protokoll_Zeilen.cfg");
        if (!core::FileExistsNonEmpty(path))
            path = data + QStringLiteral("/Examples/Example_Report_Rows.cfg");
    }
    if (platform::FileExists(path)) return path;
    // The installation ships the examples in the program folder's "Examples"; a data folder
    // that was never given its own copy uses those.
    for (const char* name : {"Beispiel_Protokoll_Zeilen.cfg", "Example_Report_Rows.cfg"}) {
        const QString shipped =
            core::programFolder() + QStringLiteral("/Examples/") + QLatin1String(name);
        if (core::FileExistsNonEmpty(shipped)) return shipped;
    }
    return path;
}

bool CheckCellPosition(const QString& name, const QString& value, bool isLfdNr, bool isRow) {
    const QString bare = value.trimmed().toUpper();
    if (bare.isEmpty() || bare == QLatin1String("NOTUSED")) return false;
    const bool wantNumber = isLfdNr ? !core::blnZeilen : isRow;
    const bool number = platform::isNumeric(value);
    if (number == wantNumber) return true;
    QString text = QStringLiteral("The value <") + value + QStringLiteral("> for <") + name +
                   QStringLiteral("> must be an ") +
                   (number ? QStringLiteral("letter") : QStringLiteral("integer"));
    if (isLfdNr)
        text += QStringLiteral(" for blnZeilen=") +
                (core::blnZeilen ? QStringLiteral("True") : QStringLiteral("False"));
    text += QStringLiteral(". The converter can not be use this value");
    core::writeDebugFile(text, kModule, kReader, 0);
    return false;
}

bool canExport(const QString& list, const QString& templatePath) {
    MesswertSpalten = QStringList{QString()};
    MaxSpalten = maxColumnsFor(templatePath, MaxSpalten);
    QStringList delimiters{QString()};
    for (const QChar c : list)
        if (c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('-'))
            delimiters.append(QString(c));
    const QStringList parts = MultiSplit(list, delimiters);
    bool result = true;
    for (int i = 0; i < delimiters.size() && i < parts.size(); ++i) {
        const qint32 c = getCol(parts[i]);
        if (c == -1) {
            result = false;
            break;
        }
        const QString& delimiter = delimiters[i];
        if (delimiter.isEmpty() || delimiter == QLatin1String(",")) {
            MesswertSpalten.append(QString::number(c));
        } else if (delimiter == QLatin1String("-")) {
            qint32 last = MesswertSpalten.last().toInt();
            while (last <= c - 1) MesswertSpalten.append(QString::number(++last));
        }
        if (c > MaxSpalten) {
            result = false;
            break;
        }
    }
    AnzahlMesswertSpalten = static_cast<qint16>(MesswertSpalten.size() - 1);
    return result;
}

qint32 getCol(const QString& letters) {
    try {
        MaxSpalten = maxColumnsFor(FormularPfad, MaxSpalten);
        if (platform::isNumeric(letters)) return 0;
        double v = 0;
        const int length = static_cast<int>(letters.size());
        for (int k = length; k >= 1; --k) {
            v += GetLetterNumber(letters.mid(k - 1, 1)) * std::pow(26.0, length - k);
            v = platform::toInt32(v);
            if (v > MaxSpalten) return -1;
        }
        return static_cast<qint32>(v);
    } catch (const platform::ComError& e) {
        core::writeDebugFile(
            QString::number(e.number()) + QStringLiteral(" (") + e.description() + QLatin1Char(')'),
            kModule, QStringLiteral("getCol"), 0);
        return 0;
    }
}

qint16 GetLetterNumber(const QString& character) {
    if (character.isEmpty())
        throw platform::ComError(5, QStringLiteral("Invalid procedure call or argument"));
    const QByteArray code = platform::TextCodec::encodeAnsi(character.left(1).toUpper());
    const int value = code.isEmpty() ? '?' : static_cast<unsigned char>(code[0]);
    return static_cast<qint16>(value - 64);
}

QStringList MultiSplit(const QString& text, const QStringList& delimiters) {
    const QChar mark(0xE1B6);
    QString marked = text;
    for (const QString& d : delimiters)
        if (!d.isEmpty()) marked.replace(d, QString(mark));
    return marked.split(mark);
}

QString GetExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

}  // namespace excelreport
