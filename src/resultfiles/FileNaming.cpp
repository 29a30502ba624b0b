#include "resultfiles/FileNaming.h"

#include <QFile>
#include <algorithm>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/ErrorReportAccess.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace resultfiles {
namespace {

const QString kModule = QStringLiteral("mdl_Generate_File_Name");

std::function<QDateTime()> g_clock;

// TvxPartProgram members of the identity.
constexpr automation::DispId kProgramName = 1;
constexpr automation::DispId kRevision = 3;
constexpr automation::DispId kDrawingNumber = 4;

QString unknownPart(int part) { return QStringLiteral("UNKNOWN_FILE%1").arg(part); }

// A file system takes names of at most 255 bytes.
constexpr qsizetype kNameMax = 255;

// A part-program name, revision or drawing number longer than a file name holds (accented
// letters take two bytes each) left no file at all: the longest part gives up a character at
// a time until the name with its tail fits, so that the short ones (date, time) stay whole.
void fitNameParts(std::array<QString, 5>& parts, const QString& separator, const QString& tail) {
    // More characters than the limit has bytes never stay: cut them at once.
    for (QString& part : parts)
        while (part.size() > kNameMax) platform::ChopLastCharacter(part);
    const auto longer = [](const QString& a, const QString& b) { return a.size() < b.size(); };
    while (QFile::encodeName(JoinNameParts(QString(), parts, separator) + tail).size() > kNameMax) {
        QString& longest = *std::max_element(parts.begin(), parts.end(), longer);
        if (longest.isEmpty()) return;
        platform::ChopLastCharacter(longest);
    }
}

}  // namespace

void setClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

QDateTime currentDateTime() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

QString GetTimeString(const QDateTime& when) {
    return when.time().toString(QStringLiteral("HH-mm-ss"));
}

QString GetDateString(const QDateTime& when) {
    return when.date().toString(QStringLiteral("dd-MM-yyyy"));
}

QString SeparatorText(qint16 index) {
    switch (index) {
        case 1:
            return QStringLiteral("__");
        case 2:
            return QStringLiteral("_");
        case 3:
            return QStringLiteral("---");
        case 4:
            return QStringLiteral("--");
        case 5:
            return QStringLiteral("-");
        default:
            return QStringLiteral("___");
    }
}

QString NamePartText(int part, qint16 choice, const ProgramIdentity& identity, const QString& date,
                     const QString& time) {
    // Rows: choice 0 to 3; columns: parts 1 to 5. Any other choice gives the part's
    // UNKNOWN text.
    switch (part) {
        case 1:
            if (choice == 0) return identity.ProgName;
            if (choice == 1) return identity.ProgZgNr;
            break;
        case 2:
            if (choice == 0) return QString();
            if (choice == 1) return identity.ProgIndex;
            if (choice == 2) return identity.ProgName;
            if (choice == 3) return identity.ProgZgNr;
            break;
        case 3:
            if (choice == 0) return QString();
            if (choice == 1) return identity.ProgZgNr;
            if (choice == 2) return identity.ProgIndex;
            if (choice == 3) return date;
            break;
        case 4:
            if (choice == 0) return QString();
            if (choice == 1) return date;
            if (choice == 2) return time;
            break;
        case 5:
            if (choice == 0) return QString();
            if (choice == 1) return time;
            break;
        default:
            break;
    }
    return unknownPart(part);
}

QString SafeNamePart(const QString& part) {
    QString safe = part;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u == u':' || u < 0x20 || u == 0x7F ||
            (u >= 0x80 && u < 0xA0))
            c = QLatin1Char('_');
    }
    if (safe == QLatin1String(".") || safe == QLatin1String("..")) safe.fill(QLatin1Char('_'));
    return safe;
}

ProgramIdentity CurrentProgramIdentity() {
    if (acquisition::blnImportModus) {
        const auto& hook = outputHooks().importedProgramIdentity;
        return hook ? hook() : ProgramIdentity{};
    }
    const automation::Object& program = acquisition::TvxObjekte.TvxPartProg;
    if (program.isNothing()) return {};
    ProgramIdentity identity;
    identity.ProgName = program.get(kProgramName).toText();
    identity.ProgZgNr = program.get(kDrawingNumber).toText();
    identity.ProgIndex = program.get(kRevision).toText();
    return identity;
}

QString JoinNameParts(const QString& folder, const std::array<QString, 5>& parts,
                      const QString& separator) {
    int last = 0;  // index of the last non-empty part among 2 to 5 (0: none)
    for (int i = 4; i >= 1; --i) {
        if (!parts[static_cast<size_t>(i)].isEmpty()) {
            last = i;
            break;
        }
    }
    QString base = folder + parts[0];
    for (int i = 1; i <= last; ++i) base += separator + parts[static_cast<size_t>(i)];
    return base;
}

bool NamesANewFile(qint16 choice4, qint16 choice5, bool counter) {
    return counter || choice4 == 2 || choice5 == 1;
}

QString fctGenerateFileName(qint16 choice1, qint16 choice2, qint16 choice3, qint16 choice4,
                            qint16 choice5, qint16 separatorIndex, bool counter,
                            const QString& folder, const QString& extension) {
    int line = 10;
    try {
        const ProgramIdentity identity = CurrentProgramIdentity();

        line = 20;
        // One reading of the clock, so that the date and the time parts of a name agree.
        const QDateTime now = currentDateTime();
        const QString date = now.date().toString(QStringLiteral("dd-MM-yyyy"));
        const QString time = now.time().toString(QStringLiteral("HH-mm-ss"));
        const qint16 choices[5] = {choice1, choice2, choice3, choice4, choice5};
        std::array<QString, 5> parts;
        for (int i = 0; i < 5; ++i) {
            // Host and K-field texts must not lead out of the output folder, and the run file
            // must be able to name the file (its code page decides which characters stay).
            parts[static_cast<size_t>(i)] = SafeNamePart(platform::TextCodec::ansiHoldable(
                NamePartText(i + 1, choices[i], identity, date, time)));
        }
        const QString separator = SeparatorText(separatorIndex);
        // The time names the run's second only: a second run within it would replace the
        // first run's file, and both run-file blocks would name the one file left. A name
        // without the time is one file that every run replaces, as the user chose.
        const bool timed = NamesANewFile(choice4, choice5, false);
        // Room for the counter, or for the number of a further file of the same second.
        const QString room = counter ? separator + QStringLiteral("0000")
                             : timed ? QStringLiteral(" (999)")
                                     : QString();
        fitNameParts(parts, separator, room + QLatin1Char('.') + extension);

        line = 30;
        const QString base = JoinNameParts(folder, parts, separator);
        if (!counter) {
            const QString path = base + QLatin1Char('.') + extension;
            return timed ? platform::FirstFreeNumberedPath(path) : path;
        }

        line = 40;
        for (int n = 1; n <= MaxFileCounter; ++n) {
            const QString candidate = base + separator +
                                      QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) +
                                      QLatin1Char('.') + extension;
            if (!platform::EntryExists(candidate)) return candidate;
        }
        // Every number of this base name is taken: refuse rather than overwrite one.
        throw platform::runtimeError(platform::err::FileAlreadyExists);
    } catch (const platform::ComError& e) {  // host errors are ComErrors too
        core::reportError(e.number(), e.description(), kModule,
                          QStringLiteral("fctGenerateFileName"), line,
                          core::BoxStyle::CriticalSystemModal);
    } catch (const std::exception& e) {
        core::reportError(platform::err::InvalidCall, QString::fromUtf8(e.what()), kModule,
                          QStringLiteral("fctGenerateFileName"), line,
                          core::BoxStyle::CriticalSystemModal);
    }
    return QString();
}

}  // namespace resultfiles
