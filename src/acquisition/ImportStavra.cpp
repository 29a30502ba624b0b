#include "acquisition/ImportStavra.h"

#include <QColor>
#include <QHash>
#include <exception>
#include <functional>
#include <optional>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/DimensionRecords.h"
#include "acquisition/Evaluation.h"
#include "acquisition/MainView.h"
#include "acquisition/ReaderSupport.h"
#include "core/AdvFunctions.h"
#include "core/FileEncoding.h"
#include "core/Globals.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

const QString kModule = QStringLiteral("mdl_ImportStavra");
const QChar kBlank = QLatin1Char(' ');
// Separators of a value line: between characteristics, and between the fields of one.
const QChar kPartSeparator = QChar(15);
const QChar kFieldSeparator = QChar(20);

// Removes leading and trailing blanks only; a tab or a lone carriage return is text.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == kBlank) ++begin;
    while (end > begin && text[end - 1] == kBlank) --end;
    return text.mid(begin, end - begin);
}

// Runs one statement of a routine that skips what fails and goes on.
void skipOnError(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception&) {
    }
}

// The lines of a file's text. CR LF and a lone LF both end a line (files from other systems);
// a lone CR inside a line stays. A last line without a line end is a line too.
QStringList splitLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A count or an index of the file: a whole number as the run-time library reads it (error 13
// for no number, error 6 beyond 32 bits).
int readInteger(const QString& text) { return platform::toInt32(text); }

// The characteristic count of a K0100 line: the text between the first and the second blank.
int readCount(const QString& line) {
    const qsizetype first = line.indexOf(kBlank);
    QString text;
    if (first >= 0) {
        const qsizetype second = line.indexOf(kBlank, first + 1);
        text = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    }
    const int count = readInteger(text);
    // A negative count cannot size a table; a huge one would exhaust memory before a single
    // characteristic is read.
    if (count < 0) throw platform::runtimeError(platform::err::SubscriptOutOfRange);
    if (count > MaxKFeldMerkmale) throw platform::runtimeError(platform::err::Overflow);
    return count;
}

// The index a line "Kxxxx/<index> ..." names: the first word's piece after the first "/".
int readIndex(const QString& line) {
    const QString word = line.section(kBlank, 0, 0);
    return readInteger(word.section(QLatin1Char('/'), 1, 1));
}

Merkmal buildRecord(const KFeldMerkmal& k) {
    Merkmal m;
    m.Messwert = k.Messwert;
    m.Nennwert = k.Nennwert;
    m.UTol = k.UTol;
    m.OTol = k.OTol;
    m.Abweichung = RoundFive(k.Messwert - k.Nennwert);
    // The limits are not rounded; only the amounts beyond them are.
    m.Min = k.Nennwert + k.UTol;
    m.Max = k.Nennwert + k.OTol;
    if (k.Messwert < m.Min)
        m.ATol = RoundFive(k.Messwert - m.Min);
    else if (k.Messwert > m.Max)
        m.ATol = RoundFive(k.Messwert - m.Max);
    else
        m.ATol = 0.0;
    m.Datum = k.Datum;
    m.Zeit = k.Zeit;
    m.ID = k.ID;
    m.Ausgabe = k.Ausgabe;
    m.Typ = k.Typ;
    m.Einheit = k.Einheit;
    m.Bemerkung = k.Bemerkung;
    m.Element1 = k.Element1;
    m.Element2 = k.Element2;
    m.Element3 = k.Element3;
    return m;
}

void traceLog(const QString& text) {
    if (core::blnLogging) core::WriteLogFile(text);
}

// What a K-line with the characteristic's key does to record `record`.
void applyKLine(const QString& key, const QString& line, int n, KFeldMerkmal& record) {
    if (key == QLatin1String("K0001")) {
        traceLog(QStringLiteral("Count = %1\tLine  value = %2").arg(n).arg(line));
        record.Messwert = GetKValueNumber(line);
        traceLog(QStringLiteral("Count = %1\tField value = %2")
                     .arg(n)
                     .arg(platform::numberToText(record.Messwert)));
    } else if (key == QLatin1String("K0004")) {
        record.Datum = SplitKValue(line, 0);
        record.Zeit = SplitKValue(line, 1);
    } else if (key == QLatin1String("K2001")) {
        record.ID = GetKValueText(line);
        record.Ausgabe = QStringLiteral("BEIDE");
    } else if (key == QLatin1String("K2002")) {
        // The description: not used.
    } else if (key == QLatin1String("K2009")) {
        record.Typ = GetK2009TypeName(line);
    } else if (key == QLatin1String("K2101")) {
        record.Nennwert = GetKValueNumber(line);
    } else if (key == QLatin1String("K2112")) {
        record.UTol = GetKValueNumber(line);
    } else if (key == QLatin1String("K2113")) {
        record.OTol = GetKValueNumber(line);
    } else if (key == QLatin1String("K2142")) {
        record.Einheit = GetKValueText(line);
    } else if (key == QLatin1String("K2900")) {
        record.Bemerkung = GetKValueText(line);
    } else {
        SetHeaderFieldFromKLine(line);
    }
}

// A value line: one part per characteristic and an unused last one. Lines of another part
// count are not for this table.
void applyValueLine(const QString& line) {
    const QStringList parts = line.split(kPartSeparator);
    if (parts.size() != static_cast<qsizetype>(AnzahlKMerkmale) + 1) return;
    for (int j = 1; j <= AnzahlKMerkmale; ++j) {
        const QString& part = parts.at(j - 1);
        if (part.isEmpty()) continue;
        const QStringList fields = part.split(kFieldSeparator);
        // Value, attribute, date/time: a part without its date/time field is malformed.
        if (fields.size() < 3) throw platform::runtimeError(platform::err::SubscriptOutOfRange);
        KFeldMerkmal& record = KFeldMerkmale.at(static_cast<size_t>(j));
        record.Messwert = GetKValueNumber(fields.at(0));
        record.Datum = SplitKValue(fields.at(2), 0);
        record.Zeit = SplitKValue(fields.at(2), 1);
    }
}

void reportReadError(const std::exception& error, int line, int n) {
    long number = 0;
    QString description;
    ErrorNumberAndText(error, number, description);
    platform::MessageBoxes::show(
        core::ErrorMessage(number, description, QStringLiteral("ReadStavraFile"), line) +
            QStringLiteral("\r\n\r\nDimension count = %1").arg(n),
        platform::mb::Critical + platform::mb::SystemModal);
    core::writeDebugFile(QString::number(number) + QStringLiteral(" (") + description +
                             QStringLiteral("; Dimension count = ") + QString::number(n) +
                             QLatin1Char(')'),
                         kModule, QStringLiteral("ReadStavraFile"), line);
}

}  // namespace

QString GetFileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString GetKValueText(const QString& line) {
    const qsizetype blank = line.indexOf(kBlank);
    return trimBlanks(blank < 0 ? line : line.mid(blank + 1));
}

double GetKValueNumber(const QString& line) {
    const double value = platform::Val(GetKValueText(line));
    try {
        return RoundFive(value);
    } catch (const std::exception&) {
        return value;
    }
}

QString SplitKValue(const QString& line, int part) {
    const QString value = GetKValueText(line);
    const qsizetype slash = value.lastIndexOf(QLatin1Char('/'));
    if (part == 0) return slash < 0 ? QString() : value.left(slash);
    if (part == 1) return slash < 0 ? value : value.mid(slash + 1);
    return QString();
}

void SetHeaderFieldFromKLine(const QString& line) {
    const QString key = line.left(5).toUpper();
    const QString value = GetKValueText(line);
    MainView& view = mainView();
    int rows = 0;
    skipOnError([&] { rows = view.headerGridRowCount(); });
    for (int row = 1; row <= rows; ++row) {
        skipOnError([&] {
            if (trimBlanks(view.headerGridName(row)).toUpper() == key)
                view.setHeaderGridValue(row, value);
        });
    }
}

QString GetK2009TypeName(const QString& line) {
    static const QHash<QString, QString> names{
        {QStringLiteral("100"), QStringLiteral("STRAIGHTNESS")},
        {QStringLiteral("101"), QStringLiteral("FLATNESS")},
        {QStringLiteral("102"), QStringLiteral("CIRCULARITY")},
        {QStringLiteral("103"), QStringLiteral("CYLINDRICITY")},
        {QStringLiteral("104"), QStringLiteral("PROFILE_LINE")},
        {QStringLiteral("105"), QStringLiteral("PROFILE_SURFACE")},
        {QStringLiteral("106"), QStringLiteral("ANGULARITY")},
        {QStringLiteral("107"), QStringLiteral("PERPENDICULARITY")},
        {QStringLiteral("108"), QStringLiteral("PARALLELISM")},
        {QStringLiteral("109"), QStringLiteral("TRUE_DIAM_LOCATION")},
        {QStringLiteral("110"), QStringLiteral("CONCENTRICITY")},
        {QStringLiteral("111"), QStringLiteral("SYMMETRY")},
        {QStringLiteral("112"), QStringLiteral("CIRCULAR_RUNOUT")},
        {QStringLiteral("113"), QStringLiteral("TOTAL_RUNOUT")},
        {QStringLiteral("117"), QStringLiteral("LOCATION")},
        {QStringLiteral("120"), QStringLiteral("X_LOCATION")},
        {QStringLiteral("121"), QStringLiteral("Y_LOCATION")},
        {QStringLiteral("122"), QStringLiteral("Z_LOCATION")},
        {QStringLiteral("200"), QStringLiteral("DISTANCE")},
        {QStringLiteral("201"), QStringLiteral("R_LOCATION")},
        {QStringLiteral("202"), QStringLiteral("D_LOCATION")},
        {QStringLiteral("203"), QStringLiteral("ANGLE")},
        {QStringLiteral("206"), QStringLiteral("A_LOCATION")},
        {QStringLiteral("230"), QStringLiteral("THICKNESS_GAGE")},
        {QStringLiteral("250"), QStringLiteral("TEMPERATURE")},
        {QStringLiteral("251"), QStringLiteral("TEMPERATURE")},
        {QStringLiteral("663"), QStringLiteral("COAXIALITY")},
    };
    return names.value(trimBlanks(GetKValueText(line).toUpper()));
}

void ShowImportProgress(const QString& path) {
    MainView& view = mainView();
    view.showProgress(static_cast<int>(ImportZeilen.size()));
    view.setStatusText(QStringLiteral("IMPORT: ") + path);
    view.clearCharacteristicList();
    view.clearCommentList();
}

bool ReadStavraFile(const QString& path) {
    bool result = false;
    int n = 0;
    int line = 0;
    try {
        line = 10;
        const std::optional<QString> text = core::ReadFile(path);
        ImportZeilen = splitLines(text.value_or(QString()));
        for (const QString& fileLine : std::as_const(ImportZeilen)) {
            line = 20;
            QString l = fileLine;
            l.replace(QLatin1Char(','), QLatin1Char('.'));
            if (l.size() <= 5) continue;
            const QString key = l.left(5).toUpper();
            if (key == QLatin1String("K0100")) {
                line = 30;
                traceLog(l);
                const int count = readCount(l);
                // A later K0100 line starts the table afresh.
                KFeldMerkmale.assign(static_cast<size_t>(count) + 1, KFeldMerkmal{});
                AnzahlKMerkmale = count;
            }
            line = 40;
            if (key == QLatin1String("K1001"))
                ProgZgNr = GetKValueText(l);
            else if (key == QLatin1String("K1002"))
                ProgName = GetKValueText(l);
            else if (key == QLatin1String("K1004"))
                ProgIndex = GetKValueText(l);
            if (AnzahlKMerkmale <= 0) continue;
            if (l.at(0).toUpper() == QLatin1Char('K')) {
                line = 50;
                if (l.at(5) == QLatin1Char('/')) n = readIndex(l);
                // An index outside the table (above the count, or negative) is not ours: the
                // line, and the K-lines without an index after it, are skipped.
                if (n > AnzahlKMerkmale || n < 0) continue;
                line = 60;
                applyKLine(key, l, n, KFeldMerkmale.at(static_cast<size_t>(n)));
            } else {
                line = 70;
                applyValueLine(l);
            }
        }
        line = 80;
        Merkmale.clear();
        if (AnzahlKMerkmale >= 1) {
            Merkmale.reserve(AnzahlKMerkmale);
            for (int k = 1; k <= AnzahlKMerkmale; ++k)
                Merkmale.append() = buildRecord(KFeldMerkmale.at(static_cast<size_t>(k)));
            line = 90;
            MainView& view = mainView();
            view.stopConnectionTimer();
            view.enableToolbar();
            view.setProgramLabel(ProgramLabel::ProgramName, ProgName);
            view.setProgramLabel(ProgramLabel::Revision, ProgIndex);
            view.setProgramLabel(ProgramLabel::DrawingNumber, ProgZgNr);
            result = true;
        }
    } catch (const std::exception& e) {
        reportReadError(e, line, n);
        return false;
    }
    return result;
}

void ImportStavra(const QString& path) {
    int line = 0;
    try {
        line = 10;
        blnImportModus = true;
        AnzahlKMerkmale = 0;
        KFeldMerkmale.assign(1, KFeldMerkmal{});
        line = 20;
        ResetDimensionData();
        line = 30;
        ClearResultDisplay();
        line = 40;
        MainView& view = mainView();
        view.setFileNameLabelLook(QColor(0, 0, 0), false);
        view.setProgramLabel(ProgramLabel::FileName, path);
        view.setProgramLabel(ProgramLabel::ProgramName, QString());
        view.setProgramLabel(ProgramLabel::Revision, QString());
        view.setProgramLabel(ProgramLabel::DrawingNumber, QString());
        line = 50;
        const QString extension = GetFileExtension(path).toUpper();
        if (extension == QLatin1String("DFQ")) {
            line = 60;
            if (!ReadStavraFile(path)) return;
            line = 70;
            ShowImportProgress(path);
            line = 80;
            fctEndProgram();
            line = 90;
            view.fillCharacteristicList();
        } else if (extension == QLatin1String("DFD")) {
            line = 60;
            if (!ReadStavraFile(path)) return;
            line = 70;
            ShowImportProgress(path);
            line = 100;
            const QString values = path.left(path.size() - 3) + QStringLiteral("dfx");
            if (platform::FileExists(values)) {
                line = 110;
                if (!ReadStavraFile(values)) return;
                line = 80;
                fctEndProgram();
                line = 90;
                view.fillCharacteristicList();
            } else {
                line = 120;
                platform::MessageBoxes::show(
                    QStringLiteral("File \r\n\r\n%1\r\n\r\nnot found.").arg(values),
                    platform::mb::Critical);
            }
        }
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("ImportStavra"), line,
                          core::ErrorBox::CriticalSystemModal);
    }
}

}  // namespace acquisition
