#include "core/SettingsCatalogue.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/ReportLayoutReader.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/RuntimeErrors.h"

namespace core {
namespace {

const QString kModule = QStringLiteral("mdl_Registrierung");
const QString kSettings = QStringLiteral("Settings");
const QString kFile = QStringLiteral("FileSettings");
const QString kProg = QStringLiteral("ProgSettings");
const QString kAscii = QStringLiteral("ASCIISettings");
const QString kReport = QStringLiteral("ExcelReportSettings");
const QString kRoot;  // the base key itself
const QString kHeaderKeyPrefix = QStringLiteral("Kopfdaten_");

const char* const kAsciiSwitchKeys[kAsciiColumnCount] = {
    "ID",   "SOLL", "OTOL",    "UTOL",    "BONUS", "IST",       "ABW",       "ATOL",
    "MIN",  "MAX",  "EINHEIT", "AUSGABE", "MARK",  "ELE1",      "ELE2",      "ELE3",
    "BEZ1", "BEZ2", "BEZ3",    "LAENGE",  "TYPE",  "Kommentar", "Bonus type"};

SettingDefault none() { return {}; }
SettingDefault text(const QString& value) { return {SettingDefault::Kind::Text, value}; }
SettingDefault programFolderDefault() { return {SettingDefault::Kind::ProgramFolder, {}}; }
SettingDefault programDriveDefault() { return {SettingDefault::Kind::ProgramDrive, {}}; }

QString switchName(int i) { return QStringLiteral("ASCIISpalten(%1)").arg(i); }
QString positionName(int i) { return QStringLiteral("ASCIIPositionen(%1)").arg(i); }
QString headerKey(int i, int j) { return kHeaderKeyPrefix + QStringLiteral("%1_%2").arg(i).arg(j); }

// The report-layout keys in the order in which the read-all takes them.
const char* const kLayoutKeys[] = {"FormStartRow",
                                   "FormEndRow",
                                   "FormMeasColums",
                                   "FormIDColum",
                                   "FormNominalColum",
                                   "FormUTolColum",
                                   "FormOTolColum",
                                   "FormDevColum",
                                   "FormATolColum",
                                   "FormSymbolColum",
                                   "FormCommentColum",
                                   "CommentLength",
                                   "FormDateRow",
                                   "FormTimeRow",
                                   "Element1Colum",
                                   "Element2Colum",
                                   "Element3Colum",
                                   "Bezug1Colum",
                                   "Bezug2Colum",
                                   "Bezug3Colum",
                                   "EinheitColum",
                                   "ZeileProgrammName",
                                   "SpalteProgrammName",
                                   "ZeileZeichnungsnummer",
                                   "SpalteZeichnungsnummer",
                                   "ZeileAenderungsstand",
                                   "SpalteAenderungsstand",
                                   "SeitennummerSpalte",
                                   "SeitennummerZeile",
                                   "strSeitenAnzahlSpalte",
                                   "SeitenAnzahlZeile",
                                   "LfdNr"};

class CatalogueBuilder {
  public:
    template <typename T>
    void add(const QString& name, const QString& key, const QString& iniSection,
             const QString& regSection, T* global, SettingDefault ini, SettingDefault reg,
             SettingDefault migration) {
        SettingEntry e;
        e.name = name;
        e.key = key;
        e.iniSection = iniSection;
        e.regSection = regSection;
        e.global = global;
        if constexpr (std::is_same_v<T, bool>)
            e.type = SettingType::Boolean;
        else if constexpr (std::is_same_v<T, qint16>)
            e.type = SettingType::Int16;
        else
            e.type = SettingType::Text;
        e.iniDefault = std::move(ini);
        e.registryDefault = std::move(reg);
        e.migrationDefault = std::move(migration);
        entries.append(std::move(e));
    }
    // A key that lies in the same section of the INI file and the registry and is named
    // like its global.
    template <typename T>
    void add(const char* name, const QString& section, T* global, SettingDefault ini,
             SettingDefault reg, SettingDefault migration) {
        add(QString::fromLatin1(name), QString::fromLatin1(name), section, section, global,
            std::move(ini), std::move(reg), std::move(migration));
    }

    QList<SettingEntry> entries;
};

QList<SettingEntry> buildCatalogue() {
    CatalogueBuilder c;
    const SettingDefault n = none();
    // Root values: in the INI file in the section named here, in the registry directly
    // under the base key.
    c.add("KillEXCELProcesIfOpen", "KillEXCELProcesIfOpen", kSettings, kRoot,
          &KillEXCELProcesIfOpen, text("0"), text("0"), n);
    c.add("MerrinRegel", "MerrinRegel", kFile, kRoot, &MerrinRegel, text("0"), text("0"),
          text("0"));
    c.add("intUseNeueEinstellung", "intUseNeueEinstellung", kFile, kRoot, &intUseNeueEinstellung, n,
          text("0"), text("0"));
    c.add("SchrottgrenzenTest", "SchrottgrenzenTest", kFile, kRoot, &SchrottgrenzenTest, n,
          text("0"), text("0"));
    c.add("blnAusgabeMitAchsen", "blnAusgabeMitAchsen", kFile, kRoot, &blnAusgabeMitAchsen, n,
          text("1"), text("1"));
    c.add("blnAusgabeOhneAchsen", "blnAusgabeOhneAchsen", kFile, kRoot, &blnAusgabeOhneAchsen, n,
          text("0"), text("0"));
    c.add("ProgramChangedTesting", "ProgramChangedTesting", QString(), kRoot,
          &ProgramChangedTesting, n, text("0"), n);

    // FileSettings
    c.add("blnPartProgFolder", "PartProgFolder", kFile, kFile, &blnPartProgFolder, n, text("0"),
          text("0"));
    c.add("DRIVE", kFile, &DRIVE, programDriveDefault(), programDriveDefault(),
          programDriveDefault());
    c.add("DIR", kFile, &DIR, programFolderDefault(), programFolderDefault(),
          programFolderDefault());
    c.entries.back().keepsBlanks = true;  // a folder's name may end with a blank
    c.add("FileName1", kFile, &FileName1, n, text("0"), text("0"));
    c.add("FileName2", kFile, &FileName2, n, text("1"), text("1"));
    c.add("FileName3", kFile, &FileName3, n, text("1"), text("1"));
    c.add("FileName4", kFile, &FileName4, n, text("1"), text("1"));
    c.add("FileName5", kFile, &FileName5, n, text("1"), text("1"));
    c.add("SEPERATOR", kFile, &SEPERATOR, n, text("1"), text("1"));
    c.add("FileCounter", kFile, &FileCounter, n, text("0"), text("0"));
    c.add("SelectFolder", kFile, &SelectFolder, n, text("0"), text("0"));
    c.add("PartProgFolder", kFile, &PartProgFolder, n, text("0"), text("0"));
    c.add("DefaultFolder", kFile, &DefaultFolder, n, text("1"), text("1"));

    // ProgSettings
    c.add("HeaderBeimStart", "HEADER", kProg, kProg, &HeaderBeimStart, n, text("1"), text("1"));
    c.add("LastUsedFolder", kProg, &LastUsedFolder, n, programFolderDefault(),
          programFolderDefault());
    c.entries.back().keepsBlanks = true;
    c.add("HEADER", kProg, &HEADER, n, text("1"), text("1"));
    c.add("MultiLine", kProg, &MultiLine, n, text("1"), text("1"));
    c.add("TolProzent", kProg, &TolProzent, n, text("90"), text("90"));
    c.add("MINIMIZE", kProg, &MINIMIZE, n, text("0"), text("0"));
    c.add("useOutputFilter", kProg, &useOutputFilter, text("False"), text("False"), n);
    c.add("OutputOption", kProg, &OutputOption, text("2"), text("2"), n);

    // ASCIISettings: the column switches, then their positions (defaults by the
    // position rule: the column index plus 1).
    for (int i = 0; i < kAsciiColumnCount; ++i) {
        const bool bonusType = i == kAsciiColumnCount - 1;
        c.add(switchName(i), QString::fromLatin1(kAsciiSwitchKeys[i]), kAscii, kAscii,
              &ASCIISpalten[i], bonusType ? text("0") : n, text(bonusType ? "0" : "1"), text("1"));
    }
    for (int i = 0; i < kAsciiColumnCount; ++i) {
        const SettingDefault position = text(QString::number(i + 1));
        c.add(positionName(i), QStringLiteral("Label1_%1").arg(i), kAscii, kAscii,
              &ASCIIPositionen[i], position, position, position);
    }
    c.add("ASCIITrennzeichen", "ASCII", kAscii, kAscii, &ASCIITrennzeichen, n, text(","),
          text(","));
    c.entries.back().keepsBlanks = true;
    c.add("CSV", kAscii, &CSV, n, text("1"), text("1"));
    c.add("TXT", kAscii, &TXT, n, text("0"), text("0"));
    c.add("ASCII_FuerAusgabeFilterVerwenden", kAscii, &ASCII_FuerAusgabeFilterVerwenden,
          text("False"), text("False"), n);
    c.add("ASCII_AusgabeOption", kAscii, &ASCII_AusgabeOption, text("1"), text("1"), n);

    // ExcelReportSettings. The registry side of the layout keys is read by the report
    // layout reader, so they have no registry default here.
    c.add("LastUsedConfig", kReport, &LastUsedConfig, n, text(""), text(""));
    c.entries.back().keepsBlanks = true;
    c.add("AnzahlDerKopfdatenZeilen", kReport, &AnzahlDerKopfdatenZeilen, n, text("0"), text("0"));
    c.add("blnZeilen", "Zeile_Spalte", kReport, kReport, &blnZeilen, n, text("-1"), text("-1"));
    c.add("FormStartRow", kReport, &FormStartRow, n, n, n);
    c.add("FormEndRow", kReport, &FormEndRow, n, n, n);
    const std::pair<const char*, QString*> layoutTexts[] = {
        {"FormMeasColums", &FormMeasColums},
        {"FormIDColum", &FormIDColum},
        {"FormNominalColum", &FormNominalColum},
        {"FormUTolColum", &FormUTolColum},
        {"FormOTolColum", &FormOTolColum},
        {"FormDevColum", &FormDevColum},
        {"FormATolColum", &FormATolColum},
        {"FormSymbolColum", &FormSymbolColum},
        {"FormCommentColum", &FormCommentColum},
        {"CommentLength", &CommentLength},
        {"FormDateRow", &FormDateRow},
        {"FormTimeRow", &FormTimeRow},
        {"Element1Colum", &Element1Colum},
        {"Element2Colum", &Element2Colum},
        {"Element3Colum", &Element3Colum},
        {"Bezug1Colum", &Bezug1Colum},
        {"Bezug2Colum", &Bezug2Colum},
        {"Bezug3Colum", &Bezug3Colum},
        {"EinheitColum", &EinheitColum},
        {"ZeileProgrammName", &ZeileProgrammName},
        {"SpalteProgrammName", &SpalteProgrammName},
        {"ZeileZeichnungsnummer", &ZeileZeichnungsnummer},
        {"SpalteZeichnungsnummer", &SpalteZeichnungsnummer},
        {"ZeileAenderungsstand", &ZeileAenderungsstand},
        {"SpalteAenderungsstand", &SpalteAenderungsstand},
        {"SeitennummerSpalte", &SeitennummerSpalte},
        {"SeitennummerZeile", &SeitennummerZeile},
        {"SeitenAnzahlZeile", &SeitenAnzahlZeile},
    };
    for (const auto& [name, global] : layoutTexts) c.add(name, kReport, global, n, n, n);
    c.add("strSeitenAnzahlSpalte", "SeitenAnzahlSpalte", kReport, kReport, &strSeitenAnzahlSpalte,
          n, n, n);
    c.add("LfdNr", kReport, &LfdNr, n, text("6"), text("6"));
    c.add("EmptyCells", "EmptyCells", QString(), kReport, &EmptyCells, n, n, n);
    return c.entries;
}

const SettingEntry& entry(const QString& name) {
    const SettingEntry* e = findSetting(name);
    Q_ASSERT_X(e, "settings catalogue", qPrintable(name));
    return *e;
}

// One step of an operation's order list.
struct Step {
    enum class Kind {
        Key,                 // one entry of the table
        PositionsByRule,     // the 23 positions, each read by the position rule
        AllPositions,        // the 23 positions, each with the default index + 1
        ReportLayout,        // the report layout reader, with the empty name
        HeaderCells,         // the header-data cells Kopfdaten_<i>_<j>
        RemoveOldHeaderKeys  // header-data keys beyond the current count
    };
    Kind kind = Kind::Key;
    const SettingEntry* setting = nullptr;
    std::optional<QString> fixed;  // a read's default, or a written value, in place of the table's
    bool numericText = false;      // written as the text of its numeric value
};

class Order {
  public:
    Order& keys(std::initializer_list<const char*> names) {
        for (const char* name : names) key(name);
        return *this;
    }
    Order& key(const QString& name, std::optional<QString> fixed = std::nullopt,
               bool numericText = false) {
        steps.push_back({Step::Kind::Key, &entry(name), std::move(fixed), numericText});
        return *this;
    }
    Order& switches() {
        for (int i = 0; i < kAsciiColumnCount; ++i) key(switchName(i));
        return *this;
    }
    Order& positions() {
        for (int i = 0; i < kAsciiColumnCount; ++i) key(positionName(i));
        return *this;
    }
    Order& layoutKeys() {
        for (const char* name : kLayoutKeys) key(QString::fromLatin1(name));
        return *this;
    }
    // The result-file name parts, in the order every list keeps them.
    Order& fileNameKeys() {
        return keys({"FileName1", "FileName2", "FileName3", "FileName4", "FileName5", "SEPERATOR",
                     "FileCounter", "SelectFolder"});
    }
    Order& mark(Step::Kind kind) {
        steps.push_back({kind, nullptr, std::nullopt, false});
        return *this;
    }
    std::vector<Step> steps;
};

const std::vector<Step>& iniReadOrder() {
    static const std::vector<Step> order =
        Order()
            .keys({"KillEXCELProcesIfOpen", "blnPartProgFolder", "MerrinRegel",
                   "intUseNeueEinstellung", "SchrottgrenzenTest", "HeaderBeimStart",
                   "LastUsedFolder", "DRIVE", "DIR"})
            .fileNameKeys()
            .keys({"PartProgFolder", "DefaultFolder", "blnAusgabeMitAchsen", "blnAusgabeOhneAchsen",
                   "HEADER", "MultiLine", "TolProzent", "MINIMIZE", "useOutputFilter",
                   "OutputOption"})
            .switches()
            .mark(Step::Kind::PositionsByRule)
            .keys({"ASCIITrennzeichen", "CSV", "TXT", "ASCII_FuerAusgabeFilterVerwenden",
                   "ASCII_AusgabeOption", "LastUsedConfig", "AnzahlDerKopfdatenZeilen",
                   "blnZeilen"})
            .layoutKeys()
            .mark(Step::Kind::HeaderCells)
            .steps;
    return order;
}

const std::vector<Step>& registryReadOrder() {
    static const std::vector<Step> order =
        Order()
            .keys({"KillEXCELProcesIfOpen", "blnPartProgFolder", "MerrinRegel"})
            .key("intUseNeueEinstellung", QStringLiteral("0"))
            .keys({"SchrottgrenzenTest", "HeaderBeimStart", "LastUsedFolder", "DRIVE", "DIR"})
            .fileNameKeys()
            .keys(
                {"PartProgFolder", "DefaultFolder", "blnAusgabeMitAchsen", "blnAusgabeOhneAchsen"})
            // Read again with "1": it takes effect only when the first read could not
            // create the value.
            .key("intUseNeueEinstellung", QStringLiteral("1"))
            .keys({"HEADER", "MultiLine", "TolProzent", "MINIMIZE", "useOutputFilter",
                   "OutputOption"})
            .switches()
            .keys({"ASCIITrennzeichen", "CSV", "TXT", "ASCII_FuerAusgabeFilterVerwenden",
                   "ASCII_AusgabeOption"})
            .mark(Step::Kind::PositionsByRule)
            .keys({"blnZeilen", "LfdNr", "LastUsedConfig", "AnzahlDerKopfdatenZeilen"})
            .mark(Step::Kind::ReportLayout)
            .mark(Step::Kind::HeaderCells)
            .steps;
    return order;
}

const std::vector<Step>& migrationReadOrder() {
    static const std::vector<Step> order =
        Order()
            .keys({"blnPartProgFolder", "MerrinRegel"})
            .key("intUseNeueEinstellung", QStringLiteral("0"))
            .keys({"SchrottgrenzenTest", "HeaderBeimStart", "LastUsedFolder", "DRIVE", "DIR"})
            .fileNameKeys()
            .keys(
                {"PartProgFolder", "DefaultFolder", "blnAusgabeMitAchsen", "blnAusgabeOhneAchsen"})
            .key("intUseNeueEinstellung", QStringLiteral("1"))
            .keys({"HEADER", "MultiLine", "TolProzent", "MINIMIZE"})
            .switches()
            .keys({"ASCIITrennzeichen", "CSV", "TXT"})
            .mark(Step::Kind::AllPositions)
            .keys({"blnZeilen", "LfdNr", "LastUsedConfig", "AnzahlDerKopfdatenZeilen"})
            .mark(Step::Kind::ReportLayout)
            .mark(Step::Kind::HeaderCells)
            .steps;
    return order;
}

// The INI file's order; CreateIni leaves out what only the write-all writes.
std::vector<Step> iniWriteOrder(bool createIni) {
    Order o;
    if (!createIni) o.key("KillEXCELProcesIfOpen", std::nullopt, true);
    o.keys({"PartProgFolder", "MerrinRegel", "intUseNeueEinstellung", "SchrottgrenzenTest",
            "HEADER", "LastUsedFolder", "DRIVE", "DIR"})
        .fileNameKeys()
        .keys({"DefaultFolder", "blnAusgabeMitAchsen", "blnAusgabeOhneAchsen", "MultiLine",
               "TolProzent", "MINIMIZE", "useOutputFilter"});
    if (createIni)
        o.key("OutputOption", QStringLiteral("2"));
    else
        o.key("OutputOption");
    o.switches().keys({"ASCIITrennzeichen", "CSV", "TXT"});
    if (!createIni) o.keys({"ASCII_FuerAusgabeFilterVerwenden", "ASCII_AusgabeOption"});
    o.positions();
    if (!createIni) o.mark(Step::Kind::RemoveOldHeaderKeys);
    o.keys({"LastUsedConfig", "AnzahlDerKopfdatenZeilen", "blnZeilen"})
        .layoutKeys()
        .mark(Step::Kind::HeaderCells);
    return o.steps;
}

const std::vector<Step>& registryWriteOrder() {
    static const std::vector<Step> order =
        Order()
            .keys({"KillEXCELProcesIfOpen", "DRIVE", "DIR", "PartProgFolder"})
            .fileNameKeys()
            .keys({"DefaultFolder", "blnAusgabeMitAchsen", "blnAusgabeOhneAchsen",
                   "intUseNeueEinstellung", "MerrinRegel", "SchrottgrenzenTest", "HEADER",
                   "LastUsedFolder", "MultiLine", "TolProzent", "MINIMIZE", "useOutputFilter",
                   "OutputOption"})
            .switches()
            .keys({"ASCIITrennzeichen", "CSV", "TXT", "ASCII_FuerAusgabeFilterVerwenden",
                   "ASCII_AusgabeOption"})
            .positions()
            .keys({"LastUsedConfig", "blnZeilen"})
            .layoutKeys()
            .key("AnzahlDerKopfdatenZeilen")
            .mark(Step::Kind::HeaderCells)
            // Only after every new value is in place do the header-data values beyond the
            // count go; a write-all that fails halfway leaves the stored layout whole.
            .mark(Step::Kind::RemoveOldHeaderKeys)
            .steps;
    return order;
}

// ---------------------------------------------------------------------------------------
// Reading

enum class Source { Ini, Registry, Migration };

const SettingDefault& defaultFor(const SettingEntry& e, Source source) {
    switch (source) {
        case Source::Ini:
            return e.iniDefault;
        case Source::Registry:
            return e.registryDefault;
        case Source::Migration:
            break;
    }
    return e.migrationDefault;
}

// The default is worked out only when it is needed: some defaults look up the program's
// folder or its file system, which a key that is stored does not need.
void readEntry(const SettingEntry& e, Source source, const std::function<QString()>& defaultValue) {
    QString value;
    std::optional<QString> stored;
    if (source == Source::Ini) {
        stored = platform::IniFile(GetIniFileName()).value(e.iniSection, e.key);
        value = stored ? *stored : defaultValue();
    } else {
        value = RegReadDefault(e.regSection, e.key, defaultValue());
        stored = value;
    }
    try {
        e.setFromText(value);
    } catch (const platform::ComError& error) {
        // "Type mismatch" alone leaves a person to guess which of a hundred lines to mend.
        const QString where = source == Source::Ini
                                  ? QStringLiteral("%1 in section [%2] of %3")
                                        .arg(e.key, e.iniSection, GetIniFileName())
                                  : QStringLiteral("registry value %1").arg(RegistryPfad + e.key);
        const QString shown = value.size() > 60 ? value.left(60) + QStringLiteral("...") : value;
        throw platform::ComError(
            error.number(),
            stored ? QStringLiteral("%1: %2 holds \"%3\"").arg(error.description(), where, shown)
                   : QStringLiteral("%1: %2 is missing").arg(error.description(), where),
            error.source());
    }
}

void readEntry(const SettingEntry& e, Source source, const QString& defaultValue) {
    readEntry(e, source, [&defaultValue] { return defaultValue; });
}

// A registry file that cannot be read holds no value at all: read on, every setting would
// take its default (the output folder, the columns ...) and a run would go on with them. The
// read-all stops here instead, naming the file and its damaged line.
void requireReadableRegistry() {
    try {
        shell().keyExists(RegistryBasis);
    } catch (const platform::ComError& e) {
        if (e.number() == platform::err::PathFileAccessError) throw;
    }
}

// A settings file that is there but cannot be read (a copy that kept another user's owner
// and mode) reads as a file without keys: the read-all would stop at the first setting
// without a default and call it missing from a file that holds it, and the message after it
// asks to remove the file. The read-all stops here instead, naming the file and the cause.
void requireReadableIni() {
    const QString path = GetIniFileName();
    if (!platform::FileExists(path)) return;
    try {
        platform::ReadAllBytes(path);
    } catch (const platform::ComError& e) {
        if (e.description().contains(path)) throw;
        throw platform::ComError(
            e.number(),
            QStringLiteral("%1: the settings file %2 cannot be read").arg(e.description(), path),
            e.source());
    }
}

// The header-line count as the number of cells to size and the number of lines to read.
int headerCount32() { return platform::toInt32(AnzahlDerKopfdatenZeilen); }
int headerCount16() { return platform::toInt16(AnzahlDerKopfdatenZeilen); }

void readHeaderCells(Source source) {
    try {
        headerCount16();
        Kopfdaten.redim(headerCount32());
    } catch (const platform::ComError& error) {
        throw platform::ComError(
            error.number(),
            QStringLiteral("%1: the header-line count AnzahlDerKopfdatenZeilen "
                           "holds \"%2\"")
                .arg(error.description(), AnzahlDerKopfdatenZeilen.left(60)),
            error.source());
    }
    for (int i = 1; i <= 2; ++i) {
        const int count = headerCount16();
        for (int j = 1; j <= count; ++j) {
            QString value = source == Source::Ini ? ReadIni(kReport, headerKey(i, j))
                                                  : RegReadDefault(kReport, headerKey(i, j),
                                                                   QStringLiteral("NotUsed"));
            if (value.isEmpty()) value = QStringLiteral("NotUsed");
            Kopfdaten(i, j) = value;
        }
    }
}

void readStep(const Step& step, Source source) {
    switch (step.kind) {
        case Step::Kind::Key:
            readEntry(*step.setting, source, [&step, source]() -> QString {
                return step.fixed ? *step.fixed : defaultFor(*step.setting, source).resolve();
            });
            break;
        case Step::Kind::PositionsByRule:
            for (int i = 0; i < kAsciiColumnCount; ++i) {
                if (ASCIISpalten[i] == QLatin1String("1"))
                    readEntry(entry(positionName(i)), source, QString::number(i + 1));
                else if (ASCIISpalten[i] == QLatin1String("0"))
                    readEntry(entry(positionName(i)), source, QString());
                // Any other switch leaves the position as it is.
            }
            break;
        case Step::Kind::AllPositions:
            for (int i = 0; i < kAsciiColumnCount; ++i)
                readEntry(entry(positionName(i)), source, QString::number(i + 1));
            break;
        case Step::Kind::ReportLayout: {
            QString name;
            Formular_Einstellungen_aus_Registrierung_lesen(name);
            break;
        }
        case Step::Kind::HeaderCells:
            readHeaderCells(source);
            break;
        case Step::Kind::RemoveOldHeaderKeys:
            break;
    }
}

void runReadOrder(const std::vector<Step>& order, Source source, int& line) {
    for (std::size_t index = 0; index < order.size(); ++index) {
        line = static_cast<int>(index + 2) * 10;
        readStep(order[index], source);
    }
}

// ---------------------------------------------------------------------------------------
// Writing: every value is worked out first (conversions, the header-data cells), and only
// then does the store change, so a setting that cannot be converted leaves the store as
// it was.

enum class HeaderCellForm { Normalised, NotUsedForEmpty, Trimmed };

struct PlannedWrite {
    int line = 0;
    bool removeOldHeaderKeys = false;
    QString section;  // INI section, or registry subkey ("" = base key)
    QString key;
    QString value;
    platform::KeepBlanks keep = platform::KeepBlanks::No;
};

struct WritePlan {
    std::vector<PlannedWrite> writes;
    QSet<QString> headerKeys;  // lower-case names of the header-data keys being written
};

// Keeps its numeric meaning in mode 0: the number the text begins with, with "True" and
// "False" standing for 1 and 0 (a plain number conversion would turn "True" into "0").
QString numericText(const QString& value) {
    const QString t = value.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return QStringLiteral("1");
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return QStringLiteral("0");
    return platform::numberToText(platform::Val(value));
}

WritePlan planWrites(const std::vector<Step>& order, bool ini, HeaderCellForm form, int& line) {
    WritePlan plan;
    for (std::size_t index = 0; index < order.size(); ++index) {
        const Step& step = order[index];
        line = static_cast<int>(index + 3) * 10;
        switch (step.kind) {
            case Step::Kind::Key: {
                const SettingEntry& e = *step.setting;
                QString value = step.fixed ? *step.fixed : e.text();
                if (step.numericText) value = numericText(value);
                plan.writes.push_back(
                    {line, false, ini ? e.iniSection : e.regSection, e.key, value,
                     e.keepsBlanks ? platform::KeepBlanks::Yes : platform::KeepBlanks::No});
                break;
            }
            case Step::Kind::HeaderCells: {
                Kopfdaten.redimPreserve(headerCount32());
                const int count = headerCount16();
                for (int i = 1; i <= 2; ++i) {
                    for (int j = 1; j <= count; ++j) {
                        QString& cell = Kopfdaten(i, j);
                        QString value;
                        if (form == HeaderCellForm::Normalised) {
                            cell = NormKopfdatenCell(cell, static_cast<qint16>(i));
                            value = cell;
                        } else {
                            if (cell.isEmpty()) cell = QStringLiteral("NotUsed");
                            value = form == HeaderCellForm::Trimmed ? cell.trimmed() : cell;
                        }
                        plan.writes.push_back({line, false, kReport, headerKey(i, j), value});
                        plan.headerKeys.insert(headerKey(i, j).toLower());
                    }
                }
                break;
            }
            case Step::Kind::RemoveOldHeaderKeys:
                plan.writes.push_back({line, true, kReport, {}, {}});
                break;
            default:
                break;
        }
    }
    return plan;
}

// Header-data keys that are not among those being written: the first ten characters are
// compared exactly, the rest as the store compares names (without letter case).
bool isOldHeaderKey(const QString& name, const QSet<QString>& keep) {
    return name.startsWith(kHeaderKeyPrefix) && !keep.contains(name.toLower());
}

QStringList oldHeaderKeys(const QStringList& names, const QSet<QString>& keep) {
    QStringList old;
    for (const QString& name : names)
        if (isOldHeaderKey(name, keep)) old << name;
    return old;
}

void executeIniPlan(const WritePlan& plan, int& line) {
    const QString target = GetIniFileName();
    // Every write goes to the file's lines in memory, and the file is replaced once, when
    // all are done: an interrupted or failed write-all never leaves a half-written settings
    // file, and the whole write costs one durable replace instead of one per key.
    if (platform::FileExists(target) && !QFileInfo(target).isWritable())
        // A settings file the user may not write stays refused, as a direct write was.
        throw platform::runtimeError(platform::err::PermissionDenied);
    platform::IniEdit edit(target);
    for (const PlannedWrite& w : plan.writes) {
        line = w.line;
        if (w.removeOldHeaderKeys) {
            // Every key of the section is looked at: a listing cut at a buffer size would
            // leave old keys.
            edit.removeKeysIf(kReport, [&plan](const QString& name) {
                return isOldHeaderKey(name, plan.headerKeys);
            });
        } else {
            edit.write(w.section, w.key, w.value, w.keep);
        }
    }
    // A file that cannot be written fails at the first key, as a write per key did.
    if (!plan.writes.empty()) line = plan.writes.front().line;
    try {
        edit.save();
    } catch (const platform::ComError& e) {
        throw platform::ComError(platform::err::InvalidCall,
                                 platform::errorDescription(platform::err::InvalidCall),
                                 target + QStringLiteral(": ") + e.description());
    }
}

void executeRegistryPlan(const WritePlan& plan, int& line) {
    for (const PlannedWrite& w : plan.writes) {
        line = w.line;
        RegistryPfad =
            w.section.isEmpty() ? RegistryBasis : RegistryBasis + w.section + QLatin1Char('\\');
        if (w.removeOldHeaderKeys) {
            for (const QString& name :
                 oldHeaderKeys(shell().valueNames(RegistryPfad), plan.headerKeys))
                RegDelete(RegistryPfad + name);
        } else {
            shell().RegWrite(RegistryPfad + w.key, w.value);
        }
    }
}

// The stores whose last read-all stopped at a value, with why: a settings file named by its
// path, the registry by its folder and base key.
QHash<QString, QString>& failedReads() {
    static QHash<QString, QString> stores;
    return stores;
}

QString currentStore() {
    if (CurrentUser == 0) return QFileInfo(GetIniFileName()).absoluteFilePath();
    return platform::Registry::defaultFolder() + QLatin1Char('|') + RegistryBasis;
}

quint64 g_settingsWrites = 0;

}  // namespace

// After a failed read-all the settings from the failing one on hold what memory held before,
// not what is stored: a write-all would put them over the stored ones.
void requireReadStore() {
    const auto failed = failedReads().constFind(currentStore());
    if (failed == failedReads().constEnd()) return;
    throw platform::ComError(
        platform::err::PathFileAccessError,
        QStringLiteral("%1: the settings could not be read (%2), so they are not written, to "
                       "keep what is stored; correct the stored value and open the settings "
                       "again")
            .arg(platform::errorDescription(platform::err::PathFileAccessError), *failed));
}

QString SettingDefault::resolve() const {
    switch (kind) {
        case Kind::None:
            return QString();
        case Kind::Text:
            return text;
        case Kind::ProgramFolder:
            return programFolder();
        case Kind::ProgramDrive: {
            const QString root = platform::MountOf(programFolder()).mountPoint;
            return root.isEmpty() ? QStringLiteral("/") : root;
        }
    }
    return QString();
}

QString SettingEntry::text() const {
    if (auto* s = std::get_if<QString*>(&global)) return **s;
    if (auto* b = std::get_if<bool*>(&global)) return platform::boolToText(**b);
    return QString::number(*std::get<qint16*>(global));
}

void SettingEntry::setFromText(const QString& value) const {
    if (auto* s = std::get_if<QString*>(&global))
        **s = value;
    else if (auto* b = std::get_if<bool*>(&global))
        **b = platform::toBool(value);
    else
        *std::get<qint16*>(global) = platform::toInt16(value);
}

const QList<SettingEntry>& settingsCatalogue() {
    static const QList<SettingEntry> table = buildCatalogue();
    return table;
}

const SettingEntry* findSetting(const QString& name) {
    static const QHash<QString, const SettingEntry*> index = [] {
        QHash<QString, const SettingEntry*> h;
        for (const SettingEntry& e : settingsCatalogue()) h.insert(e.name, &e);
        return h;
    }();
    return index.value(name, nullptr);
}

void RegLesen() {
    int line = 10;
    // The values created with their defaults on the way are written once at the end, and
    // the settings file is read and parsed once, not once per key.
    platform::RegistryBatch batch;
    platform::IniReadCache iniCache;
    try {
        requireKnownStoreMode();
        if (CurrentUser == 0) {
            requireReadableIni();
            runReadOrder(iniReadOrder(), Source::Ini, line);
        } else {
            requireReadableRegistry();
            runReadOrder(registryReadOrder(), Source::Registry, line);
        }
        line += 10;
        // Kept in the registry in both modes.
        const SettingEntry& testing = entry(QStringLiteral("ProgramChangedTesting"));
        readEntry(testing, Source::Registry, testing.registryDefault.resolve());
        blnSettingsLoaded = true;
        failedReads().remove(currentStore());
    } catch (const platform::ComError& e) {
        blnSettingsLoaded = false;
        if (CurrentUser == 0 || CurrentUser == 1)
            failedReads().insert(currentStore(), QStringLiteral("error %1 (%2), line %3")
                                                     .arg(e.number())
                                                     .arg(e.description())
                                                     .arg(line));
        reportError(e.number(), e.description(), kModule, QStringLiteral("RegLesen"), line,
                    BoxStyle::NoIcon);
    }
}

quint64 SettingsWriteCount() { return g_settingsWrites; }

bool RegSchreiben(bool* stored) {
    int line = 10;
    if (stored) *stored = false;
    try {
        requireKnownStoreMode();
        requireReadStore();
        line = 20;
        requireWritableAppIni(appIniPath());
        // app.ini, which names the store, is written once the store holds the settings: a
        // store that cannot take them (a full disk, no rights) is then not the one the next
        // start reads, with its defaults in place of the settings.
        if (CurrentUser == 0) {
            const WritePlan plan =
                planWrites(iniWriteOrder(false), true, HeaderCellForm::Normalised, line);
            executeIniPlan(plan, line);
        } else {
            createShell();
            const WritePlan plan =
                planWrites(registryWriteOrder(), false, HeaderCellForm::Trimmed, line);
            // Every value in place first, then each hive replaced once.
            platform::RegistryBatch batch;
            executeRegistryPlan(plan, line);
            if (!plan.writes.empty()) line = plan.writes.front().line;
            batch.commit();
        }
        ++g_settingsWrites;
        if (stored) *stored = true;
        line = 20;
        WriteAppIni(appIniPath());
        return true;
    } catch (const platform::ComError& e) {
        reportError(e.number(), e.description(), kModule, QStringLiteral("RegSchreiben"), line,
                    BoxStyle::NoIcon);
        return false;
    }
}

void RegLesenRegistry() {
    requireKnownStoreMode();
    int line = 0;
    // The values created with their defaults on the way are written once at the end.
    platform::RegistryBatch batch;
    runReadOrder(migrationReadOrder(), Source::Migration, line);
}

void CreateIni() {
    int line = 10;
    try {
        const WritePlan plan =
            planWrites(iniWriteOrder(true), true, HeaderCellForm::NotUsedForEmpty, line);
        executeIniPlan(plan, line);
    } catch (const platform::ComError& e) {
        reportError(e.number(), e.description(), kModule, QStringLiteral("CreateIni"), line,
                    BoxStyle::Critical);
    }
}

}  // namespace core
