#include "acquisition/CommandReader.h"

#include <exception>

#include "acquisition/DimensionRecords.h"
#include "acquisition/Evaluation.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/MainView.h"
#include "acquisition/ReaderHandOver.h"
#include "acquisition/ReaderSettings.h"
#include "acquisition/ReaderSupport.h"
#include "acquisition/TypeNames.h"
#include "automation/Object.h"
#include "core/AdvFunctions.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

using namespace host;

using automation::Object;

const QString kModule = QStringLiteral("mdl_MERKMALE_LESEN");
const QString kCrLf = QStringLiteral("\r\n");

// The current command fills the header cache: when it fails, undoing it leaves the cache of
// the header before it, which its lines must not take.
bool headerCommand = false;

void readHeader(qint32 type) {
    headerCommand = true;
    ReadHeaderCache(type);
}

bool isOneOf(qint32 code, std::initializer_list<qint32> codes) {
    for (qint32 c : codes)
        if (c == code) return true;
    return false;
}

// A status text that a missing language line must not turn into a failed read.
QString statusLine(int line) {
    try {
        return texts::statusBar(line);
    } catch (const std::exception&) {
        return QString();
    }
}

void readOperatorComment(const Object& comment) {
    Kommentar& block = Kommentare.append();
    const QString text = comment.get(comment::Text).toText();
    const int lines = text.isEmpty() ? 0 : static_cast<int>(text.split(kCrLf).size());
    for (int i = 0; i < lines; ++i) {
        ++Zustand.KommentarZeileAktuell;
        Zustand.KommentarText =
            comment.get(comment::Line, {qint32(Zustand.KommentarZeileAktuell)}).toText();
        if (Zustand.KommentarText.isEmpty()) Zustand.KommentarText = QStringLiteral(" ");
        QString cleaned = Zustand.KommentarText;
        block.Zeilen.append(CleanCommentLine(cleaned));
    }
    Zustand.KommentarZeileAktuell = 0;
    Zustand.blnKommentarDavor = true;
}

void readKeywordComment(const Object& comment) {
    const QString text = comment.get(comment::Text).toText();
    if (blnEventModus) {
        if (text.toUpper() == QzvKeyword) mainView().startQzvTimer();
        return;
    }
    const QStringList lines = text.split(kCrLf);
    if (lines.size() < 2 || lines.at(0).toUpper() != ResultsFileKeyword) return;
    ResultsFile.blnAktiv = true;
    ResultsFile.SheetNamePattern = lines.at(1);
    if (lines.size() >= 3) ResultsFile.FileNamePattern = lines.at(2);
    ResultsFile.PartProgram = PartProgPath;
}

// Lower case letter for letter: a capital dotted I becomes "i", one letter, where a full
// lower-casing gives an i with a combining dot that no name written in small letters holds.
QString lowerLetters(const QString& text) {
    QList<uint> codes = text.toUcs4();
    for (uint& code : codes)
        code = code == 0x130 ? u'i' : QChar::toLower(static_cast<char32_t>(code));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

// An assigned number is header text as the user's locale writes numbers, like every other
// number of the result documents: a C-form "12.5" stood in a German result file beside data
// written "12,5", where a spreadsheet reads it as a date or a text.
QString assignmentValueText(const automation::Variant& value) {
    if (value.kind() == automation::VariantKind::Double)
        return platform::numberToText(value.toDouble());
    return value.toText();
}

void copyAssignmentIntoHeaderData(const Object& cmd) {
    TvxObjekte.TvxAssignment = cmd.getObject(command::Assignment);
    Zustand.ZuweisungName = TvxObjekte.TvxAssignment.get(assignment::Name).toText();
    Zustand.ZuweisungWert = assignmentValueText(TvxObjekte.TvxAssignment.get(assignment::Value));
    MainView& view = mainView();
    const QString wanted = lowerLetters(Zustand.ZuweisungName);
    const int rows = view.headerGridRowCount();
    for (int row = 1; row <= rows; ++row) {
        if (lowerLetters(view.headerGridName(row).trimmed()) == wanted) {
            view.setHeaderGridValue(row, Zustand.ZuweisungWert.trimmed());
            return;
        }
    }
}

void readSizeCommand(const Object& cmd, qint32 type) {
    if (type == 1320) {
        const qint32 kind = cmd.call(command::FieldInteger, {field::SizeType, qint32(0)}).toInt32();
        if (kind == 1 || kind == 2) {
            GetDataFrom_ISO_SIZE_COMMAND(cmd, 1049, -1);
            GetDataFrom_ISO_SIZE_COMMAND(cmd, 1050, -1);
        } else if (kind == 3) {
            GetDataFrom_ISO_SIZE_COMMAND(cmd, 340, -1);
        }
    } else {
        GetDataFrom_ASME_SIZE_COMMAND(cmd, 1049, -1);
        GetDataFrom_ASME_SIZE_COMMAND(cmd, 1050, -1);
    }
    Zustand.blnKommentarDavor = false;
    Zustand.MerkmalNrImBefehl = 0;
}

// Step 7: a dimension outside a thickness-gage block.
void readDimension(const Object& cmd, qint32 type) {
    TvxObjekte.TvxDimension = cmd.getObject(command::Dimension);
    if (type == 1320 || type == 1321) {
        readSizeCommand(cmd, type);
        return;
    }
    if (isOneOf(type, {1200, 1113, 1000, 404})) {
        Zustand.MerkmalNrImBefehl = 0;
        readHeader(type);
    }
    if (type >= 405 && type <= 408) AppendTemperatureRecord(type);
    const Object& dim = TvxObjekte.TvxDimension;
    const bool headerLine = dim.get(dimension::HeaderLine).toBool();
    const bool axisLine = dim.get(dimension::AxisLine).toBool();
    if (headerLine) AppendAxisLineRecord(type);
    if (axisLine) {
        const qint16 useNeue = settings::intUseNeueEinstellung();
        const QString axis = useNeue == 1 ? dim.get(dimension::Axis).toText() : QString();
        const int runs =
            AxisReaderRuns(settings::MerrinRegel(), type, useNeue, axis,
                           settings::blnAusgabeOhneAchsen(), settings::blnAusgabeMitAchsen());
        if (runs > 0) RequireHeaderCache();
        for (int i = 0; i < runs; ++i) AchsenLesen();
    }
    if (!isOneOf(type, {404, 405, 406, 407, 408, 1000, 1001, 1200, 1201}) && !headerLine &&
        !axisLine)
        AppendPlainDimensionRecord(type);
}

void readCommand(int& line) {
    const Object& cmd = TvxObjekte.TvxCmd;
    line = 10;
    const qint32 type = cmd.get(command::Type).toInt32();
    const bool isComment = cmd.get(command::IsComment).toBool();
    const bool isDimension = cmd.get(command::IsDimension).toBool();

    // 1. Comments: operator blocks, and the keyword comments.
    if (isComment) {
        TvxObjekte.TvxComment = cmd.getObject(command::Comment);
        const qint32 kind = TvxObjekte.TvxComment.get(comment::Kind).toInt32();
        if (kind == 1)
            readOperatorComment(TvxObjekte.TvxComment);
        else if (kind == 3)
            readKeywordComment(TvxObjekte.TvxComment);
    }
    // 2. Assignments into the header data.
    line = 20;
    if (Zustand.HEADERLauf == QLatin1String("1") && type == 191) copyAssignmentIntoHeaderData(cmd);
    // 3. End commands.
    line = 30;
    if (isOneOf(type, {1001, 1201, 213, 409})) {
        if (!Zustand.blnThicknessGageBlock) Zustand.MerkmalNrImBefehl = 0;
        Zustand.blnKommentarDavor = false;
    }
    // 4. Gage.
    line = 40;
    if ((type == 2117 || type == 2121) && cmd.get(command::GageReadable).toBool())
        AppendGageRecord();
    // 5. Thickness-gage block markers.
    line = 50;
    if (type == 213) {
        Zustand.blnThicknessGageBlock = false;
        Zustand.MerkmalNrImBefehl = 0;
    } else if (type == 2119) {
        Zustand.blnThicknessGageBlock = true;
        Zustand.MerkmalNrImBefehl = 0;
    }
    // 6. Inside a thickness-gage block.
    line = 60;
    if (Zustand.blnThicknessGageBlock && isDimension) {
        TvxObjekte.TvxDimension = cmd.getObject(command::Dimension);
        Zustand.blnKommentarDavor = true;
        if (type == 1000)
            readHeader(type);
        else if (isOneOf(type, {1002, 1003, 1004, 1106}))
            AppendBlockRecord(type);
    }
    // 7. Dimensions outside a block.
    line = 70;
    if (!isOneOf(type, {1302, 1303, 1299}) && isDimension && !Zustand.blnThicknessGageBlock)
        readDimension(cmd, type);
    // 8. Feature control frame.
    line = 80;
    if (type == 184) {
        FCFParameterAktuell = FCFParameterLesen();
        FCFReadFeauther();
        Zustand.MerkmalNrImBefehl = 0;
        Zustand.blnKommentarDavor = false;
    }
    // 9. Geometric tolerance.
    line = 90;
    if (type == 1302 || type == 1303) ReadGeoTol();
    // 10. Any other command ends the comment linking.
    line = 100;
    if (type != 184 && !isComment && !isDimension) Zustand.blnKommentarDavor = false;
}

void logFailedCommand(const std::exception& error, int line) {
    long number = platform::err::InvalidCall;
    QString description = QString::fromLocal8Bit(error.what());
    if (const auto* com = dynamic_cast<const platform::ComError*>(&error)) {
        number = com->number();
        description = com->description();
    } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
        number = platform::err::OutOfMemory;
        description = platform::errorDescription(number);
    }
    core::writeDebugFile(QStringLiteral("%1 (%2), command ID %3")
                             .arg(number)
                             .arg(description, UnreadCommandId(TvxObjekte.TvxCmd, error)),
                         kModule, QStringLiteral("ReadDimensions"), line);
}

}  // namespace

CommandCheckpoint::CommandCheckpoint()
    : records_(AnzahlDerMerkmale()), comments_(AnzahlDerKommentare()), state_(Zustand) {}

void CommandCheckpoint::rollBack() const {
    Merkmale.truncate(records_);
    Kommentare.truncate(comments_);
    const int total = Zustand.AnzahlBefehle;
    const int done = Zustand.BefehleGelesen;
    Zustand = state_;
    Zustand.AnzahlBefehle = total;
    Zustand.BefehleGelesen = done;
}

int AxisReaderRuns(bool merrinRegel, qint32 typeCode, qint16 useNeueEinstellung,
                   const QString& axisText, bool ausgabeOhneAchsen, bool ausgabeMitAchsen) {
    if (merrinRegel && typeCode != 1209) return 0;
    if (useNeueEinstellung == 0) return 1;
    if (useNeueEinstellung != 1) return 0;
    return (axisText == QLatin1String("TP") && ausgabeOhneAchsen) || ausgabeMitAchsen ? 1 : 0;
}

void ReadDimensions() {
    const CommandCheckpoint checkpoint;
    int line = 0;
    headerCommand = false;
    try {
        readCommand(line);
    } catch (const std::exception& e) {
        checkpoint.rollBack();
        // The lines after a header that could not be read are not read either (see
        // RequireHeaderCache); a header that is read again makes them readable.
        if (headerCommand) Zustand.blnKopfUngelesen = true;
        logFailedCommand(e, line);
        NoteUnreadCommand(TvxObjekte.TvxCmd, e);
    }
}

void ReadAllDimensions() {
    blnImportModus = false;
    ResetDimensionData();
    MainView& view = mainView();
    Zustand.AnzahlBefehle = TvxObjekte.TvxCommands.get(commandList::Count).toInt32();
    view.showProgress(Zustand.AnzahlBefehle);
    view.setStatusText(statusLine(4));
    ClearResultDisplay();

    const Object app = TvxObjekte.TvxApp;
    const automation::Variant property8 = app.get(app::Property8);
    try {
        if (property8.toBool()) app.put(app::Property8, false);
        automation::Enumerator commands = TvxObjekte.TvxCommands.enumerate();
        for (Object cmd; commands.next(&cmd);) {
            TvxObjekte.TvxCmd = cmd;
            ++Zustand.BefehleGelesen;
            view.setProgressValue(Zustand.BefehleGelesen);
            ReadDimensions();
        }
        TvxObjekte.TvxCmd = Object();
        app.put(app::Property8, property8);
    } catch (const std::exception&) {
        // Leave the host and the window as they were before the walk.
        try {
            app.put(app::Property8, property8);
        } catch (const std::exception&) {
        }
        view.hideProgress();
        view.setStatusText(QString());
        throw;
    }
    view.hideProgress();
    view.setStatusText(QString());
    app.put(app::Property8, true);
    fctEndProgram();
}

}  // namespace acquisition
