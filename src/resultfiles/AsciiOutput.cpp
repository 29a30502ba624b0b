#include "resultfiles/AsciiOutput.h"

#include <QHash>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/HostConnection.h"
#include "acquisition/TypeNames.h"
#include "core/AdvFunctions.h"
#include "core/ErrorReportAccess.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"
#include "resultfiles/FileNaming.h"
#include "resultfiles/OutputView.h"

namespace resultfiles {
namespace {

using acquisition::Merkmal;

const QString kModule = QStringLiteral("mdl_ASCIIOutput");
const QString kProcedure = QStringLiteral("WriteASCIIFile");
const QString kCrLf = QStringLiteral("\r\n");

// TvxPartProgram member: folder of the program file.
constexpr automation::DispId kProgramFolder = 2;

// Lines of the language file this writer reads.
constexpr int kMsgNothingSelected = 24;
constexpr int kMsgListEmpty = 45;
constexpr int kMsgNoFileWritten = 46;
constexpr int kMsgSettingsInvalid = 47;
constexpr int kMsgCheckSettings = 48;
constexpr int kMsgCannotOpen = 49;
constexpr int kMsgNoOutputFolder = 54;
constexpr int kStatusWriting = 9;
constexpr int kStatusWritten = 10;
constexpr int kStatusStopped = 11;

// Should the language file lack a line, the writer still says what happened.
QString fallbackText(bool messageBox, int line) {
    static const QHash<int, QString> messages{
        {kMsgNothingSelected, QStringLiteral("No characteristic is selected.")},
        {kMsgListEmpty, QStringLiteral("The characteristic list is empty.")},
        {kMsgNoFileWritten, QStringLiteral("No result file was written.")},
        {kMsgSettingsInvalid, QStringLiteral("The output-file settings are not valid.")},
        {kMsgCheckSettings, QStringLiteral("Please check them in the output-file settings.")},
        {kMsgCannotOpen, QStringLiteral("The result file could not be opened for writing.")},
        {kMsgNoOutputFolder, QStringLiteral("The output folder is not set or does not exist:")}};
    static const QHash<int, QString> status{
        {kStatusWriting, QStringLiteral("Writing the ASCII file ...")},
        {kStatusWritten, QStringLiteral("ASCII file written")},
        {kStatusStopped, QStringLiteral("No ASCII file was written.")}};
    return (messageBox ? messages : status).value(line);
}

QString messageText(int line) {
    try {
        return core::languageLine(core::LanguageStrings.MessageBoxen, line);
    } catch (const platform::ComError&) {
        return fallbackText(true, line);
    }
}

QString statusText(int line) {
    try {
        return core::languageLine(core::LanguageStrings.StatusBar, line);
    } catch (const platform::ComError&) {
        return fallbackText(false, line);
    }
}

// Blanks only, as the program has always trimmed texts; tabs stay.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// The block a record points to, or nullptr when it points to none.
acquisition::Kommentar* commentBlock(const Merkmal& record) {
    if (record.KommentarNr <= 0 || record.KommentarNr > acquisition::AnzahlDerKommentare())
        return nullptr;
    return &acquisition::Kommentare[record.KommentarNr];
}

// The value a sign-rule column carries: its own, or the mirrored one when the rule is on
// and the deciding reference is below 0.
struct SignedColumn {
    double own;
    double mirrored;
    double reference;
};

SignedColumn signedColumn(int column, const Merkmal& m, bool first) {
    switch (column) {
        case ColNennwert:
            return {m.Nennwert, -m.Nennwert, m.Nennwert};
        case ColOTol:
            return {m.OTol, -m.UTol, m.Nennwert};
        case ColUTol:
            return {m.UTol, -m.OTol, m.Nennwert};
        case ColMesswert:
            return {m.Messwert, -m.Messwert, m.Messwert};
        case ColAbweichung:
            return {m.Abweichung, -m.Abweichung, first ? m.Nennwert : m.Messwert};
        case ColMin:
            return {m.Min, -m.Max, first ? m.Max : m.Messwert};
        case ColMax:
            return {m.Max, -m.Min, first ? m.Max : m.Messwert};
        default:
            throw std::logic_error("not a sign-rule column");
    }
}

// True when the field must go between double quotes: it holds the separator, a double quote,
// CR or LF. One pass for the usual one-character separator.
bool needsQuotes(QStringView text, QStringView sep) {
    const char16_t single = sep.size() == 1 ? sep.front().unicode() : u'"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\r' || c == u'\n' || c == single) return true;
    }
    if (sep.size() < 2) return false;
    if (text.contains(sep)) return true;
    // A separator that overlaps itself ("--", "||") also splits a field that ends in its
    // beginning: "A-" before "--" reads as "A" and a next field starting with "-".
    const QString end = text.right(sep.size() - 1).toString() + sep.toString();
    return end.indexOf(sep) < end.size() - sep.size();
}

// The columns of a data line in file order, each with its position: the lowest column that
// holds a position takes it.
struct LinePlan {
    struct Entry {
        int column;
        int position;
    };
    std::array<Entry, MaxAsciiPosition> entries{};
    int count = 0;

    explicit LinePlan(const AsciiLayout& layout) {
        for (int p = 1; p <= MaxAsciiPosition; ++p) {
            for (int c = 0; c < AsciiColumnCount; ++c) {
                if (layout.positions[static_cast<size_t>(c)] != p) continue;
                entries[static_cast<size_t>(count++)] = {c, p};
                break;
            }
        }
    }
};

// Writes data lines into the file text. Each line is put together in a buffer kept from
// line to line, no field gets a string of its own, and the locale is asked for its decimal
// separator once.
class DataLineWriter {
  public:
    explicit DataLineWriter(const AsciiLayout& layout)
        : layout_(layout), plan_(layout), decimal_(platform::decimalSeparator()) {}

    void append(QString& out, const Merkmal& m) {
        line_.clear();
        for (int i = 0; i < plan_.count; ++i) {
            const LinePlan::Entry& e = plan_.entries[static_cast<size_t>(i)];
            if (e.position > 1) put(layout_.separator);
            appendColumn(e.column, m, e.position == 1);
        }
        out.append(reinterpret_cast<const QChar*>(line_.data()),
                   static_cast<qsizetype>(line_.size()));
    }

  private:
    void put(QStringView text) { line_.append(text.utf16(), static_cast<size_t>(text.size())); }

    void putQuoted(QStringView text) {
        line_ += u'"';
        for (const QChar ch : text) {
            if (ch == QLatin1Char('"')) line_ += u'"';
            line_ += ch.unicode();
        }
        line_ += u'"';
    }

    void field(QStringView text) {
        if (needsQuotes(text, layout_.separator))
            putQuoted(text);
        else
            put(text);
    }

    void number(double value) {
        const size_t start = line_.size();
        const platform::NumberText digits = platform::numberTextInCForm(value);
        for (const char c : digits.view()) {
            if (c == '.')
                put(decimal_);
            else
                line_ += static_cast<char16_t>(c);
        }
        // Only a decimal separator that is the field separator calls for quotes.
        const QStringView text(line_.data() + start, static_cast<qsizetype>(line_.size() - start));
        if (needsQuotes(text, layout_.separator)) {
            const std::u16string plain(line_, start);
            line_.resize(start);
            putQuoted(QStringView(plain.data(), static_cast<qsizetype>(plain.size())));
        }
    }

    void appendColumn(int column, const Merkmal& m, bool first) {
        switch (column) {
            case ColID:
                field(m.ID);
                put(layout_.separator);
                field(m.Achse);
                return;
            case ColNennwert:
            case ColOTol:
            case ColUTol:
            case ColMesswert:
            case ColAbweichung:
            case ColMin:
            case ColMax: {
                const SignedColumn v = signedColumn(column, m, first);
                const bool mirror = layout_.merrinRegel && v.reference < 0;
                number(mirror ? v.mirrored : v.own);
                return;
            }
            case ColBonus:
                return number(m.Bonus);
            case ColATol:
                return number(m.ATol);
            case ColEinheit:
                return field(m.Einheit);
            case ColAusgabe:
                return field(m.Ausgabe);
            case ColMarkierung:
                return field(platform::boolToText(m.Markierung));
            case ColElement1:
                return field(m.Element1);
            case ColElement2:
                return field(m.Element2);
            case ColElement3:
                return field(m.Element3);
            case ColBezug1:
                return field(m.Bezug1);
            case ColBezug2:
                return field(m.Bezug2);
            case ColBezug3:
                return field(m.Bezug3);
            case ColBezugslaenge:
                return number(m.Bezugslaenge);
            case ColTyp:
                return field(m.Typ);
            case ColKommentar:
                return field(AsciiCommentField(m, layout_.multiLine, first));
            case ColBonusTyp:
                return field(m.BonusTyp);
            default:
                return;
        }
    }

    const AsciiLayout& layout_;
    const LinePlan plan_;
    const QString decimal_;
    std::u16string line_;
};

QString titleFields(int column, const QString& sep) {
    if (column == ColID)
        return CsvField(QStringLiteral("ID"), sep) + sep + CsvField(QStringLiteral("Achse"), sep);
    return CsvField(AsciiColumnTitle(column), sep);
}

// Converts every position; one that does not convert is 0.
std::array<qint16, AsciiColumnCount> positionsFromSettings() {
    std::array<qint16, AsciiColumnCount> positions{};
    for (int i = 0; i < AsciiColumnCount; ++i) {
        try {
            positions[static_cast<size_t>(i)] =
                platform::toInt16(core::ASCIIPositionen[static_cast<size_t>(i)]);
        } catch (const platform::ComError&) {
            positions[static_cast<size_t>(i)] = 0;
        }
    }
    return positions;
}

// The settings of the output file, converted together; one that does not convert stops the
// writer.
struct FileSettings {
    bool partProgFolder = false;
    qint16 choices[5] = {0, 0, 0, 0, 0};
    qint16 separatorIndex = 0;
    bool counter = false;
    bool multiLine = false;
    bool header = false;
    QString extension;
};

FileSettings fileSettingsFromGlobals() {
    FileSettings s;
    s.partProgFolder = platform::toBool(core::PartProgFolder);
    s.choices[0] = platform::toInt16(core::FileName1);
    s.choices[1] = platform::toInt16(core::FileName2);
    s.choices[2] = platform::toInt16(core::FileName3);
    s.choices[3] = platform::toInt16(core::FileName4);
    s.choices[4] = platform::toInt16(core::FileName5);
    s.separatorIndex = platform::toInt16(core::SEPERATOR);
    s.counter = platform::toBool(core::FileCounter);
    s.multiLine = platform::toBool(core::MultiLine);
    s.header = platform::toBool(core::HEADER);
    s.extension = platform::toBool(core::CSV) ? QStringLiteral("csv") : QStringLiteral("txt");
    return s;
}

// The errors of a file that cannot be created where it should go, as opposed to a failure
// while its content is written.
bool isOpenFailure(long number) {
    switch (number) {
        case platform::err::BadFileNameOrNumber:
        case platform::err::FileNotFound:
        case platform::err::PermissionDenied:
        case platform::err::PathNotFound:
            return true;
        default:
            return false;
    }
}

// The file in the ANSI code page, unless the code page cannot hold a name or value of the
// header or data lines, or the separator of a title line of several fields: those would
// reach the file as "?", so such a file goes in UTF-8 behind its byte-order mark. The fixed
// titles alone do not decide, so that a file a reader takes in the machine's code page stays
// in it where it always was.
QByteArray resultFileBytes(const QString& header, const QString& title, const QString& data,
                           const QString& separator) {
    using platform::TextCodec;
    const QByteArray headerBytes = TextCodec::encodeAnsi(header);
    const QByteArray dataBytes = TextCodec::encodeAnsi(data);
    const bool separatorFits = separator.isEmpty() || !title.contains(separator) ||
                               TextCodec::decodeAnsi(TextCodec::encodeAnsi(separator)) == separator;
    if (separatorFits && TextCodec::decodeAnsi(headerBytes) == header &&
        TextCodec::decodeAnsi(dataBytes) == data)
        return headerBytes + TextCodec::encodeAnsi(title) + dataBytes;
    return TextCodec::bomBytes(platform::Bom::Utf8) + (header + title + data).toUtf8();
}

void showBox(const QString& text, int icon) {
    platform::MessageBoxes::show(text, platform::mb::OKOnly + icon);
}

bool stop() {
    outputView().setStatusText(statusText(kStatusStopped));
    return false;
}

// A hook's own failure must not turn a written file into a failed output.
template <typename Call>
void callHook(Call&& call, int line) {
    try {
        call();
    } catch (const platform::ComError& e) {
        core::reportError(e.number(), e.description(), kModule, kProcedure, line,
                          core::BoxStyle::CriticalSystemModal);
    }
}

}  // namespace

QString AsciiColumnTitle(int column) {
    static const std::array<QString, AsciiColumnCount> titles{
        QStringLiteral("ID"),         QStringLiteral("Nennwert"),
        QStringLiteral("o.Tol."),     QStringLiteral("u.Tol."),
        QStringLiteral("Bonus"),      QStringLiteral("Messwert"),
        QStringLiteral("Abweichung"), QStringLiteral("Toleranzüberschreitung"),
        QStringLiteral("Min"),        QStringLiteral("Max"),
        QStringLiteral("Einheit"),    QStringLiteral("Ausgabe"),
        QStringLiteral("Markierung"), QStringLiteral("Element 1"),
        QStringLiteral("Element 2"),  QStringLiteral("Element 3"),
        QStringLiteral("Bezug 1"),    QStringLiteral("Bezug 2"),
        QStringLiteral("Bezug 3"),    QStringLiteral("Bezugslänge"),
        QStringLiteral("Typ"),        QStringLiteral("Kommentar"),
        QStringLiteral("Bonus Typ")};
    return column >= 0 && column < AsciiColumnCount ? titles[static_cast<size_t>(column)]
                                                    : QString();
}

QString CsvField(const QString& text, const QString& separator) {
    if (!needsQuotes(text, separator)) return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AsciiTitleLine(const AsciiLayout& layout) {
    // The same columns as the data lines: where stored positions repeat, a title of a column
    // that is not written would stand above another column's values.
    const LinePlan plan(layout);
    QString line;
    for (int i = 0; i < plan.count; ++i) {
        const LinePlan::Entry& e = plan.entries[static_cast<size_t>(i)];
        if (e.position > 1) line += layout.separator;
        line += titleFields(e.column, layout.separator);
    }
    return line;
}

QString AsciiDataLine(const AsciiLayout& layout, const Merkmal& record) {
    QString line;
    DataLineWriter writer(layout);
    writer.append(line, record);
    return line;
}

QString AsciiHeaderLine(const QString& name, const QString& value, const QString& separator) {
    return CsvField(trimBlanks(name), separator) + separator +
           CsvField(trimBlanks(value), separator);
}

QString AsciiCommentField(const Merkmal& record, bool multiLine, bool firstColumn) {
    const acquisition::Kommentar* block = commentBlock(record);
    if (!block) return QString();
    if (multiLine) {
        const int n = record.KommentarZeile;
        return n >= 1 && n <= block->lineCount() ? block->line(n) : QString();
    }
    QString text;
    for (const QString& zeile : block->Zeilen) {
        if (!firstColumn && zeile.isEmpty()) break;
        text += zeile;
    }
    return text;
}

bool PassesOutputFilter(const QString& ausgabe, const QString& option) {
    if (ausgabe == acquisition::AusgabeKeine) return false;
    if (option == QLatin1String("2")) return ausgabe != acquisition::AusgabeStatistik;
    if (option == QLatin1String("3")) return ausgabe != acquisition::AusgabeProtokoll;
    return true;
}

MarkerResult ApplyCommentMarker(const Merkmal& record) {
    acquisition::Kommentar* block = commentBlock(record);
    const int n = record.KommentarZeile;
    if (!block || n < 1 || n > block->lineCount()) return MarkerResult::Keep;
    QString& zeile = block->Zeilen[n - 1];
    if (zeile.startsWith(QLatin1String("<<#"))) return MarkerResult::Exclude;
    if (zeile.startsWith(QLatin1String("<<"))) zeile = trimBlanks(zeile.mid(2));
    return MarkerResult::Keep;
}

bool WriteASCIIFile() {
    OutputView& view = outputView();
    int line = 10;
    try {
        if (view.listCount() == 0) {
            showBox(messageText(kMsgListEmpty) + kCrLf + messageText(kMsgNoFileWritten),
                    platform::mb::Information);
            return stop();
        }
        line = 20;
        if (view.selectedCount() == 0) {
            showBox(messageText(kMsgNothingSelected) + kCrLf + messageText(kMsgNoFileWritten),
                    platform::mb::Information);
            return stop();
        }
        line = 30;
        view.setStatusText(statusText(kStatusWriting));

        line = 40;
        AsciiLayout layout;
        layout.positions = positionsFromSettings();
        layout.separator = core::ASCIITrennzeichen;
        layout.merrinRegel = core::MerrinRegel;

        line = 50;
        FileSettings settings;
        try {
            settings = fileSettingsFromGlobals();
        } catch (const platform::ComError&) {
            showBox(messageText(kMsgSettingsInvalid) + kCrLf + messageText(kMsgCheckSettings),
                    platform::mb::Critical);
            return stop();
        }
        core::blnPartProgFolder = settings.partProgFolder;
        acquisition::Zustand.blnMultiLine = settings.multiLine;
        layout.multiLine = settings.multiLine;

        line = 60;
        QString folder = core::DIR;
        if (settings.partProgFolder) {
            const automation::Object& program = acquisition::TvxObjekte.TvxPartProg;
            folder = program.isNothing() ? QString() : program.get(kProgramFolder).toText();
        }
        // Never the root folder for want of a setting, never a folder that is not there.
        if (folder.trimmed().isEmpty() || !platform::FolderExists(folder)) {
            showBox(messageText(kMsgNoOutputFolder) + kCrLf + QLatin1Char('<') + folder +
                        QLatin1Char('>'),
                    platform::mb::Critical);
            return stop();
        }
        folder = core::AddBackslash(folder);

        line = 70;
        QString path =
            fctGenerateFileName(settings.choices[0], settings.choices[1], settings.choices[2],
                                settings.choices[3], settings.choices[4], settings.separatorIndex,
                                settings.counter, folder, settings.extension);
        if (path.isEmpty()) {
            showBox(messageText(kMsgCannotOpen), platform::mb::Critical);
            return stop();
        }

        line = 80;
        QString header;
        if (settings.header) {
            for (int row = 1; row < view.headerGridRows(); ++row) {
                header += AsciiHeaderLine(view.headerGridText(row, 0), view.headerGridText(row, 1),
                                          layout.separator) +
                          kCrLf;
            }
        }
        line = 90;
        const QString title = AsciiTitleLine(layout) + kCrLf;

        line = 100;
        const QString& option = core::ASCII_AusgabeOption;
        const int count = view.listCount();
        const std::vector<bool> selected = view.selectedItems();
        DataLineWriter lines(layout);
        QString text;
        for (int k = 0; k < count; ++k) {
            const Merkmal& record = acquisition::Merkmale[k + 1];
            if (!PassesOutputFilter(record.Ausgabe, option)) continue;
            if (ApplyCommentMarker(record) == MarkerResult::Exclude) continue;
            view.setCurrentItem(k);
            if (k >= static_cast<int>(selected.size()) || !selected[static_cast<size_t>(k)])
                continue;
            lines.append(text, record);
            text += kCrLf;
        }
        view.showCurrentItem();

        line = 110;
        // The whole file goes to a temporary file that then replaces any file of that name:
        // a failure leaves no half-written result and keeps an older file as it was.
        try {
            // A result file is named after its run's time: what a killed earlier save left
            // beside its name is never cleared by a later save of that same name.
            platform::RemoveStaleTemporariesOfKind(path);
            const QByteArray bytes = resultFileBytes(header, title, text, layout.separator);
            if (!NamesANewFile(settings.choices[3], settings.choices[4], settings.counter)) {
                platform::WriteFileAtomic(path, bytes);
            } else {
                // A name found free may be taken before the file is in place: another
                // station's run in the same second writing into this folder. Its file is
                // kept, and this one takes the next free name, as it would have had it come
                // a moment later.
                for (int attempt = 0; !platform::WriteNewFileAtomic(path, bytes); ++attempt) {
                    if (attempt == 100)
                        throw platform::runtimeError(platform::err::FileAlreadyExists);
                    path = fctGenerateFileName(settings.choices[0], settings.choices[1],
                                               settings.choices[2], settings.choices[3],
                                               settings.choices[4], settings.separatorIndex,
                                               settings.counter, folder, settings.extension);
                    if (path.isEmpty()) return stop();
                }
            }
        } catch (const platform::ComError& e) {
            if (isOpenFailure(e.number())) {
                showBox(messageText(kMsgCannotOpen) + kCrLf + QLatin1Char('<') + path +
                            QLatin1Char('>'),
                        platform::mb::Critical);
            } else {
                core::reportError(e.number(), e.description(), kModule, kProcedure, line,
                                  core::BoxStyle::CriticalSystemModal);
            }
            return stop();
        }

        line = 120;
        const OutputHooks& hooks = outputHooks();
        if (hooks.OIDateiFilesSchreiben)
            callHook([&] { hooks.OIDateiFilesSchreiben(path, QStringLiteral("ASCII")); }, line);
        line = 130;
        view.setStatusText(statusText(kStatusWritten) + QStringLiteral("   [") + path +
                           QLatin1Char(']'));
        line = 140;
        if (core::SchrottgrenzenTest && hooks.SchrottgrenzenPrueffen)
            callHook([&] { hooks.SchrottgrenzenPrueffen(); }, line);
        return true;
    } catch (const platform::ComError& e) {
        core::reportError(e.number(), e.description(), kModule, kProcedure, line,
                          core::BoxStyle::CriticalSystemModal);
    } catch (const std::bad_alloc&) {
        core::reportError(platform::err::OutOfMemory,
                          platform::errorDescription(platform::err::OutOfMemory), kModule,
                          kProcedure, line, core::BoxStyle::CriticalSystemModal);
    } catch (const std::exception& e) {
        core::reportError(platform::err::InvalidCall, QString::fromUtf8(e.what()), kModule,
                          kProcedure, line, core::BoxStyle::CriticalSystemModal);
    }
    return stop();
}

}  // namespace resultfiles
