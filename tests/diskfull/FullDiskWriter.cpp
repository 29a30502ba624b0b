// Runs one writer of the program on a folder and prints how it ended: "ok", or
// "error <number><TAB><description>" (or that a replace was not flushed to the disk). Started by
// the full-disk test with the shim preloaded; "no-shim" when the shim is not in place.
//   full_disk_writer runfile <public documents folder>
//   full_disk_writer scraplimits <file>
//   full_disk_writer report <file>
//   full_disk_writer namedoutput <form>     (the form's working copy for a named output)
//   full_disk_writer settings <file>        (the settings file, all keys in one batch)
//   full_disk_writer registry <hive file>   (HKEY_CURRENT_USER.reg, all values in one batch)
//   full_disk_writer batchfile <script>     (the start-option script for two reports)
//   full_disk_writer headerdata <file>      (HeaderData.cfg with 100 names)
//   full_disk_writer lock <folder>          (the single-instance lock; "failed<TAB><why>")

#include <dlfcn.h>
#include <signal.h>

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "core/Globals.h"
#include "core/Main.h"
#include "excelreport/BatchFile.h"
#include "excelreport/NamedOutput.h"
#include "mainwindow/RunFile.h"
#include "platform/ComError.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "resultfiles/HeaderDataFile.h"
#include "scraplimits/ScrapLimitList.h"
#include "spreadsheet/Spreadsheet.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The end signals as the program sees them when started where none of them is ignored
    // (a test runner in the background may ignore INT).
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
    core::keepWorkAtEndSignals();
    // With $FULLDISK_HELD_SIGNAL=<n>, that end signal came while work was held back and waits
    // for an event loop that does not come before the write.
    if (const int held = qEnvironmentVariableIntValue("FULLDISK_HELD_SIGNAL")) {
        core::holdEndSignals(true);
        ::raise(held);
    }
    if (argc != 3) return 2;
    if (!dlsym(RTLD_DEFAULT, "mensarix_full_disk_shim")) {
        std::printf("no-shim\n");
        return 0;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    try {
        if (mode == QLatin1String("runfile")) {
            core::PublicDocsFolder = target;
            mainwindow::WriteLastRunFile(QStringLiteral("Part program with a long name"), 1, 2, 3);
        } else if (mode == QLatin1String("scraplimits")) {
            QList<QStringList> records;
            for (int i = 0; i < 50; ++i)
                records << QStringList{QStringLiteral("D%1").arg(i), QStringLiteral("X"),
                                       QStringLiteral("10"),         QStringLiteral("0.1"),
                                       QStringLiteral("-0.1"),       QStringLiteral("10.05"),
                                       QStringLiteral("10.2"),       QStringLiteral("9.8")};
            scraplimits::writeScrapLimitFile(target, records);
        } else if (mode == QLatin1String("namedoutput")) {
            excelreport::PrepareNamedOutput(target, QStringLiteral(".xlsx"));
        } else if (mode == QLatin1String("settings")) {
            platform::IniEdit edit(target);
            for (int i = 0; i < 100; ++i)
                edit.write(QStringLiteral("ExcelReportSettings"),
                           QStringLiteral("Kopfdaten_%1").arg(i),
                           QStringLiteral("Header line %1").arg(i));
            edit.save();
        } else if (mode == QLatin1String("registry")) {
            platform::Registry registry(QFileInfo(target).absolutePath());
            platform::RegistryBatch batch;
            for (int i = 0; i < 100; ++i)
                registry.RegWrite(
                    QStringLiteral("HKEY_CURRENT_USER\\Software\\Test\\Kopfdaten_%1").arg(i),
                    QStringLiteral("Header line %1").arg(i));
            batch.commit();
        } else if (mode == QLatin1String("batchfile")) {
            const QString forms = QStringLiteral("/forms/") + QString(120, QLatin1Char('f'));
            const excelreport::BatchOptions options{
                excelreport::BatchMode::All,         forms + QStringLiteral("/Report.xlsx"),
                forms + QStringLiteral("/R.cfg"),    excelreport::BatchSelection::Both,
                forms + QStringLiteral("/OOT.xlsx"), excelreport::BatchFilter::Report};
            excelreport::WriteBatchFile(
                target, excelreport::BatchFileLines(options, QStringLiteral("/opt/m/mensarix")));
        } else if (mode == QLatin1String("headerdata")) {
            QStringList names;
            for (int i = 0; i < 100; ++i) names << QStringLiteral("Header name %1").arg(i);
            resultfiles::WriteHeaderDataNames(target, names);
        } else if (mode == QLatin1String("lock")) {
            platform::SingleInstance instance(QStringLiteral("mensarix"), target);
            if (instance.acquire() != platform::SingleInstance::Outcome::Acquired) {
                std::printf("failed\t%s\n", qPrintable(instance.errorText()));
                return 0;
            }
        } else if (mode == QLatin1String("report")) {
            spreadsheet::Application excel = spreadsheet::Application::create();
            spreadsheet::Workbook book = excel.Workbooks().Add();
            for (int row = 1; row <= 200; ++row)
                book.Worksheets().Item(1).Cells(row, 1).setValue(QStringLiteral("Row %1").arg(row));
            book.SaveAs(target);
            book.Close(false);
        } else {
            return 2;
        }
    } catch (const platform::ComError& e) {
        std::printf("error %ld\t%s\n", e.number(), qPrintable(e.description()));
        return 0;
    }
    // A replace that a power failure could still undo is not done.
    using Count = int (*)();
    const auto unsynced =
        reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "mensarix_full_disk_unsynced_renames"));
    if (unsynced && unsynced() > 0) {
        std::printf("ok, but the folder was not flushed after the rename\n");
        return 0;
    }
    std::printf("ok\n");
    return 0;
}
