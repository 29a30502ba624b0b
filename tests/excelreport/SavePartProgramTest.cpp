/*
 * Tests the dialog that saves the host's active part program and writes a dated copy beside it,
 * and the free functions that build that copy's name. Each test attaches an in-process host whose
 * active program has a chosen path, opens the dialog, fills the part number and presses OK or
 * Cancel. It then checks the files in the parts folder and the message boxes recorded. The fixture
 * pins the clock, so names carry "05-03-2024" and "14-07-09". TearDown closes any open dialog and
 * resets the clock and host connector before the base teardown.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include "CoreTestFixture.h"
#include "Model.h"
#include "acquisition/HostConnection.h"
#include "excelreport/PartProgramCopy.h"
#include "excelreport/frm_SavePartProgram.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/FileNaming.h"

namespace {

using excelreport::frm_SavePartProgram;

class SavePartProgramTest : public coretest::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The parts folder sits inside the data file's folder, so a copy that escaped one level
        // would land there, where later tests look for *.sav files.
        folder_ = QFileInfo(data_).absolutePath() + "/parts";
        QDir().mkpath(folder_);
        resultfiles::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    }
    void TearDown() override {
        // Closes a dialog a test left open, then delivers pending deferred deletions so no window
        // carries over into the next test.
        if (frm_SavePartProgram::isLoaded()) frm_SavePartProgram::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resultfiles::setClock({});
        acquisition::setHostConnector({});
        acquisition::TvxDisconnect();
        CoreFixture::TearDown();
    }

    // Attaches to an in-process host whose active part program lives at `path`.
    void attach(const QString& path) {
        // The host's active program; its "path" is where the host writes the program when it
        // saves.
        const QJsonObject program{{"name", "Welle"}, {"path", path}};
        sim_ = hostsim::inProcess(QString::fromUtf8(QJsonDocument(program).toJson()));
        acquisition::setHostConnector(sim_.connector);
        // An ASSERT in a void helper returns only from the helper, so the calling test goes on
        // after a failed connection.
        ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    }

    QStringList boxTexts() const {
        QStringList t;
        // Texts of every message box recorded so far; an empty list means no error was shown.
        for (const auto& r : platform::MessageBoxes::records()) t.append(r.text);
        return t;
    }

    QString folder_;
    hostsim::InProcessHost sim_;
};

TEST_F(SavePartProgramTest, CopyNameJoinsPathDateTimeAndIdentification) {
    EXPECT_EQ(excelreport::ProgramPathWithoutExtension("/p/Welle.prg"), "/p/Welle");
    const std::vector<std::pair<QString, QString>> cases{
        {"4711", "/p/Welle__05-03-2024__14-07-09__4711.sav"},
        {"", "/p/Welle__05-03-2024__14-07-09__.sav"},
        {" a b ", "/p/Welle__05-03-2024__14-07-09__ a b .sav"},
    };
    // Name is base + "__" + date + "__" + time + "__" + id + ".sav": an empty id keeps the last
    // "__", and spaces are kept unchanged.
    for (const auto& [id, name] : cases)
        EXPECT_EQ(excelreport::DatedCopyName("/p/Welle", "05-03-2024", "14-07-09", id), name);
    EXPECT_TRUE(excelreport::PartIdentificationUsable("A-12 x"));
    // An identification with "../" is refused, so it cannot move the copy out of the program's
    // folder.
    EXPECT_FALSE(excelreport::PartIdentificationUsable("../../etc/x"));
}

TEST_F(SavePartProgramTest, OkSavesTheProgramAndWritesTheDatedCopyBesideIt) {
    const QString program = folder_ + "/Welle.prg";
    attach(program);
    int closed = 0;
    frm_SavePartProgram::showModeless([&closed] { ++closed; });
    auto* d = frm_SavePartProgram::instance();
    // The label shows the program path without its extension, which is the base of the copy's
    // name.
    EXPECT_EQ(d->lblProgramName->text(), folder_ + "/Welle");
    EXPECT_EQ(d->lblDate->text(), "05-03-2024");
    EXPECT_EQ(d->lblTime->text(), "14-07-09");
    EXPECT_TRUE(d->txtPartNumber->text().isEmpty());

    // The clock moving on (past midnight) does not change the name.
    resultfiles::setClock([] { return QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)); });
    // Date and time come from the moment the dialog opened, so the later clock does not appear
    // here.
    const QString copy = folder_ + "/Welle__05-03-2024__14-07-09__4711.sav";
    // A copy of the same name already exists; after OK its bytes must equal the saved program, so
    // it is overwritten.
    writeBytes(copy, "an older copy of the same second");
    d->txtPartNumber->setText("4711");
    EXPECT_TRUE(d->cmdOK_Click());
    EXPECT_FALSE(frm_SavePartProgram::isLoaded());
    EXPECT_EQ(closed, 1);
    // The program file did not exist before OK, so its presence shows that the host saved it.
    ASSERT_TRUE(QFile::exists(program)) << "the host did not save";
    EXPECT_EQ(readBytes(copy), readBytes(program));
    EXPECT_TRUE(boxTexts().isEmpty());
}

// Opened as the clock passes midnight: date and time of the copy come from one moment.
TEST_F(SavePartProgramTest, DateAndTimeOfTheCopyBelongToOneMoment) {
    attach(folder_ + "/Welle.prg");
    int reads = 0;
    // The first read gives 23:59:59.999 on 5 March and later reads give 00:00:00.001 on 6 March.
    // Separate reads could yield "05-03-2024__00-00-00" or "06-03-2024__23-59-59".
    resultfiles::setClock([&reads] {
        return ++reads == 1 ? QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999))
                            : QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 1));
    });
    // instance() alone loads the dialog, which reads the clock.
    auto* d = frm_SavePartProgram::instance();
    EXPECT_EQ((d->lblDate->text() + "__" + d->lblTime->text()).toStdString(),
              "05-03-2024__23-59-59");
}

TEST_F(SavePartProgramTest, RefusedIdentificationSavesNothing) {
    const QString program = folder_ + "/Welle.prg";
    attach(program);
    auto* d = frm_SavePartProgram::instance();
    d->txtPartNumber->setText("../elsewhere");
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_SavePartProgram::isLoaded());
    EXPECT_FALSE(QFile::exists(program));
    // Checks the data file's folder, the parent of parts, which is where "../" would have put the
    // copy.
    EXPECT_EQ(QDir(QFileInfo(data_).absolutePath()).entryList({"*.sav"}, QDir::Files),
              QStringList{});
    ASSERT_EQ(boxTexts().size(), 1);
    // The single box quotes the refused character "/".
    EXPECT_TRUE(boxTexts()[0].contains("\"/\""));
}

TEST_F(SavePartProgramTest, HostThatCannotSaveIsReportedAndTheDialogStays) {
    // The program's folder does not exist, so the host cannot save and nothing may appear in
    // parts.
    attach(folder_ + "/missing/Welle.prg");
    auto* d = frm_SavePartProgram::instance();
    d->txtPartNumber->setText("1");
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_SavePartProgram::isLoaded());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains("cmdOK_Click")) << qPrintable(boxTexts()[0]);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{});
}

TEST_F(SavePartProgramTest, CancelSavesNothing) {
    const QString program = folder_ + "/Welle.prg";
    attach(program);
    frm_SavePartProgram::instance()->cmdCancel_Click();
    EXPECT_FALSE(frm_SavePartProgram::isLoaded());
    EXPECT_FALSE(QFile::exists(program));
}

// Whatever the length of the program's file name, the copy lies beside the program: a name
// shorter than an extension loses only its own characters, never a part of the folder.
TEST_F(SavePartProgramTest, ShortProgramNamesKeepTheCopyInTheProgramsFolder) {
    // "ABCDE" loses its last four characters and keeps "A". "X" is shorter than that and becomes
    // "", but "/p/" stays whole.
    const std::vector<std::pair<QString, QString>> cases{
        {"Welle.prg", "Welle"}, {"ABCDE", "A"}, {"ABCD", ""}, {"A.P", ""}, {"X", ""},
    };
    for (const auto& [name, kept] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(excelreport::ProgramPathWithoutExtension("/p/" + name), "/p/" + kept);
        const QString program = folder_ + "/" + name;
        attach(program);
        auto* d = frm_SavePartProgram::instance();
        d->txtPartNumber->setText("7");
        ASSERT_TRUE(d->cmdOK_Click());
        // An empty kept name gives a copy whose name starts with "__".
        const QString copy = folder_ + "/" + kept + "__05-03-2024__14-07-09__7.sav";
        EXPECT_EQ(readBytes(copy), readBytes(program));
        EXPECT_EQ(QDir(QFileInfo(folder_).absolutePath()).entryList({"*.sav"}, QDir::Files),
                  QStringList{});
        // Removing the copy and disconnecting lets each case write its own copy and attach afresh;
        // three cases share the name "__05-03-2024__14-07-09__7.sav".
        QFile::remove(copy);
        acquisition::TvxDisconnect();
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// The window is modeless: when the host has another program open by OK, that program is
// neither saved nor copied under the name of the one shown.
TEST_F(SavePartProgramTest, AnotherProgramOpenedMeanwhileIsNotCopiedUnderTheShownName) {
    attach(folder_ + "/Welle.prg");
    auto* d = frm_SavePartProgram::instance();
    d->txtPartNumber->setText("7");
    const QJsonObject other{{"name", "Nabe"}, {"path", folder_ + "/Nabe.prg"}};
    // The host switches to another program while the dialog still shows Welle.
    sim_.host->openProgram(
        sim_.host->loadProgramJson(QJsonDocument(other).toJson(), QString(), false));
    ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    // OK must refuse, writing no file, and report the path of the program now open.
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_SavePartProgram::isLoaded());
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{});
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(folder_ + "/Nabe")) << boxTexts()[0].toStdString();
}

}  // namespace
