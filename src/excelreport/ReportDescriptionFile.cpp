#include "excelreport/ReportDescriptionFile.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "excelreport/ReportLayout.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "resultfiles/HeaderDataFile.h"

namespace excelreport {
namespace {

const QString kModule = QStringLiteral("mdl_ExcelFormular");
std::function<void(const QString&)> g_captionSetter;
QString g_problem;
// Why the last header-line count gave up: its caller's message names that step.
QString g_countFailure;

bool knownStoreMode() { return core::CurrentUser == 0 || core::CurrentUser == 1; }

// Line-by-line reading with the line number for the error text.
class LineReader {
  public:
    explicit LineReader(const QStringList& lines) : lines_(lines) {}
    int number() const { return next_; }
    bool atEnd() const { return next_ >= lines_.size(); }
    const QString& peek() const {
        if (atEnd()) missing();
        return lines_[next_];
    }
    QString take() {
        const QString& line = peek();
        ++next_;
        return line;
    }
    qint16 takeRow() {
        const QString line = take();
        try {
            return platform::toInt16(line);
        } catch (const platform::ComError& e) {
            fail(e.number(), QStringLiteral("not a row number: \"") + line + QLatin1Char('"'));
        }
    }
    bool takeBool() {
        const QString line = take();
        try {
            return platform::toBool(line);
        } catch (const platform::ComError& e) {
            fail(e.number(), QStringLiteral("not an orientation: \"") + line + QLatin1Char('"'));
        }
    }
    [[noreturn]] void fail(long number, const QString& what) const {
        throw platform::ComError(number, QStringLiteral("line %1: %2").arg(next_).arg(what));
    }

  private:
    [[noreturn]] void missing() const {
        throw platform::ComError(
            62, QStringLiteral("Input past end of file: line %1 is missing").arg(next_ + 1));
    }
    const QStringList& lines_;
    int next_ = 0;
};

void apply(const ReportDescription& d) {
    core::FormATolColum = d.FormATolColum;
    core::FormDevColum = d.FormDevColum;
    core::FormIDColum = d.FormIDColum;
    core::FormCommentColum = d.FormCommentColum;
    core::CommentLength = d.CommentLength;
    core::FormNominalColum = d.FormNominalColum;
    core::FormOTolColum = d.FormOTolColum;
    core::FormMeasColums = d.FormMeasColums;
    core::FormSymbolColum = d.FormSymbolColum;
    core::FormUTolColum = d.FormUTolColum;
    core::FormEndRow = d.FormEndRow;
    core::FormStartRow = d.FormStartRow;
    core::blnZeilen = d.blnZeilen;
    core::FormDateRow = d.FormDateRow;
    core::FormTimeRow = d.FormTimeRow;
    core::Element1Colum = d.Element1Colum;
    core::Element2Colum = d.Element2Colum;
    core::Element3Colum = d.Element3Colum;
    core::Bezug1Colum = d.Bezug1Colum;
    core::Bezug2Colum = d.Bezug2Colum;
    core::Bezug3Colum = d.Bezug3Colum;
    core::EinheitColum = d.EinheitColum;
    const int n = static_cast<int>(d.names.size());
    core::AnzahlDerKopfdatenZeilen = QString::number(n);
    core::Kopfdaten.redim(n);
    for (int j = 1; j <= n; ++j) {
        core::Kopfdaten(1, j) = d.KopfdatenZeilen[j - 1];
        core::Kopfdaten(2, j) = d.KopfdatenSpalten[j - 1];
    }
    core::LfdNr = d.LfdNr;
    core::ZeileProgrammName = d.ZeileProgrammName;
    core::SpalteProgrammName = d.SpalteProgrammName;
    core::ZeileZeichnungsnummer = d.ZeileZeichnungsnummer;
    core::SpalteZeichnungsnummer = d.SpalteZeichnungsnummer;
    core::ZeileAenderungsstand = d.ZeileAenderungsstand;
    core::SpalteAenderungsstand = d.SpalteAenderungsstand;
    core::SeitennummerSpalte = d.SeitennummerSpalte;
    core::SeitennummerZeile = d.SeitennummerZeile;
    core::strSeitenAnzahlSpalte = d.SeitenAnzahlSpalte;
    core::SeitenAnzahlZeile = d.SeitenAnzahlZeile;
}

// What an import changes before it writes the store, kept so that a store refusing the
// description leaves the layout, HeaderData.cfg and LastUsedConfig as they were: new header-data
// names beside the old layout in the store would go into the wrong cells of every report.
class ImportUndo {
  public:
    // A HeaderData.cfg that cannot be read now is left to the import as before, not put back.
    ImportUndo()
        : headerData_(resultfiles::HeaderDataPath()), lastUsedConfig_(core::LastUsedConfig) {}

    // Puts everything back; a file that cannot be put back is logged, the rest still is.
    void restore(const QString& procedure) const {
        layout_.restore();
        core::LastUsedConfig = lastUsedConfig_;
        try {
            StoreLastUsedConfig();
        } catch (const std::exception& e) {
            core::ReportError(e, kModule, procedure, 0, core::ErrorBox::LogOnly);
        }
        if (g_captionSetter) g_captionSetter(ReportCaption());
        try {
            headerData_.restore();
        } catch (const std::exception& e) {
            core::ReportError(e, kModule, procedure, 0, core::ErrorBox::LogOnly);
        }
    }

  private:
    resultfiles::HeaderDataFileSnapshot headerData_;
    QString lastUsedConfig_;
    ReportLayoutSnapshot layout_;
};

}  // namespace

ReportLayoutSnapshot::ReportLayoutSnapshot()
    : cells_(core::Kopfdaten), cellCount_(core::AnzahlDerKopfdatenZeilen) {
    layout_.FormATolColum = core::FormATolColum;
    layout_.FormDevColum = core::FormDevColum;
    layout_.FormIDColum = core::FormIDColum;
    layout_.FormCommentColum = core::FormCommentColum;
    layout_.CommentLength = core::CommentLength;
    layout_.FormNominalColum = core::FormNominalColum;
    layout_.FormOTolColum = core::FormOTolColum;
    layout_.FormMeasColums = core::FormMeasColums;
    layout_.FormSymbolColum = core::FormSymbolColum;
    layout_.FormUTolColum = core::FormUTolColum;
    layout_.FormEndRow = core::FormEndRow;
    layout_.FormStartRow = core::FormStartRow;
    layout_.blnZeilen = core::blnZeilen;
    layout_.FormDateRow = core::FormDateRow;
    layout_.FormTimeRow = core::FormTimeRow;
    layout_.Element1Colum = core::Element1Colum;
    layout_.Element2Colum = core::Element2Colum;
    layout_.Element3Colum = core::Element3Colum;
    layout_.Bezug1Colum = core::Bezug1Colum;
    layout_.Bezug2Colum = core::Bezug2Colum;
    layout_.Bezug3Colum = core::Bezug3Colum;
    layout_.EinheitColum = core::EinheitColum;
    layout_.LfdNr = core::LfdNr;
    layout_.ZeileProgrammName = core::ZeileProgrammName;
    layout_.SpalteProgrammName = core::SpalteProgrammName;
    layout_.ZeileZeichnungsnummer = core::ZeileZeichnungsnummer;
    layout_.SpalteZeichnungsnummer = core::SpalteZeichnungsnummer;
    layout_.ZeileAenderungsstand = core::ZeileAenderungsstand;
    layout_.SpalteAenderungsstand = core::SpalteAenderungsstand;
    layout_.SeitennummerSpalte = core::SeitennummerSpalte;
    layout_.SeitennummerZeile = core::SeitennummerZeile;
    layout_.SeitenAnzahlSpalte = core::strSeitenAnzahlSpalte;
    layout_.SeitenAnzahlZeile = core::SeitenAnzahlZeile;
}

void ReportLayoutSnapshot::restore() const {
    apply(layout_);
    core::Kopfdaten = cells_;
    core::AnzahlDerKopfdatenZeilen = cellCount_;
}

bool IsHeaderDataMarker(const QString& line) { return line.trimmed() == kHeaderDataMarker; }

qsizetype IndexOfHeaderDataMarker(const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (IsHeaderDataMarker(lines[i])) return i;
    return -1;
}

namespace {

// Before the marker: 22 lines, two per name, the running number and 0, 2, 6 or 10 more.
bool markerFits(qsizetype marker, qsizetype names) {
    const qsizetype rest = marker - 2 * names;
    return rest == 23 || rest == 25 || rest == 29 || rest == 33;
}

}  // namespace

bool HeaderDataMarkerInPlace(const QStringList& lines) {
    const qsizetype marker = IndexOfHeaderDataMarker(lines);
    return marker < 0 || markerFits(marker, DescriptionHeaderNames(lines).size());
}

QStringList DescriptionHeaderNames(const QStringList& lines) {
    const qsizetype marker = IndexOfHeaderDataMarker(lines);
    if (marker < 0) return {};
    const QStringList names = lines.mid(marker + 1);
    const auto fits = [marker](qsizetype n) { return markerFits(marker, n); };
    qsizetype named = names.size();
    while (named > 0 && names[named - 1].trimmed().isEmpty()) --named;
    for (qsizetype n = named; n < names.size(); ++n)
        if (fits(n)) return names.mid(0, n);
    return names;
}

ReportDescription ParseReportDescription(const QStringList& lines) {
    ReportDescription d;
    const qsizetype marker = IndexOfHeaderDataMarker(lines);
    d.names = DescriptionHeaderNames(lines);
    const int n = static_cast<int>(d.names.size());

    LineReader in(lines);
    for (QString* s : {&d.FormATolColum, &d.FormDevColum, &d.FormIDColum, &d.FormCommentColum,
                       &d.CommentLength, &d.FormNominalColum, &d.FormOTolColum, &d.FormMeasColums,
                       &d.FormSymbolColum, &d.FormUTolColum})
        *s = in.take();
    d.FormEndRow = in.takeRow();
    d.FormStartRow = in.takeRow();
    d.blnZeilen = in.takeBool();
    for (QString* s :
         {&d.FormDateRow, &d.FormTimeRow, &d.Element1Colum, &d.Element2Colum, &d.Element3Colum,
          &d.Bezug1Colum, &d.Bezug2Colum, &d.Bezug3Colum, &d.EinheitColum})
        *s = in.take();
    for (int j = 0; j < n; ++j) d.KopfdatenZeilen.append(in.take());
    for (int j = 0; j < n; ++j) d.KopfdatenSpalten.append(in.take());
    d.LfdNr = in.take();

    // Three groups, each of which the marker may cut off together with the later ones.
    const QList<QList<QString*>> groups{
        {&d.ZeileProgrammName, &d.SpalteProgrammName},
        {&d.ZeileZeichnungsnummer, &d.SpalteZeichnungsnummer, &d.ZeileAenderungsstand,
         &d.SpalteAenderungsstand},
        {&d.SeitennummerSpalte, &d.SeitennummerZeile, &d.SeitenAnzahlSpalte, &d.SeitenAnzahlZeile}};
    bool cut = false;
    for (const QList<QString*>& group : groups) {
        if (!cut && IsHeaderDataMarker(in.peek())) cut = true;
        for (QString* s : group) *s = cut ? QStringLiteral("NotUsed") : in.take();
    }
    // The names are counted after the first marker: it must come right here, or the cell
    // lines above were read from the wrong places.
    if (marker >= 0 && in.number() != marker)
        in.fail(62, QStringLiteral("the header-data marker \"[Kopfdaten]\" is on line %1, "
                                   "where the description expects line %2")
                        .arg(marker + 1)
                        .arg(in.number() + 1));
    return d;
}

QString DescriptionProblem() { return g_problem; }
void setDescriptionProblem(const QString& problem) { g_problem = problem; }

QString CheckDescriptionValues(const ReportDescription& d) {
    // The store counts the header-data lines in 16 bits; a count beyond would make every later
    // reading of the settings fail.
    if (d.names.size() > kMaxHeaderDataLines)
        return QStringLiteral("%1 header-data names; the settings hold at most %2")
            .arg(d.names.size())
            .arg(kMaxHeaderDataLines);
    if (d.FormEndRow < 1)
        return QStringLiteral("line 11: the last row is %1; rows are counted from 1")
            .arg(d.FormEndRow);
    if (d.FormStartRow < 1)
        return QStringLiteral("line 12: the first row is %1; rows are counted from 1")
            .arg(d.FormStartRow);
    const QString columns = QStringLiteral("line 8: the measured-value columns \"") +
                            d.FormMeasColums + QLatin1Char('"');
    if (d.FormMeasColums.trimmed().isEmpty()) return columns + QStringLiteral(" are missing");
    if (!OnlyColumnListCharacters(d.FormMeasColums))
        return columns + QStringLiteral(" may hold only column letters, \",\", \"-\" and blanks");
    // The same list check the report writer makes, without touching its derived state.
    const QStringList keptColumns = MesswertSpalten;
    const qint16 keptCount = AnzahlMesswertSpalten;
    const qint32 keptLimit = MaxSpalten;
    const bool usable = canExport(d.FormMeasColums, QStringLiteral("form.xlsx"));
    const QString twice = d.blnZeilen ? QString() : RepeatedMeasuredColumn();
    MesswertSpalten = keptColumns;
    AnzahlMesswertSpalten = keptCount;
    MaxSpalten = keptLimit;
    if (!usable) return columns + QStringLiteral(" go beyond the last column (XFD)");
    if (!twice.isEmpty())
        return columns + QStringLiteral(" give the column ") + twice +
               QStringLiteral(
                   " twice, and with the characteristics in columns two "
                   "characteristics would share it");
    return QString();
}

bool Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(QString& file,
                                                                 bool keepHeaderDataFile) {
    const QString procedure =
        QStringLiteral("Formular_Einstellungen_aus_Datei_in_Registrierung_speichern");
    g_problem.clear();
    if (file.isEmpty()) return false;
    if (!file.endsWith(QLatin1String(".cfg"))) file += QStringLiteral(".cfg");
    if (!core::FileExistsNonEmpty(file)) {
        // A pipe or a device has no length either, but is no empty file.
        g_problem = file + (!platform::FileExists(file) ? QStringLiteral(": no such file")
                            : QFileInfo(file).isFile()
                                ? QStringLiteral(": the file is empty")
                                : QStringLiteral(": not a file but a pipe or a device"));
        return false;
    }
    try {
        ReportDescription description;
        QString wrong;
        try {
            description = ParseReportDescription(platform::ReadTextLines(file));
            wrong = CheckDescriptionValues(description);
        } catch (const platform::ComError& e) {
            wrong = e.description();
        }
        if (!wrong.isEmpty()) {
            // The whole file is checked first, so a damaged one changes nothing.
            g_problem = file + QStringLiteral(": ") + wrong;
            core::writeDebugFile(QStringLiteral("Report description not imported: ") + g_problem,
                                 kModule, procedure, 0);
            return false;
        }
        const ImportUndo undo;
        if (ZahlDerKopfZeilenErmitteln(file, keepHeaderDataFile) != description.names.size()) {
            undo.restore(procedure);
            g_problem = file + QStringLiteral(": ") + g_countFailure;
            return false;
        }
        apply(description);
        core::RegistryPfad = core::RegistryBasis + QStringLiteral("ExcelReportSettings\\");
        // In an unknown store mode there is no store to write to. A store that refuses the
        // description keeps the old one, which the report would then be written with; one that
        // took it while app.ini could not be written (said by the store) holds it.
        bool stored = false;
        if (knownStoreMode() && !core::RegSchreiben(&stored) && !stored) {
            undo.restore(procedure);
            g_problem = file + QStringLiteral(": the settings could not be stored");
            return false;
        }
        return true;
    } catch (const platform::ComError& e) {
        g_problem = file + QStringLiteral(": ") + e.description();
        core::writeDebugFile(
            QString::number(e.number()) + QStringLiteral(" (") + e.description() + QLatin1Char(')'),
            kModule, procedure, 0);
        return false;
    }
}

namespace {

// The full path of a description named relative to the working folder, naming the file that
// was read. A ".." goes up from where a linked folder before it leads, not back to the link's
// own folder, so such a path takes its folder as the system resolves it; without "..", the
// links stay in the path (a link that is later pointed at a new version is followed).
QString rememberedPath(const QString& file) {
    if (file.isEmpty() || QFileInfo(file).isAbsolute()) return file;
    const QFileInfo info(file);
    if (QDir::fromNativeSeparators(file).split(QLatin1Char('/')).contains(QLatin1String(".."))) {
        const QString folder = QDir(info.path()).canonicalPath();
        if (!folder.isEmpty()) return folder + QLatin1Char('/') + info.fileName();
    }
    return QDir::cleanPath(QDir::current().absoluteFilePath(file));
}

}  // namespace

qint16 ZahlDerKopfZeilenErmitteln(const QString& file, bool keepHeaderDataFile) {
    int line = 0;
    g_countFailure = QStringLiteral("the header-data names could not be written");
    try {
        line = 10;
        if (!core::FileExistsNonEmpty(file)) return 0;
        line = 20;
        const QStringList names = DescriptionHeaderNames(platform::ReadTextLines(file));
        line = 30;
        if (!keepHeaderDataFile)
            resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), names);
        line = 40;
        // Kept as a full path: the report design reads its header-data names from it later,
        // when the program may run in another working folder (a batch run named it relative
        // to its own).
        core::LastUsedConfig = rememberedPath(file);
        // Without a settings file the import's write-all stores it with the rest.
        StoreLastUsedConfig();
        line = 50;
        if (g_captionSetter) g_captionSetter(ReportCaption());
        return static_cast<qint16>(names.size());
    } catch (const std::exception& e) {
        // The names were written; the store refused to keep the file as the last used one.
        if (line == 40) {
            g_countFailure = QStringLiteral("the settings could not be stored");
            if (const auto* com = dynamic_cast<const platform::ComError*>(&e))
                g_countFailure +=
                    QStringLiteral(" (") + com->description() +
                    (com->source().isEmpty() || com->description().contains(com->source())
                         ? QString()
                         : QStringLiteral(": ") + com->source()) +
                    QLatin1Char(')');
        }
        core::ReportError(e, kModule, QStringLiteral("ZahlDerKopfZeilenErmitteln"), line,
                          core::ErrorBox::CriticalSystemModal);
        return 0;
    }
}

void StoreLastUsedConfig() {
    if (core::CurrentUser == 1 ||
        (core::CurrentUser == 0 && platform::FileExists(core::GetIniFileName())))
        core::SaveLastUsedConfig();
}

QString ReportCaption() {
    QString version;
    try {
        version = core::languageLine(core::LanguageStrings.frm_MainWindow, 2);
    } catch (const std::exception&) {
        // No language file yet: the caption goes without the word.
    }
    return core::AppTitle() + QStringLiteral("  ") + version + QLatin1Char(' ') +
           core::VersionText() + QStringLiteral("   ---   ") + core::LastUsedConfig;
}

void setMainCaption(const QString& caption) {
    if (g_captionSetter) g_captionSetter(caption);
}

void setMainCaptionSetter(std::function<void(const QString&)> setter) {
    g_captionSetter = std::move(setter);
}

}  // namespace excelreport
