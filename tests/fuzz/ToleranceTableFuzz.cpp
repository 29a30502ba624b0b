// The ISO fit tables (.tol). The input's first line is the designation and the nominal size
// (separated by a tab); the rest is the table the designation's letters name.

#include <QDir>
#include <cmath>

#include "FuzzSupport.h"
#include "acquisition/FitTolerance.h"
#include "platform/ComError.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype end = bytes.indexOf('\n');
    const QString head = QString::fromLatin1(end < 0 ? bytes : bytes.left(end)).trimmed();
    const QByteArray table = end < 0 ? QByteArray() : bytes.mid(end + 1);
    const QString designation = head.section(QLatin1Char('\t'), 0, 0);
    const double nominal = head.section(QLatin1Char('\t'), 1, 1).toDouble();
    QString letters;
    for (QChar c : designation)
        if (c.isLetter() && c.unicode() < 0x80) letters += c.toLower();
    const QString folder = fuzzsupport::scratchFolder() + QStringLiteral("/program");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Tolerances"));
    if (!letters.isEmpty() && letters.size() <= 4)
        fuzzsupport::writeScratch(
            QStringLiteral("program/Tolerances/") + letters + QStringLiteral(".tol"), table);
    for (auto unit : {acquisition::LengthUnit::Millimetre, acquisition::LengthUnit::Inch}) {
        try {
            acquisition::ReadFitTolerance(designation, std::isfinite(nominal) ? nominal : 0.0, unit,
                                          folder);
        } catch (const platform::ComError&) {
        }
    }
    fuzzsupport::afterInput();
    return 0;
}
