/*
 * Tests how the report batch feature writes its shell script and how its options window gathers
 * the paths, using a small shell script in place of the real program that records the arguments it
 * receives. The pure helpers turn BatchOptions into script lines (BatchFileLines, WriteBatchFile,
 * BatchProgramFile, ProposedBatchFileName, ProgramFileName). Each generated script is then run,
 * and the recorded arguments are passed through core::SplitStartOptions, so each check compares
 * the start options the program would really see. The window tests set its controls and feed
 * scripted answers to the file dialogs and message boxes. They check captions, refusals, the
 * window's language and when the window closes.
 */
#include <unistd.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include "CoreTestFixture.h"
#include "core/CommandLine.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "excelreport/BatchFile.h"
#include "excelreport/frm_BatchFile.h"
#include "platform/ComError.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"

namespace {

using excelreport::BatchFilter;
using excelreport::BatchMode;
using excelreport::BatchOptions;
using excelreport::BatchSelection;

// Each test begins with no dialog answers queued, the spreadsheet version at "16.0" (which selects
// the xlsx form filter) and the recording script installed in program_; TearDown undoes all of
// this.
class BatchFileTest : public coretest::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        platform::CommonDialog::reset();
        core::ExcelVersion = QStringLiteral("16.0");
        // writeScript names its program from core::programFolder(), and
        // ScriptCarriesTheStartOptionsInOrder expects that to be program_, so the scripts it
        // writes start this recording script.
        installFakeProgram(program_);
    }
    void TearDown() override {
        if (excelreport::frm_BatchFile::isLoaded()) excelreport::frm_BatchFile::instance()->close();
        // close() only schedules the window's deletion; flushing deferred deletes here destroys
        // it, so the next test's instance() builds a fresh window with default controls.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::CommonDialog::reset();
        core::ExcelVersion.clear();
        CoreFixture::TearDown();
    }

    // A stand-in for the program: writes the arguments it got, each ended by NUL, beside
    // itself.
    static void installFakeProgram(const QString& folder) {
        // mkpath also creates any missing parents, such as a folder name containing quotes and a
        // dollar sign.
        QDir().mkpath(folder);
        const QString path = folder + "/mensarix";
        // The script empties args.bin (": >") before appending each argument followed by a NUL, so
        // the file holds only the latest run and an argument may contain any byte except NUL.
        writeBytes(path,
                   "#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/args.bin\"\n"
                   ": > \"$out\"\n"
                   "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n");
        // Without the owner execute bit, the exec line of a generated script would fail to start
        // the program.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }

    // Runs the script as a program and returns the start options the program would take
    // from the arguments the shell handed over.
    static QStringList runScript(const QString& script, const QString& programFolder) {
        // Removing the old record first means a script that never reached the program yields an
        // empty list, not the arguments of a previous run.
        QFile::remove(programFolder + "/args.bin");
        QProcess p;
        p.start(script, {});
        // The 10-second wait keeps a hanging script from blocking the suite; a non-zero exit
        // prints the script's stderr.
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray raw = readBytes(programFolder + "/args.bin");
        QStringList args;
        // QFile::decodeName reverses the locale's file-name encoding, so umlauts and accents come
        // back as the QString that was written.
        for (const QByteArray& a : raw.split('\0')) args.append(QFile::decodeName(a));
        // Every argument ends with a NUL, so splitting leaves one empty piece at the end; e.g.
        // "a\0b\0" splits into "a","b","". For an empty file, split gives one empty piece and the
        // list ends up empty.
        if (!args.isEmpty()) args.removeLast();  // after the last NUL
        // The expected lists in these tests always have six entries, with trailing positions empty
        // when the script passed fewer arguments.
        return core::SplitStartOptions(args);
    }

    // Writes into the data folder. The program path comes from core::programFolder(), so a test
    // that calls setProgramFolder redirects it.
    QString writeScript(const BatchOptions& o, const QString& name = "R.bat") {
        const QString path = QDir(data_).filePath(name);
        excelreport::WriteBatchFile(
            path, excelreport::BatchFileLines(
                      o, excelreport::BatchProgramFile(core::programFolder(), "mensarix")));
        return path;
    }

    QStringList boxTexts() const {
        QStringList t;
        for (const auto& r : platform::MessageBoxes::records()) t.append(r.text);
        return t;
    }
};

// One expected script: lines lists only what follows the "#!/bin/sh" and exec lines; each argument
// sits in single quotes, and every line but the last ends in a backslash continuation.
struct ScriptCase {
    const char* name;
    BatchOptions options;
    QStringList lines;         // after the first two
    QStringList startOptions;  // as the program takes them
};

TEST_F(BatchFileTest, ScriptCarriesTheStartOptionsInOrder) {
    const QString f1 = "/forms/Report.xlsx", f2 = "/forms/Second.xlsm", cfg = "/forms/R.cfg";
    // Mode maps to m/a/o, selection to ALL/ALO/OOT, filter Both/Report/Statistics to 1/2/3 and
    // None to nothing. The second form is written only for the Both selection; otherwise the
    // filter moves up into the fifth position. For example, OOT with filter Statistics gives
    // "o",f1,cfg,"OOT","3","".
    const std::vector<ScriptCase> cases{
        {"marked, complete report, no filter",
         {BatchMode::Marked, f1, cfg, BatchSelection::All, QString(), BatchFilter::None},
         {" '/m' \\", " '/forms/Report.xlsx' \\", " '/forms/R.cfg' \\", " 'ALL'"},
         {"m", f1, cfg, "ALL", "", ""}},
        {"both reports with filter 2",
         {BatchMode::All, f1, cfg, BatchSelection::Both, f2, BatchFilter::Report},
         {" '/a' \\", " '/forms/Report.xlsx' \\", " '/forms/R.cfg' \\", " 'ALO' \\",
          " '/forms/Second.xlsm' \\", " '2'"},
         {"a", f1, cfg, "ALO", f2, "2"}},
        {"out-of-tolerance report leaves an earlier second form out",
         {BatchMode::Online, f1, cfg, BatchSelection::OutOfTolerance, f2, BatchFilter::Statistics},
         {" '/o' \\", " '/forms/Report.xlsx' \\", " '/forms/R.cfg' \\", " 'OOT' \\", " '3'"},
         {"o", f1, cfg, "OOT", "3", ""}},
        {"complete report with filter 1",
         {BatchMode::All, f1, cfg, BatchSelection::All, QString(), BatchFilter::Both},
         {" '/a' \\", " '/forms/Report.xlsx' \\", " '/forms/R.cfg' \\", " 'ALL' \\", " '1'"},
         {"a", f1, cfg, "ALL", "1", ""}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeScript(c.options);
        const QByteArray bytes = readBytes(path);
        // The script must use plain LF line ends; a carriage return would become part of the last
        // argument when the shell reads the line.
        EXPECT_FALSE(bytes.contains('\r'));
        EXPECT_TRUE(bytes.endsWith('\n'));
        QStringList lines = QString::fromUtf8(bytes).split('\n');
        // The text ends in a newline, so splitting leaves an empty last piece, which is dropped
        // before counting lines.
        lines.removeLast();
        ASSERT_EQ(lines.size(), c.lines.size() + 2);
        EXPECT_EQ(lines[0], "#!/bin/sh");
        // exec replaces the shell with the program, so the program's exit code becomes the
        // script's exit code, which runScript checks.
        EXPECT_EQ(lines[1], "exec '" + program_ + "/mensarix' \\");
        EXPECT_EQ(lines.mid(2), c.lines);
        EXPECT_EQ(runScript(path, program_), c.startOptions);
    }
}

TEST_F(BatchFileTest, BlanksAndShellCharactersReachTheProgramUnchanged) {
    const QString odd = QDir(data_).filePath("marker");
    // QFileInfo(data_).absolutePath() is the parent of data_, so the program folder sits beside
    // the data folder. Its name contains an apostrophe and "$HOME", which tests the quoting of the
    // exec line itself.
    const QString folder = QFileInfo(data_).absolutePath() + "/prog it's $HOME";
    installFakeProgram(folder);
    // Makes writeScript put this folder into the exec line, so the script starts the copy
    // installed just above.
    core::setProgramFolder(folder);
    const QStringList paths{
        "/forms/my forms/Report 1.xlsx",
        "/forms/it's \"quoted\" $HOME `id` ;&|<>*?[a] \\x.xlsx",
        "/forms/$(touch " + odd + ")/R.cfg",
        "/forms/Grüße ä/Zweite\tTab.xlsm",
    };
    const BatchOptions o{BatchMode::All,       paths[0], paths[2],
                         BatchSelection::Both, paths[1], BatchFilter::None};
    const QString script = writeScript(o, "odd.bat");
    EXPECT_EQ(runScript(script, folder),
              (QStringList{"a", paths[0], paths[2], "ALO", paths[1], ""}));
    EXPECT_FALSE(QFile::exists(odd)) << "a command substitution ran";

    // The Marked case with no second form and no filter shows that a tab and non-ASCII letters
    // survive, and that empty trailing positions come back as "".
    const BatchOptions umlaut{BatchMode::Marked,   paths[3], paths[0],
                              BatchSelection::All, {},       BatchFilter::None};
    EXPECT_EQ(runScript(writeScript(umlaut, "u.bat"), folder),
              (QStringList{"m", paths[3], paths[0], "ALL", "", ""}));

    // The command processor's own signs and names in the program's languages.
    const QString signs = QString::fromUtf8("/forms/100% %PATH% ^x^ & !a! Příliš Łódź/R.xlsx");
    // Percent signs, carets, exclamation marks and ampersands have no special meaning inside the
    // shell's single quotes, so both paths must arrive exactly as given.
    const QString names = QString::fromUtf8("/forms/Árvíztűrő È ñ ß/Ölçüm R.cfg");
    const BatchOptions languages{BatchMode::Online,   signs, names,
                                 BatchSelection::All, {},    BatchFilter::Statistics};
    EXPECT_EQ(runScript(writeScript(languages, "l.bat"), folder),
              (QStringList{"o", signs, names, "ALL", "3", ""}));
}

// A path chosen relative to the program's current folder (a scripted file dialog answers so)
// names a file there; the script runs from wherever it is started, so it carries the path
// from the root.
TEST_F(BatchFileTest, RelativePathsReachTheProgramAsTheFilesChosen) {
    // The destructor restores the original working folder even when an ASSERT ends the test early,
    // so later tests don't run from data_.
    struct BackToTheFolderBefore {
        QString folder = QDir::currentPath();
        ~BackToTheFolderBefore() { QDir::setCurrent(folder); }
    } before;
    ASSERT_TRUE(QDir::setCurrent(data_));
    const QString here = QDir::currentPath();
    const BatchOptions o{BatchMode::All,       "forms/R.xlsx", "R.cfg",
                         BatchSelection::Both, "./S.xlsx",     BatchFilter::Statistics};
    // The script is written while data_ is the current folder, so each relative path is resolved
    // against data_ at this point.
    const QString script = writeScript(o);
    // The proposed script lies beside the form too, not in the root folder.
    EXPECT_EQ(excelreport::ProposedBatchFileName("R.xlsx"), here + "/R.bat");
    EXPECT_EQ(excelreport::ProposedBatchFileName("forms/R.xlsx"), here + "/forms/R.bat");
    // Switching to another folder before running proves the script names each file by its full
    // path. "./S.xlsx" arrives as here + "/./S.xlsx", with the dot segment kept rather than
    // normalised.
    ASSERT_TRUE(QDir::setCurrent(program_));
    EXPECT_EQ(runScript(script, program_),
              (QStringList{"a", here + "/forms/R.xlsx", here + "/R.cfg", "ALO", here + "/./S.xlsx",
                           "3"}));
}

TEST_F(BatchFileTest, ProgramInTheRootFolderGetsNoDoubledSlash) {
    // Joining "/" with a name must yield "/mensarix", not "//mensarix"; any other folder gets a
    // single slash between folder and name.
    EXPECT_EQ(excelreport::BatchProgramFile("/", "mensarix"), "/mensarix");
    EXPECT_EQ(excelreport::BatchProgramFile("/opt/m", "mensarix"), "/opt/m/mensarix");
}

// The script runs the program file as it is named: a name with dots keeps all of them, and
// a program file that an update replaced while the program ran is the file now in its place.
TEST_F(BatchFileTest, ScriptStartsTheProgramFileAsItIsNamed) {
    // Beside data_, like the program folder in the quoting test. Only "kept (deleted)" is created,
    // so only that case has a real file behind the suffixed name.
    const QString folder = QFileInfo(data_).absolutePath() + "/prog";
    QDir().mkpath(folder);
    writeBytes(folder + "/kept (deleted)", "a program file of that very name");
    // Each pair is a program target and the file name expected. Dots in folder or file names stay.
    // A trailing " (deleted)" is dropped for targets that don't exist, but kept for the last
    // target, where a file by that full name exists.
    const std::vector<std::pair<QString, QString>> cases{
        {"/opt/m/mensarix", "mensarix"},
        {"/opt/m/mensarix-2.1", "mensarix-2.1"},
        {"/opt/m.2/mensarix.bin", "mensarix.bin"},
        {"/opt/m/mensarix (deleted)", "mensarix"},
        {"/opt/m/mensarix-2.1 (deleted)", "mensarix-2.1"},
        {folder + "/kept (deleted)", "kept (deleted)"},
    };
    for (const auto& [target, name] : cases)
        EXPECT_EQ(core::ProgramFileName(target), name) << qPrintable(target);
}

TEST_F(BatchFileTest, ProposedNameReplacesTheFormsExtension) {
    // The extension is replaced in upper or lower case and whatever its length, and dots in folder
    // names are left alone. For names with no usable extension the expectations show characters
    // being cut from the end: "abcdef" keeps "a", while "abcd" and "a.b" keep nothing. The result
    // never climbs into the parent folder.
    const std::vector<std::pair<QString, QString>> cases{
        {"/f/Report.xlsx", "/f/Report.bat"},
        {"/f/Report.XLS", "/f/Report.bat"},
        {"/f/Report.xlsm", "/f/Report.bat"},
        {"/f/a.b/Report.xls", "/f/a.b/Report.bat"},
        // A file name shorter than the piece removed loses only its own characters: the
        // proposal stays in the form's folder.
        {"/f/forms/a.b", "/f/forms/.bat"},
        {"/f/forms/abcd", "/f/forms/.bat"},
        {"/f/forms/abcdef", "/f/forms/a.bat"},
    };
    for (const auto& [form, proposal] : cases)
        EXPECT_EQ(excelreport::ProposedBatchFileName(form), proposal) << qPrintable(form);
    // Returns the part after the last slash, or the whole string when there is no slash.
    EXPECT_EQ(excelreport::GetFileNameFromPath("/f/g/R.bat"), "R.bat");
    EXPECT_EQ(excelreport::GetFileNameFromPath("R.bat"), "R.bat");
}

TEST_F(BatchFileTest, WrittenScriptIsExecutableAndReplacesAnOldOne) {
    const QString path = QDir(data_).filePath("R.bat");
    // The old, shorter content must be fully replaced; the new file starting with the shebang
    // shows nothing from the earlier file was kept.
    writeBytes(path, "old content\n");
    const BatchOptions o{BatchMode::All,      "/f/R.xlsx", "/f/R.cfg",
                         BatchSelection::All, {},          BatchFilter::None};
    writeScript(o);
    EXPECT_TRUE(readBytes(path).startsWith("#!/bin/sh\n"));
    // Without the owner execute bit, the script could not be started directly, as runScript does.
    EXPECT_TRUE(QFile::permissions(path) & QFile::ExeOwner);
}

TEST_F(BatchFileTest, MissingFolderRaises) {
    try {
        // The folder "missing" does not exist, so the write cannot create the file and must throw
        // instead of failing silently.
        excelreport::WriteBatchFile(QDir(data_).filePath("missing/R.bat"), {"x"});
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        // The error carries number 76; FailedWriteIsReportedAndTheWindowStaysOpen expects the same
        // number in the window's message.
        EXPECT_EQ(e.number(), 76);
    }
}

TEST_F(BatchFileTest, ReadOnlyFolderRaisesAndKeepsTheOldFile) {
    // Root ignores the folder's permission bits, so the write would succeed and the test would
    // prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    const QString folder = QDir(data_).filePath("ro");
    QDir().mkpath(folder);
    writeBytes(folder + "/R.bat", "old\n");
    // Read and execute without write: no file can be created, renamed or removed inside the
    // folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(excelreport::WriteBatchFile(folder + "/R.bat", {"new"}), platform::ComError);
    // Write permission is restored before the checks so the folder can be listed and cleaned up
    // afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readBytes(folder + "/R.bat"), "old\n");
    // Listing hidden files as well shows that the failed write left no temporary file behind, only
    // the untouched R.bat.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"R.bat"});
}

// The window.

TEST_F(BatchFileTest, NewWindowStartsWithEventModeCompleteReportAndNoFilter) {
    // instance() creates the window when none is loaded; the fixture's TearDown destroys it again.
    auto* w = excelreport::frm_BatchFile::instance();
    // Defaults: the third mode button, the first selection button (complete report), no filter,
    // and the hidden rbtBeide option checked.
    EXPECT_TRUE(w->Option1[2]->isChecked());
    EXPECT_TRUE(w->Option2[0]->isChecked());
    EXPECT_FALSE(w->chkUseFilter_Batch->isChecked());
    EXPECT_TRUE(w->rbtBeide->isChecked());
    EXPECT_TRUE(w->rbtBeide->isHidden());
    EXPECT_FALSE(w->cmdSelectTabelle2->isEnabled());
    EXPECT_FALSE(w->lblTabelle2->isEnabled());

    // Only the third selection uses a second form, so only it enables that picker.
    w->Option2[2]->setChecked(true);
    EXPECT_TRUE(w->cmdSelectTabelle2->isEnabled());
    w->lblTabelle2->setText("/f/second.xlsx");
    // Leaving that selection disables the picker but keeps the chosen path, so selecting it again
    // restores the earlier choice.
    w->Option2[1]->setChecked(true);
    EXPECT_FALSE(w->cmdSelectTabelle2->isEnabled());
    EXPECT_EQ(w->lblTabelle2->text(), "/f/second.xlsx");
    // The filter choices are shown only while the filter box is checked.
    w->chkUseFilter_Batch->setChecked(true);
    EXPECT_FALSE(w->rbtStatistik->isHidden());
    w->chkUseFilter_Batch->setChecked(false);
    EXPECT_TRUE(w->rbtStatistik->isHidden());
}

TEST_F(BatchFileTest, MissingPathsAreNamedWithTheCaptionsShown) {
    struct Case {
        const char* name;
        bool language;
        int selection;
        QString form1, form2, cfg;
        QString message;
    };
    // A description made only of blanks counts as missing. Captions appear in angle brackets. When
    // both forms are required and one is missing, the message names both, with a singular "is
    // needed".
    const std::vector<Case> cases{
        {"description of blanks", false, 0, "/f/R.xlsx", "", "   ",
         "<Konfigurationsdatei> is needed."},
        {"no first form", false, 1, "", "/f/S.xlsx", "/f/R.cfg", "<Excel Tabelle 1> is needed."},
        {"both reports, one form", false, 2, "/f/R.xlsx", "", "/f/R.cfg",
         "<Excel Tabelle 1> and <Excel Tabelle 2> is needed."},
        {"language loaded", true, 0, "", "", "/f/R.cfg", "<Excel report form 1> is needed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxes::reset();
        // Without a loaded language, the window falls back to its built-in captions (Excel Tabelle
        // 1, Konfigurationsdatei).
        core::blnLanguageLoaded = c.language;
        core::LanguageStrings.frm_BatchFileEditor.clear();
        // Entries 3 to 5 of the window's table hold the three captions. The table is padded to 24
        // entries so it is as long as a full language table.
        if (c.language) {
            QStringList lines{"",
                              "",
                              "Create batch file",
                              "Excel report form 1",
                              "Excel report form 2",
                              "Report description file"};
            while (lines.size() < 24) lines.append(QString("line %1").arg(lines.size()));
            core::LanguageStrings.frm_BatchFileEditor = lines;
        }
        auto* w = excelreport::frm_BatchFile::instance();
        w->Option2[c.selection]->setChecked(true);
        w->lblTabelle1->setText(c.form1);
        w->lblTabelle2->setText(c.form2);
        w->lblKonfig->setText(c.cfg);
        // A refusal returns false and shows one warning box before any file dialog opens, and the
        // window stays loaded.
        EXPECT_FALSE(w->cmdCreateBatchFile_Click());
        ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
        EXPECT_EQ(platform::MessageBoxes::records()[0].text, c.message);
        EXPECT_EQ(platform::MessageBoxes::records()[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(platform::CommonDialog::records().isEmpty());
        EXPECT_TRUE(excelreport::frm_BatchFile::isLoaded());
        // Closing and flushing deferred deletes gives each case a fresh window, so one case's
        // selection does not carry into the next.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program trims its start options, so a script naming a path that begins or ends with a
// blank, a tab or a line break would start it on another file (or none): such a path is
// refused by name before the save dialog, and the window stays open. Blanks inside a path,
// and a second form the selection does not use, pass.
TEST_F(BatchFileTest, PathsTheProgramWouldTrimAreRefusedByName) {
    struct Case {
        const char* name;
        int selection;
        QString form1, form2, cfg;
        QString refused;  // empty: the script is written
    };
    // Cases with an empty refused field expect the script to be written. A no-break space (U+00A0)
    // at the end counts as trimmable, like a blank, tab or line break.
    const std::vector<Case> cases{
        {"form ending in a blank", 0, "/f/R.xlsx ", "", "/f/R.cfg", "/f/R.xlsx "},
        {"description ending in a line break", 1, "/f/R.xlsx", "", "/f/R.cfg\n", "/f/R.cfg\n"},
        {"second form ending in a tab", 2, "/f/R.xlsx", "/f/S.xlsx\t", "/f/R.cfg", "/f/S.xlsx\t"},
        {"second form ending in a no-break space", 2, "/f/R.xlsx",
         "/f/S.xlsx" + QString(QChar(0xA0)), "/f/R.cfg", "/f/S.xlsx" + QString(QChar(0xA0))},
        {"blanks inside", 2, "/f/my form/R 1.xlsx", "/f/ S.xlsx", "/f/R .cfg", ""},
        {"unused second form", 0, "/f/R.xlsx", "/f/S.xlsx ", "/f/R.cfg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxes::reset();
        platform::CommonDialog::reset();
        // Removed first so that, in a refused case, the later check for its absence shows that
        // this attempt wrote nothing.
        const QString target = QDir(data_).filePath("T.bat");
        QFile::remove(target);
        // The save dialog's single answer is the target; a refused case must never open that
        // dialog.
        platform::CommonDialog::setScript({target});
        auto* w = excelreport::frm_BatchFile::instance();
        // The first mode button gives mode "a" in the expected start options.
        w->Option1[0]->setChecked(true);
        w->Option2[c.selection]->setChecked(true);
        w->lblTabelle1->setText(c.form1);
        w->lblTabelle2->setText(c.form2);
        w->lblKonfig->setText(c.cfg);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(w->cmdCreateBatchFile_Click());
            EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
            // Only selection 2 puts the second form and ALO into the script; with selection 0, the
            // second form's trailing blank is never written, so it is not refused.
            const QStringList expected = c.selection == 2
                                             ? QStringList{"a", c.form1, c.cfg, "ALO", c.form2, ""}
                                             : QStringList{"a", c.form1, c.cfg, "ALL", "", ""};
            EXPECT_EQ(runScript(target, program_), expected);
        } else {
            EXPECT_FALSE(w->cmdCreateBatchFile_Click());
            ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
            const auto box = platform::MessageBoxes::records()[0];
            EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
            // The refused path appears in double quotes, so a trailing blank or tab can be seen in
            // the message.
            EXPECT_TRUE(box.text.contains("\"" + c.refused + "\"")) << qPrintable(box.text);
            EXPECT_TRUE(platform::CommonDialog::records().isEmpty());
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(excelreport::frm_BatchFile::isLoaded());
            w->close();
        }
        // Runs for both branches: a successful click closes the window itself, and its deletion
        // must also finish before the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The refusal speaks the window's language, read from each shipped language file in its own
// code page (accents whole), with the refused path after it; without a loaded file it is
// the design's German. It said the same English words in every language.
TEST_F(BatchFileTest, RefusalOfAnUntrimmablePathIsInTheWindowsLanguage) {
    // An empty language name means no file is loaded and the German default text is expected; each
    // other name selects a file in the source tree's LanguageFiles folder.
    const struct {
        const char* language;  // "" : no language file loaded
        const char* begins;
    } cases[] = {
        {"", "Das Programm entfernt Leerzeichen, Tabulatoren und Zeilenumbrüche"},
        {"English", "The program drops blanks, tabs and line breaks"},
        {"German", "Das Programm entfernt Leerzeichen, Tabulatoren und Zeilenumbrüche"},
        {"French", "Le programme retire les espaces, tabulations et sauts de ligne au début"},
        {"Italian", "Il programma rimuove spazi, tabulazioni e a capo all'inizio"},
        {"Portuguese", "O programa remove espaços, tabulações e quebras de linha no início"},
        {"Spanish", "El programa quita los espacios, tabuladores y saltos de línea"},
        {"Hungary", "A program eltávolítja a szóközöket, tabulátorokat és sortöréseket"},
        {"Polish", "Program usuwa spacje, tabulatory i podziały wiersza z początku i końca"},
        {"Czech", "Program odstraňuje mezery, tabulátory a zalomení řádků na začátku"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromUtf8(c.language);
        // Resetting the tables and the loaded flag on every pass keeps strings from one language
        // out of the next case.
        core::LanguageStrings = core::LanguageTables{};
        core::blnLanguageLoaded = false;
        if (!language.isEmpty()) {
            // The language files carry a .dll extension but are read as text.
            QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/") + language +
                       ".dll");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Each file is decoded in the code page that languageCharset gives for its language;
            // decoding it any other way would break the accented letters the expected beginnings
            // contain.
            ASSERT_TRUE(core::parseLanguageText(
                platform::TextCodec::decode(file.readAll(), core::languageCharset(language)),
                core::LanguageStrings));
            core::blnLanguageLoaded = true;
        }
        platform::MessageBoxes::reset();
        auto* w = excelreport::frm_BatchFile::instance();
        w->Option1[0]->setChecked(true);
        w->Option2[0]->setChecked(true);
        // A trailing blank on the first form triggers the refusal in every language.
        w->lblTabelle1->setText("/f/R.xlsx ");
        w->lblKonfig->setText("/f/R.cfg");
        EXPECT_FALSE(w->cmdCreateBatchFile_Click());
        ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
        const QString text = platform::MessageBoxes::records()[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.begins))) << qPrintable(text);
        // Whatever the language, the text ends with a colon, two CRLF line breaks and the quoted
        // path.
        EXPECT_TRUE(text.endsWith(":\r\n\r\n\"/f/R.xlsx \"")) << qPrintable(text);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BatchFileTest, ChosenFilesAreWrittenIntoTheScriptAndTheWindowCloses) {
    const QString target = QDir(data_).filePath("Report.bat");
    // The dialogs take these answers in order: form, cancelled description pick, description,
    // cancelled save, and the script's target. The cancelled answers count as dialogs too.
    platform::CommonDialog::setScript(
        {"/forms/Report.xlsx", "CANCEL", "/forms/R.cfg", "CANCEL", target});
    int closed = 0;
    // The callback runs when the window closes; the count shows that a successful write closes it
    // exactly once.
    excelreport::frm_BatchFile::showModeless([&closed] { ++closed; });
    auto* w = excelreport::frm_BatchFile::instance();
    w->Option1[1]->setChecked(true);
    w->cmdSelectTabelle1_Click();
    // A cancelled pick leaves the label as it was, here still empty.
    w->cmdSelectKonfig_Click();  // cancelled: nothing changes
    EXPECT_TRUE(w->lblKonfig->text().isEmpty());
    w->cmdSelectKonfig_Click();
    EXPECT_EQ(w->lblKonfig->text(), "/forms/R.cfg");
    // A cancelled save dialog returns false with no message, keeps the window and writes no file.
    EXPECT_FALSE(w->cmdCreateBatchFile_Click());  // the save dialog was cancelled
    EXPECT_TRUE(excelreport::frm_BatchFile::isLoaded());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_TRUE(w->cmdCreateBatchFile_Click());
    EXPECT_FALSE(excelreport::frm_BatchFile::isLoaded());
    EXPECT_EQ(closed, 1);

    // Five records: two for the form and description picks, two for the cancelled attempts, and
    // the final save dialog. The form filter is the xlsx one because SetUp set the version to
    // "16.0".
    const auto dialogs = platform::CommonDialog::records();
    ASSERT_EQ(dialogs.size(), 5);
    EXPECT_EQ(dialogs[0].filter, "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    EXPECT_EQ(dialogs[2].filter, "Config file (*.cfg)|*.cfg|");
    EXPECT_TRUE(dialogs[4].save);
    EXPECT_EQ(dialogs[4].filter, "Batch file(*.bat)|*.bat|");
    EXPECT_EQ(runScript(target, program_),
              (QStringList{"m", "/forms/Report.xlsx", "/forms/R.cfg", "ALL", "", ""}));
}

TEST_F(BatchFileTest, FailedWriteIsReportedAndTheWindowStaysOpen) {
    // The save dialog's answer points into a folder that does not exist, so the write throws.
    platform::CommonDialog::setScript({QDir(data_).filePath("missing/R.bat")});
    auto* w = excelreport::frm_BatchFile::instance();
    w->lblTabelle1->setText("/forms/R.xlsx");
    w->lblKonfig->setText("/forms/R.cfg");
    EXPECT_FALSE(w->cmdCreateBatchFile_Click());
    EXPECT_TRUE(excelreport::frm_BatchFile::isLoaded());
    const QStringList texts = boxTexts();
    ASSERT_EQ(texts.size(), 1);
    // The caught error is shown with its number and the name of the handler, and the window stays
    // loaded for another attempt.
    EXPECT_TRUE(texts[0].startsWith("Error 76 (")) << qPrintable(texts[0]);
    EXPECT_TRUE(texts[0].contains("cmdCreateBatchFile_Click"));
}

TEST_F(BatchFileTest, FormFilterFollowsTheExcelVersion) {
    // "andere" and versions below 12.0 get the xls-only filter; 12.0 and 16.0 get the filter
    // including xlsx and xlsm; "no Excel" gets no filter.
    const std::vector<std::pair<QString, QString>> cases{
        {"8.0", "Excel Workbook (*.xls)|*.xls|"},
        {"11.0", "Excel Workbook (*.xls)|*.xls|"},
        {"andere", "Excel Workbook (*.xls)|*.xls|"},
        {"12.0", "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*"},
        {"16.0", "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*"},
        {"no Excel", ""},
    };
    for (const auto& [version, filter] : cases)
        EXPECT_EQ(excelreport::frm_BatchFile::ExcelFormFilter(version), filter)
            << qPrintable(version);

    // A version without a filter keeps the one of the previous choice.
    platform::CommonDialog::setScript({"/f/A.xls", "/f/B.xlsx"});
    // With version "8.0", the first pick uses the xls-only filter; the second pick's version gives
    // an empty filter, so that dialog reuses the previous one.
    auto* w = excelreport::frm_BatchFile::instance();
    core::ExcelVersion = "8.0";
    w->cmdSelectTabelle1_Click();
    core::ExcelVersion = "no Excel";
    w->Option2[2]->setChecked(true);
    w->cmdSelectTabelle2_Click();
    const auto dialogs = platform::CommonDialog::records();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1].filter, "Excel Workbook (*.xls)|*.xls|");
    // The reused filter does not restrict the answer: the xlsx file is still accepted as the
    // second form.
    EXPECT_EQ(w->lblTabelle2->text(), "/f/B.xlsx");
}

}  // namespace
