#include "acquisition/FitTolerance.h"

#include "acquisition/ReaderSupport.h"
#include "platform/ComError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace acquisition {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kMicrometresPerMillimetre = 1000.0;

[[noreturn]] void raise(long number, const char* description) {
    throw platform::ComError(number, QString::fromLatin1(description));
}

// A cell is read as the host's number texts are ("." decimal point, blanks around): "inf"
// and "nan" are no numbers, and a cell beyond the range of a double raises 6 instead of
// counting as a cell without a number (0).
bool readsAsNumber(const QString& cell, double& value) {
    if (!HostTextIsNumber(cell)) return false;
    value = HostTextValue(cell);
    return true;
}

// A deviation cell in micrometres; a cell that does not hold a number counts as 0.
double deviationCell(const QStringList& columns, qsizetype index) {
    if (index >= columns.size()) raise(9, "Subscript out of range");
    double value = 0.0;
    return readsAsNumber(columns[index], value) ? value : 0.0;
}

bool isTableName(const QString& letters) {
    if (letters.isEmpty()) return false;
    for (const QChar c : letters) {
        // Only plain letters may name a table: the designation comes from the part
        // program and must not lead the lookup to a path outside the table folder.
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
    }
    return true;
}

QString tableFolder(const QString& programFolder) {
    const QDir program(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                               : programFolder);
    const QString tolerances = program.filePath(QStringLiteral("Tolerances"));
    return QFileInfo(tolerances).isDir() ? tolerances : program.path();
}

// Grades up to which ISO 286 corrects the mirrored hole deviation by the step
// delta = IT(n) - IT(n-1); 0 where the hole is the plain mirror of the shaft.
int deltaGradeLimit(const QString& position) {
    static const QStringList kmn{"k", "m", "n"};
    static const QStringList pToZc{"p", "r", "s", "t", "u", "v", "x", "y", "z", "za", "zb", "zc"};
    if (kmn.contains(position)) return 8;
    if (pToZc.contains(position)) return 7;
    return 0;
}

struct Deviations {
    double upper;
    double lower;
};

// The nominal size in millimetres. An inch size holds the metric one to a quarter of a
// micrometre only (80 mm is 3.14961 in, which is 80.00009 mm), so it is taken to whole
// micrometres: a size on a range bound keeps that bound's row, as it does in millimetres.
double sizeInMillimetres(double nominal, LengthUnit unit) {
    if (unit != LengthUnit::Inch) return nominal;
    const double mm = nominal * kMillimetresPerInch;
    const double wholeMicrometres =
        std::round(mm * kMicrometresPerMillimetre) / kMicrometresPerMillimetre;
    // A size below half a micrometre stays above 0, in the first row.
    return wholeMicrometres != 0.0 ? wholeMicrometres : mm;
}

// Hole deviations in micrometres from the shaft row of the same position.
Deviations holeDeviations(const QString& position, int grade, const QStringList& row,
                          double sizeMm) {
    const double es = deviationCell(row, 2 * grade);
    const double ei = deviationCell(row, 2 * grade + 1);
    const double it = es - ei;
    // The standard gives the corrections only for sizes over 3 mm up to 500 mm.
    const bool correctedSizes = sizeMm > 3.0 && sizeMm <= 500.0;
    if (correctedSizes && grade >= 3 && grade <= deltaGradeLimit(position)) {
        const double itBelow =
            deviationCell(row, 2 * (grade - 1)) - deviationCell(row, 2 * (grade - 1) + 1);
        double shaftEi = ei;
        // K uses the k deviation of grades 4 to 7 for every grade up to 8.
        if (position == QLatin1String("k") && row.size() > 15) shaftEi = deviationCell(row, 15);
        double upper = -shaftEi + (it - itBelow);
        if (position == QLatin1String("m") && grade == 6 && sizeMm > 250.0 && sizeMm <= 315.0)
            upper = -9.0;  // the standard's special case for M6
        return {upper, upper - it};
    }
    if (correctedSizes && position == QLatin1String("n") && grade > 8) return {0.0, -it};
    return {-ei, -es};
}

// The lines of a table read whole; each without its line end (CR LF and a lone LF both end a
// line).
class Lines {
  public:
    explicit Lines(QByteArray content) : content_(std::move(content)) {}
    bool atEnd() const { return at_ >= content_.size(); }
    QLatin1StringView next() {
        qsizetype end = content_.indexOf('\n', at_);
        const qsizetype following = end < 0 ? content_.size() : end + 1;
        if (end < 0) end = content_.size();
        QByteArrayView line(content_.constData() + at_, end - at_);
        if (line.endsWith('\r')) line.chop(1);
        at_ = following;
        return QLatin1StringView(line);
    }

  private:
    QByteArray content_;
    qsizetype at_ = 0;
};

// The cell from `start` to the next tab (or the line's end).
QString cellOf(QLatin1StringView line, qsizetype start) {
    const qsizetype tab = line.indexOf(u'\t', start);
    return QString(line.sliced(start, (tab < 0 ? line.size() : tab) - start));
}

}  // namespace

FitTolerance ReadFitTolerance(const QString& written, double nominal, LengthUnit unit,
                              const QString& programFolder) {
    // Blanks typed around a designation are no part of it.
    const QString designation = written.trimmed();
    FitTolerance result;
    for (const QChar c : designation) {
        if (c < u'0' || c > u'9') result.Letters += c;
    }
    const QString gradeText = designation.right(designation.size() - result.Letters.size());
    if (gradeText.isEmpty()) raise(13, "Type mismatch");
    for (const QChar c : gradeText) {
        if (c < u'0' || c > u'9') raise(13, "Type mismatch");
    }
    bool ok = false;
    const int grade = gradeText.toInt(&ok);
    if (!ok || grade > 32767) raise(6, "Overflow");
    // "0" and "01" name IT0 and IT01, which have no columns; "01" must not read as IT1.
    const bool gradeInTable = grade >= 1 && gradeText != QLatin1String("01");
    result.Grade = gradeInTable ? static_cast<qint16>(grade) : 0;

    if (!isTableName(result.Letters)) return result;
    const QString position = result.Letters.toLower();
    const QDir folder(tableFolder(programFolder));
    const bool hole = result.Letters != position;
    // Where the standard gives a hole its own deviations (J6 to J8), they stand in a table of
    // their own beside the shaft's, "<position>_hole.tol", in the same layout.
    const QString holeTable = folder.filePath(position + "_hole.tol");
    const bool ownHoleTable = hole && QFileInfo(holeTable).isFile();
    const QString path = ownHoleTable ? holeTable : folder.filePath(position + ".tol");
    if (!QFileInfo(path).isFile()) return result;

    const double sizeMm = sizeInMillimetres(nominal, unit);

    QFile file(path);  // closed by its destructor on every way out, errors included
    if (!file.open(QIODevice::ReadOnly)) raise(75, "Path/File access error");
    Lines lines(file.readAll());
    for (int header = 0; header < 2; ++header) {
        if (lines.atEnd()) raise(62, "Input past end of file");
        lines.next();
    }
    while (!lines.atEnd()) {
        const QLatin1StringView line = lines.next();
        // The range first: most rows are not the nominal's, and only its row is split.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) raise(9, "Subscript out of range");
        double upperBound = 0.0;
        if (!readsAsNumber(cellOf(line, tab + 1), upperBound)) raise(13, "Type mismatch");
        double lowerBound = 0.0;  // a lower bound that is not a number: sizes above 0
        readsAsNumber(QString(line.first(tab)), lowerBound);
        if (!(lowerBound < sizeMm && sizeMm <= upperBound)) continue;
        const QStringList row = QString(line).split(u'\t');

        if (!gradeInTable) raise(9, "Subscript out of range");
        Deviations um{};
        if (!hole || ownHoleTable) {
            um = {deviationCell(row, 2 * grade), deviationCell(row, 2 * grade + 1)};
        } else {
            um = holeDeviations(position, grade, row, sizeMm);
        }
        const double perUnit = unit == LengthUnit::Inch
                                   ? kMicrometresPerMillimetre * kMillimetresPerInch
                                   : kMicrometresPerMillimetre;
        // Adding 0.0 turns a mirrored -0 into 0, so no caller ever shows "-0".
        result.UpperDeviation = um.upper / perUnit + 0.0;
        result.LowerDeviation = um.lower / perUnit + 0.0;
        return result;
    }
    return result;
}

}  // namespace acquisition
