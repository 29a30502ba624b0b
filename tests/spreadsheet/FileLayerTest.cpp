// The file layer: what it refuses to open, how it saves, what it keeps and what it drops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "spreadsheet/Spreadsheet.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

// Each test gets a fresh folder, the template and one application instance. TearDown quits that
// instance.
class FileLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        templ = dir.filePath("Report.xlsx");
        writeTemplate(templ);
        app = Application::create();
    }
    void TearDown() override { app.Quit(); }
    // Writes the bytes under the test folder and returns the file's full path. The result of open
    // is not checked.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Temporary files of a save, which start with a dot.
    QStringList leftovers() const {
        // The Hidden flag is needed because dot-prefixed files count as hidden, so a plain file
        // listing would skip them.
        return QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden);
    }
    QTemporaryDir dir;
    QString templ;
    Application app;
};

TEST_F(FileLayer, RefusesWhatIsNotAWorkbookWithAClearDescription) {
    auto docx = templateParts();
    // Overwrites the 24 characters of the spreadsheet main content type, so the package no longer
    // declares a workbook.
    docx["[Content_Types].xml"].replace(
        docx["[Content_Types].xml"].find("spreadsheetml.sheet.main"), 24,
        "wordprocessingml.docume");
    writeZip(dir.filePath("letter.xlsx"), docx);
    auto noTypes = templateParts();
    noTypes.erase("[Content_Types].xml");
    writeZip(dir.filePath("bare.xlsx"), noTypes);
    // A folder whose name ends like a workbook.
    QDir(dir.path()).mkdir("folder.xlsx");
    struct Case {
        QString path;
        const char* mentions;
    } cases[] = {
        {dir.filePath("missing.xlsx"), "could not be found"},
        {dir.filePath("folder.xlsx"), "folder"},
        {write("old.xls",
               QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0')),
         ".xls"},
        {write("text.xlsx", "Name;Value\n1;2\n"), "not valid"},
        {write("broken.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x')), "damaged"},
        {dir.filePath("letter.xlsx"), "not valid"},
        {dir.filePath("bare.xlsx"), "not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            app.Workbooks().Open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains(QLatin1String(c.mentions)))
                << e.description().toStdString();
        }
    }
    EXPECT_EQ(app.Workbooks().Count(), 0);
}

// withClaimedPartSize writes a copy of the template whose sheet part states another size. Both
// Open and the first read sit inside the try, so the failure may come from either.
TEST_F(FileLayer, APartThatClaimsAnotherSizeIsDamagedAtOnce) {
    const struct {
        const char* what;
        quint32 claimed;
    } cases[] = {
        {"claims 1 GB", 0x40000000u},
        {"claims almost 4 GB", 0xFFFFFFFEu},
        {"claims 100 MB, below the limit, but holds a few kB", 100u * 1024 * 1024},
        {"claims fewer bytes than it holds", 10u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one file name and a fresh instance, so nothing the previous case left
        // open can affect the next one.
        const QString path = write(
            "damaged.xlsx", withClaimedPartSize(templ, "xl/worksheets/sheet1.xml", c.claimed));
        Application excel = Application::create();
        try {
            Workbook wb = excel.Workbooks().Open(path);
            wb.Worksheets().Item(1).Range("A1").Value();
            ADD_FAILURE() << "read";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("damaged")) << e.description().toStdString();
        }
        excel.Quit();
    }
}

// A part claiming more than a workbook part may unpack to is refused by Open itself, with
// the file's name: left to the first read, it failed inside a report run that passes page
// errors over, and the run ended on an error that named neither the form nor the damage.
TEST_F(FileLayer, APartClaimingMoreThanTheLimitIsRefusedWhenOpened) {
    // The limit lies at 256 MiB, which is 268,435,456 bytes. 257 MiB and 300 MiB (314,572,800
    // bytes) are above it, and exactly 256 MiB still opens.
    const struct {
        const char* part;
        quint32 claimed;
        bool opens;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", 300u * 1024 * 1024, false},
        {"xl/worksheets/sheet1.xml", 0xFFFFFFFEu, false},
        {"xl/styles.xml", 257u * 1024 * 1024, false},
        {"xl/workbook.xml", 0x40000000u, false},
        // At the limit it opens; the read finds the few bytes it really holds.
        {"xl/worksheets/sheet1.xml", 256u * 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.claimed));
        const QString path = write("Bomb Form.xlsx", withClaimedPartSize(templ, c.part, c.claimed));
        Application excel = Application::create();
        try {
            excel.Workbooks().Open(path);
            EXPECT_TRUE(c.opens) << "opened";
        } catch (const platform::ComError& e) {
            EXPECT_FALSE(c.opens) << e.description().toStdString();
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("Bomb Form.xlsx"))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.part)) << e.description().toStdString();
        }
        // A refused file leaves no workbook behind, and an accepted one leaves exactly one.
        EXPECT_EQ(excel.Workbooks().Count(), c.opens ? 1 : 0);
        excel.Quit();
    }
}

// Two parts of one name (compared without case, as part names are) make no workbook: the
// pages were made from the one read while the other was saved as the form's sheet.
TEST_F(FileLayer, APartPresentTwiceIsRefusedWhenOpened) {
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData/></worksheet>";
    const struct {
        const char* added;  // written under this name ...
        const char* named;  // ... then renamed to this one in the archive's bytes
        const char* twice;  // the part the message names
    } cases[] = {
        {"xl/worksheets/sheet1.xmX", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"XL/Worksheets/Sheet1.xml", "XL/Worksheets/Sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"[Content_Types].xmX", "[Content_Types].xml", "[Content_Types].xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto parts = templateParts();
        // The extra entry is added under a name with one wrong character, or under a name that
        // differs only in case.
        parts[c.added] = sheet;
        writeZip(dir.filePath("Twice.xlsx"), parts);
        QFile f(dir.filePath("Twice.xlsx"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray zip = f.readAll();
        f.close();
        // The archive bytes are patched instead of rebuilt. QByteArray::replace changes every
        // occurrence, in the local header and in the central directory alike. "xmX" and "xml" are
        // the same length, so no offset in the archive moves.
        zip.replace(QByteArray(c.added), QByteArray(c.named));
        const QString path = write("Twice.xlsx", zip);
        Application excel = Application::create();
        try {
            excel.Workbooks().Open(path);
            ADD_FAILURE() << "opened";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("Twice.xlsx")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(c.twice), Qt::CaseInsensitive))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("twice")) << e.description().toStdString();
        }
        EXPECT_EQ(excel.Workbooks().Count(), 0);
        excel.Quit();
    }
}

// Elements nested a million levels deep make no workbook: such a part is refused as damaged
// instead of overflowing the stack when the sheet is loaded; a part nested a few hundred
// levels deep still opens.
TEST_F(FileLayer, APartNestedWithoutEndIsDamaged) {
    // Builds depth opening tags followed by depth closing tags. That is 7 characters per level
    // ("<x>" plus "</x>"), so 1,000,000 levels reserve 7,000,000 bytes.
    const auto nested = [](int depth) {
        std::string xml;
        xml.reserve(static_cast<size_t>(depth) * 7);
        for (int i = 0; i < depth; ++i) xml += "<x>";
        for (int i = 0; i < depth; ++i) xml += "</x>";
        return xml;
    };
    const struct {
        const char* part;
        const char* after;  // the nesting goes in after this text
        int depth;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", "<v>4711</v>", 1000000},
        {"xl/worksheets/sheet1.xml", "</sheetData>", 1000000},
        {"xl/styles.xml", "</cellXfs>", 1000000},
        {"xl/sharedStrings.xml", "<t>Part A</t>", 1000000},
        {"xl/workbook.xml", "</sheets>", 1000000},
        {"xl/_rels/workbook.xml.rels", "/>", 1000000},
        {"xl/worksheets/_rels/sheet1.xml.rels", "/>", 1000000},
        {"xl/worksheets/sheet1.xml", "<v>4711</v>", 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.after + " " + std::to_string(c.depth));
        auto parts = templateParts();
        std::string& xml = parts[c.part];
        const size_t at = xml.find(c.after);
        ASSERT_NE(at, std::string::npos);
        xml.insert(at + strlen(c.after), nested(c.depth));
        writeZip(dir.filePath("nested.xlsx"), parts);
        Application excel = Application::create();
        try {
            Workbook wb = excel.Workbooks().Open(dir.filePath("nested.xlsx"));
            // Only the 900-level case gets this far. It must still read, write and save normally.
            EXPECT_FALSE(wb.Worksheets().Item(1).Range("A1").Value().toString().isEmpty());
            EXPECT_EQ(wb.Worksheets().Item(1).Range("B3").Value().toDouble(), 4711);
            wb.Worksheets().Item(1).Range("B4").setFormulaR1C1("1");
            wb.SaveAs(dir.filePath("saved.xlsx"));
            // Reaching this line is allowed only below the 1000-level limit; deeper cases must
            // have thrown.
            EXPECT_LE(c.depth, 1000) << "opened";
        } catch (const platform::ComError& e) {
            EXPECT_GT(c.depth, 1000) << e.description().toStdString();
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("nested more than 1000 levels deep"))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(c.part)))
                << e.description().toStdString();
        }
        excel.Quit();
    }
}

// A damaged relationship part raises at every use: after the first failure an empty list
// stood for it, so a report's next page was copied from the master without its drawing,
// comments and table, and the copy named relationships that no part held.
TEST_F(FileLayer, ADamagedRelationshipPartRaisesAtEveryUse) {
    auto parts = templateParts();
    std::string& rels = parts["xl/worksheets/_rels/sheet1.xml.rels"];
    std::string nested;
    // 2000 levels is over the 1000-level limit, so the sheet's relationship part is damaged, while
    // the sheet itself opens.
    for (int i = 0; i < 2000; ++i) nested += "<x>";
    for (int i = 0; i < 2000; ++i) nested += "</x>";
    rels.insert(rels.find("/>") + 2, nested);
    writeZip(dir.filePath("rels.xlsx"), parts);
    Workbook wb = app.Workbooks().Open(dir.filePath("rels.xlsx"));
    // The second attempt must fail exactly as the first did, so the failure is not remembered as
    // an empty list.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const int sheets = wb.Worksheets().Count();
        try {
            Worksheet master = wb.Worksheets().Item(1);
            master.CopyAfter(master);
            ADD_FAILURE() << "copied";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("xl/worksheets/_rels/sheet1.xml.rels"))
                << e.description().toStdString();
        }
        // A failed copy adds no sheet.
        EXPECT_EQ(wb.Worksheets().Count(), sheets);
    }
}

TEST_F(FileLayer, AFailedSaveLeavesTheTargetAsItWas) {
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("1");
    EXPECT_EQ(errorOf([&] { wb.SaveAs(dir.filePath("no/such/folder/r.xlsx")); }), 1004);
    // A save into a missing folder creates no folders on the way.
    EXPECT_FALSE(QFile::exists(dir.filePath("no")));
    QDir(dir.path()).mkdir("taken.xlsx");
    EXPECT_EQ(errorOf([&] { wb.SaveAs(dir.filePath("taken.xlsx")); }), 1004);
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.xlsx")).isDir());
    // marked read-only: refused for every user, the super-user too (who may write it anyway)
    const QString readOnly = dir.filePath("readonly.xlsx");
    QFile::copy(templ, readOnly);
    // With the write bits removed the save is refused, and the file is then made writable again
    // before its contents are compared with the template.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(errorOf([&] { wb.SaveAs(readOnly); }), 1004);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readZip(readOnly), readZip(templ));
    // The super-user can write into a folder that lacks the write bit, so the locked-folder case
    // runs only for other users.
    if (geteuid() != 0) {
        QString locked = dir.filePath("locked");
        QDir(dir.path()).mkdir("locked");
        QFile::copy(templ, locked + "/r.xlsx");
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(errorOf([&] { wb.SaveAs(locked + "/r.xlsx"); }), 1004);
        // The folder's write bit is restored so its file can be read back and the temporary folder
        // can later be removed.
        QFile::setPermissions(
            locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readZip(locked + "/r.xlsx"), readZip(templ));
    }
    // None of the failed saves may leave a dot-prefixed temporary file behind.
    EXPECT_EQ(leftovers(), QStringList());
    // the workbook is still usable and saves once the target is right
    wb.SaveAs(dir.filePath("ok.xlsx"));
    // After all the refused targets, the workbook takes the name of the first save that succeeds.
    EXPECT_EQ(wb.Name(), "ok.xlsx");
}

// A save under a name found free a moment ago (a dated report) that another station has
// taken meanwhile: that station's file is left whole, the save raises "file already exists"
// for the caller to take the next name, and the workbook keeps the name it had.
TEST_F(FileLayer, ASaveAsANewFileLeavesATakenNameToItsOwner) {
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("4713");
    // newFileOnly refuses any target path that already has an entry.
    SaveAsOptions newFile;
    newFile.newFileOnly = true;
    const QString other = write("other.xlsx", "another station's report");
    const QString readOnly = write("readonly.xlsx", "a report marked read-only");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    const QString dangling = dir.filePath("dangling.xlsx");
    // A symbolic link pointing at a missing file still takes up the name.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.xlsx"), dangling));
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const QString& taken : {other, readOnly, dangling}) {
        SCOPED_TRACE(taken.toStdString());
        const QByteArray before = bytesOf(taken);
        // Each refused save raises 58, leaves the target's bytes unchanged and keeps the workbook
        // unsaved under its old name.
        EXPECT_EQ(errorOf([&] { wb.SaveAs(taken, newFile); }), 58);
        EXPECT_EQ(bytesOf(taken), before);
        // The link itself stays a link.
        EXPECT_TRUE(QFileInfo(dangling).isSymLink());
        EXPECT_EQ(wb.Name(), "Report.xlsx");
        EXPECT_FALSE(wb.Saved());
    }
    // The refused save did not create the link's target either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone.xlsx")));
    EXPECT_EQ(leftovers(), QStringList());
    // The next free name takes the report, with the change made before the refused saves.
    const QString next = dir.filePath("other (2).xlsx");
    wb.SaveAs(next, newFile);
    EXPECT_EQ(wb.Name(), "other (2).xlsx");
    wb.Close();
    EXPECT_EQ(app.Workbooks().Open(next).Worksheets().Item(1).Range("B3").Value().toInt(), 4713);
}

// The reader opened the file before the save. After the save it still reads the template's bytes,
// so the path now names a new file and the old one was not written over in place.
TEST_F(FileLayer, SavingReplacesTheFileInsteadOfOverwritingIt) {
    QString target = dir.filePath("r.xlsx");
    QFile::copy(templ, target);
    QFile before(target);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));  // a reader that has the old file open
    Workbook wb = app.Workbooks().Open(target);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("4713");
    wb.Save();
    QByteArray old = before.readAll();
    QFile original(templ);
    original.open(QIODevice::ReadOnly);
    EXPECT_EQ(old, original.readAll());
    EXPECT_EQ(leftovers(), QStringList());
    wb.Close();
    EXPECT_EQ(app.Workbooks().Open(target).Worksheets().Item(1).Range("B3").Value().toInt(), 4713);
}

// Only the Data sheet changes. The sheet1 and shared-string parts come out byte for byte as
// stored, because a number written into Data does not touch the shared strings.
TEST_F(FileLayer, UntouchedSheetsStayAsTheyWere) {
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item("Data").Range("B2").setFormulaR1C1("42");
    QString out = dir.filePath("values.xlsx");
    wb.SaveAs(out);
    auto before = readZip(templ), after = readZip(out);
    EXPECT_EQ(after["xl/worksheets/sheet1.xml"], before["xl/worksheets/sheet1.xml"]);
    EXPECT_EQ(after["xl/sharedStrings.xml"], before["xl/sharedStrings.xml"]);
    EXPECT_NE(after["xl/worksheets/sheet2.xml"], before["xl/worksheets/sheet2.xml"]);
}

// A written or copied sheet keeps no stored formula results: a reader that does not
// recalculate on load would show them although the values they depend on changed.
TEST_F(FileLayer, WrittenAndCopiedSheetsKeepNoFormulaResults) {
    Workbook wb = app.Workbooks().Open(templ);
    Worksheet master = wb.Worksheets().Item("Master");
    master.CopyAfter(master);
    wb.Worksheets().Item("Data").Range("B2").setFormulaR1C1("42");
    QString out = dir.filePath("values.xlsx");
    wb.SaveAs(out);
    auto before = readZip(templ), after = readZip(out);
    // Confirms that the template's Data sheet stores a cached 4711 before checking that the
    // written copy has lost it.
    ASSERT_NE(before["xl/worksheets/sheet2.xml"].find("<v>4711</v>"), std::string::npos);
    EXPECT_EQ(after["xl/worksheets/sheet2.xml"].find("<v>4711</v>"), std::string::npos);
    // A formula element followed directly by the end of the cell means no value was stored.
    EXPECT_NE(after["xl/worksheets/sheet2.xml"].find("<f>Master!B3</f></c>"), std::string::npos);
    const std::string copy = after["xl/worksheets/sheet3.xml"];
    EXPECT_NE(copy.find("<f>SUM(C6:C8)</f></c>"), std::string::npos) << copy;
    // the untouched Master keeps its results; every reader calculates the workbook on load
    EXPECT_NE(after["xl/worksheets/sheet1.xml"].find("<f>SUM(C6:C8)</f><v>0</v>"),
              std::string::npos);
    EXPECT_NE(after["xl/workbook.xml"].find("fullCalcOnLoad=\"1\""), std::string::npos);
    // Once formulas were written, no calculation chain part is kept.
    EXPECT_EQ(after.count("xl/calcChain.xml"), 0u);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    // in memory the formulas stay, their results are gone
    EXPECT_TRUE(wb.Worksheets().Item("Data").Range("A1").HasFormula());
    // The formula is still there, but its value is an invalid QVariant until something
    // recalculates it.
    EXPECT_FALSE(wb.Worksheets().Item("Data").Range("A1").Value().isValid());
}

// Replacing a formula with a constant removes the calculation chain from the parts, from the
// relationships and from the content types alike.
TEST_F(FileLayer, ReplacingAFormulaDropsTheCalculationChain) {
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item("Master").Range("C10").setFormulaR1C1("5");  // was =SUM(...)
    QString out = dir.filePath("f.xlsx");
    wb.SaveAs(out);
    auto after = readZip(out);
    EXPECT_EQ(after.count("xl/calcChain.xml"), 0u);
    EXPECT_EQ(after["xl/_rels/workbook.xml.rels"].find("calcChain"), std::string::npos);
    EXPECT_EQ(after["[Content_Types].xml"].find("calcChain"), std::string::npos);
    EXPECT_NE(after["xl/workbook.xml"].find("fullCalcOnLoad=\"1\""), std::string::npos);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
}

// One workbook is saved twice: .xlsm keeps the macro part and its content type, while .xlsx drops
// the part, its relationship and the macro-enabled type.
TEST_F(FileLayer, MacrosStayInXlsmAndGoWithXlsx) {
    QString xlsm = dir.filePath("Form.xlsm");
    writeTemplate(xlsm, {.macros = true});
    Workbook wb = app.Workbooks().Open(xlsm);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("1");
    wb.Worksheets().Item(1).CopyAfter(wb.Worksheets().Item(1));
    QString keep = dir.filePath("Kept.xlsm"), drop = dir.filePath("Dropped.xlsx");
    wb.SaveAs(keep);
    wb.SaveAs(drop);
    auto kept = readZip(keep), dropped = readZip(drop), source = readZip(xlsm);
    EXPECT_EQ(kept["xl/vbaProject.bin"], source["xl/vbaProject.bin"]);
    EXPECT_NE(kept["[Content_Types].xml"].find("macroEnabled.main"), std::string::npos);
    EXPECT_EQ(kept["xl/worksheets/sheet3.xml"].find("codeName"), std::string::npos);  // the copy
    EXPECT_EQ(dropped.count("xl/vbaProject.bin"), 0u);
    EXPECT_EQ(dropped["[Content_Types].xml"].find("macroEnabled"), std::string::npos);
    EXPECT_EQ(dropped["xl/_rels/workbook.xml.rels"].find("vbaProject"), std::string::npos);
    EXPECT_EQ(packageProblems(keep), std::vector<std::string>{});
    EXPECT_EQ(packageProblems(drop), std::vector<std::string>{});
    // The openpyxl check is optional and is skipped where that reader is not installed.
    if (!openpyxlAvailable()) return;
    for (const QString& p : {keep, drop}) {
        QString error;
        EXPECT_FALSE(readWithOpenpyxl(p, &error).isNull()) << error.toStdString();
    }
}

TEST_F(FileLayer, TextWithCharactersXmlCannotCarryComesBack) {
    Workbook wb = app.Workbooks().Add();
    Worksheet ws = wb.Worksheets().Item(1);
    const QString texts[] = {QStringLiteral("line 1\r\nline 2"),
                             QStringLiteral("bell\x07here"),
                             QStringLiteral("_x0041_ stays literal"),
                             QStringLiteral(" padded "),
                             QStringLiteral("<&>\"'"),
                             QStringLiteral("Ωmega – ü")};
    int row = 1;
    for (const QString& t : texts) ws.Cells(row++, 1).setFormulaR1C1(t);
    QString out = dir.filePath("chars.xlsx");
    wb.SaveAs(out);
    wb.Close();
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    ws = app.Workbooks().Open(out).Worksheets().Item(1);
    row = 1;
    for (const QString& t : texts) EXPECT_EQ(ws.Cells(row++, 1).Value().toString(), t);
}

TEST_F(FileLayer, NewWorkbookOpensElsewhere) {
    Workbook wb = app.Workbooks().Add();
    // A new workbook is named Book1 until it is first saved.
    EXPECT_EQ(wb.Name(), "Book1");
    Worksheet ws = wb.Worksheets().Item(1);
    ws.Range("A1").setFormulaR1C1("Name");
    ws.Range("B1").setValue(3.25);
    ws.Range("C1").setValue(QDate(2024, 2, 29));
    QString out = dir.filePath("new.xlsx");
    wb.SaveAs(out);
    EXPECT_EQ(wb.FullName(), QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    if (!openpyxlAvailable()) return;
    QString error;
    QJsonDocument doc = readWithOpenpyxl(out, &error);
    ASSERT_FALSE(doc.isNull()) << error.toStdString();
    QJsonObject sheet = doc.object()["sheets"].toArray()[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), "Sheet1");
    EXPECT_EQ(sheet["cells"].toObject()["A1"].toString(), "Name");
    EXPECT_EQ(sheet["cells"].toObject()["B1"].toDouble(), 3.25);
    // openpyxl reads the QDate back as a date at midnight.
    EXPECT_EQ(sheet["cells"].toObject()["C1"].toObject()["date"].toString(), "2024-02-29T00:00:00");
}

// Note shapes in the drawing count rows from zero. B3's shape is row 2 and A5's is row 4, so
// clearing B3 removes only the shape with row 2.
TEST_F(FileLayer, NotesAreClearedWithTheirShapes) {
    Workbook wb = app.Workbooks().Open(templ);
    Worksheet master = wb.Worksheets().Item("Master");
    master.Range("B3").ClearComments();
    QString one = dir.filePath("one.xlsx");
    wb.SaveAs(one);
    auto parts = readZip(one);
    EXPECT_EQ(parts["xl/comments1.xml"].find("B3"), std::string::npos);
    EXPECT_NE(parts["xl/comments1.xml"].find("A5"), std::string::npos);
    EXPECT_EQ(parts["xl/drawings/vmlDrawing1.vml"].find("<x:Row>2</x:Row>"), std::string::npos);
    // Once every note in the range is cleared, the comments part, the drawing and the sheet's
    // legacyDrawing reference are all gone.
    master.Range("A1:H10").ClearComments();
    QString none = dir.filePath("none.xlsx");
    wb.SaveAs(none);
    parts = readZip(none);
    EXPECT_EQ(parts.count("xl/comments1.xml"), 0u);
    EXPECT_EQ(parts.count("xl/drawings/vmlDrawing1.vml"), 0u);
    EXPECT_EQ(parts["xl/worksheets/sheet1.xml"].find("legacyDrawing"), std::string::npos);
    EXPECT_EQ(packageProblems(none), std::vector<std::string>{});
}

// The form's legacy drawing as other programs write it: the drawing and the note data bound
// to prefixes of their own, or the drawing in the default namespace.
struct NoteDrawingStyle {
    // Label shown in the trace of each case.
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;  // text replaced in the drawing
};

// Applies each edit in order, replacing every occurrence of from with to.
std::string withEdits(std::string text,
                      const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const auto& [from, to] : edits)
        for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
            text.replace(p, from.size(), to);
    return text;
}

// The part with every element that has no prefix given `prefix`, bound in place of the
// default namespace.
std::string withPrefix(const std::string& xml, const std::string& prefix) {
    // Matches a start or end tag whose name has no colon. A prefixed name like x:row fails the
    // lookahead at the colon, and "<?" and "<!" never match.
    static const std::regex element("<(/?)([A-Za-z_][A-Za-z0-9_.-]*)(?=[\\s/>])");
    // For example, "<worksheet xmlns=...><sheetData/>" becomes "<s:worksheet
    // xmlns=...><s:sheetData/>".
    std::string out = std::regex_replace(xml, element, "<$1" + prefix + ":$2");
    size_t ns = out.find(" xmlns=\"");
    // Only the first default namespace declaration is rebound to the prefix, turning xmlns= into
    // xmlns:s=.
    if (ns != std::string::npos) out.replace(ns, 8, " xmlns:" + prefix + "=\"");
    return out;
}

TEST_F(FileLayer, ClearingANoteFindsItsShapeWhateverPrefixTheDrawingUses) {
    const NoteDrawingStyle styles[] = {
        {"v and x", {}},
        {"vml and xl",
         {{"xmlns:v=", "xmlns:vml="},
          {"<v:", "<vml:"},
          {"</v:", "</vml:"},
          {" v:ext", " vml:ext"},
          {"xmlns:x=", "xmlns:xl="},
          {"<x:", "<xl:"},
          {"</x:", "</xl:"}}},
        {"default namespace",
         {{"xmlns:v=\"urn:schemas-microsoft-com:vml\"",
           "xmlns=\"urn:schemas-microsoft-com:vml\" xmlns:v=\"urn:schemas-microsoft-com:vml\""},
          {"<v:", "<"},
          {"</v:", "</"},
          {"ObjectType=\"Note\"", "ObjectType='Note'"}}},
    };
    for (const NoteDrawingStyle& style : styles) {
        SCOPED_TRACE(style.name);
        auto parts = templateParts();
        std::string& vml = parts["xl/drawings/vmlDrawing1.vml"];
        vml = withEdits(vml, style.edits);
        // The first style leaves the template as it is. The others also store the sheet and its
        // notes with the prefix s.
        if (!style.edits.empty()) {
            // the sheet and its notes stored with a prefix too
            for (const char* part : {"xl/worksheets/sheet1.xml", "xl/comments1.xml"})
                parts[part] = withPrefix(parts[part], "s");
        }
        writeZip(templ, parts);
        // The search strings pass through the same edits, so they match the drawing in each style.
        const std::string shapeTag = withEdits("<v:shape ", style.edits);
        const std::string rowOfA5 = withEdits("<x:Row>4</x:Row>", style.edits);
        const std::string rowOfB3 = withEdits("<x:Row>2</x:Row>", style.edits);
        auto count = [](const std::string& text, const std::string& what) {
            size_t n = 0;
            // Occurrences are counted with overlaps, since the search moves on by one character.
            for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
                ++n;
            return n;
        };

        Workbook wb = app.Workbooks().Open(templ);
        Worksheet master = wb.Worksheets().Item("Master");
        master.Range("B3").ClearComments();
        QString one = dir.filePath("one.xlsx");
        wb.SaveAs(one);
        auto saved = readZip(one);
        EXPECT_EQ(packageProblems(one), std::vector<std::string>{});
        // the note of B3 is gone with its shape; the note of A5 keeps its one shape
        EXPECT_EQ(saved["xl/comments1.xml"].find("B3"), std::string::npos);
        EXPECT_NE(saved["xl/comments1.xml"].find("A5"), std::string::npos);
        const std::string& drawing = saved["xl/drawings/vmlDrawing1.vml"];
        EXPECT_EQ(count(drawing, shapeTag), 1u) << drawing;
        EXPECT_EQ(count(drawing, rowOfA5), 1u) << drawing;
        EXPECT_EQ(count(drawing, rowOfB3), 0u) << drawing;
        EXPECT_NE(saved["xl/worksheets/sheet1.xml"].find("legacyDrawing"), std::string::npos);

        master.Range("A1:H10").ClearComments();
        QString none = dir.filePath("none.xlsx");
        wb.SaveAs(none);
        saved = readZip(none);
        EXPECT_EQ(saved.count("xl/drawings/vmlDrawing1.vml"), 0u);
        EXPECT_EQ(packageProblems(none), std::vector<std::string>{});
        wb.Close(false);
    }
}

// A drawing that holds a form control besides the notes keeps the control when every note goes.
TEST_F(FileLayer, ClearingEveryNoteKeepsTheOtherShapesOfTheDrawing) {
    auto parts = templateParts();
    std::string& vml = parts["xl/drawings/vmlDrawing1.vml"];
    // A button shape and a plain shape that are not notes. Both must stay when every note is
    // cleared.
    const std::string button =
        "<v:rect id=\"_x0000_s1030\" style=\"position:absolute\"><v:textbox/>"
        "<x:ClientData ObjectType=\"Button\"><x:Anchor>1, 0, 12, 0, 3, 0, 14, 0</x:Anchor>"
        "</x:ClientData></v:rect>"
        "<v:shape id=\"_x0000_s1031\" type=\"#_x0000_t202\" style=\"position:absolute\"/>";
    // The shapes go in just before the drawing's root element closes.
    vml.insert(vml.find("</xml>"), button);
    writeZip(templ, parts);
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item("Master").Range("A1:H10").ClearComments();
    QString out = dir.filePath("out.xlsx");
    wb.SaveAs(out);
    auto saved = readZip(out);
    EXPECT_EQ(saved.count("xl/comments1.xml"), 0u);
    const std::string& drawing = saved["xl/drawings/vmlDrawing1.vml"];
    EXPECT_NE(drawing.find(button), std::string::npos) << drawing;
    EXPECT_EQ(drawing.find("ObjectType=\"Note\""), std::string::npos) << drawing;
    EXPECT_NE(saved["xl/worksheets/sheet1.xml"].find("legacyDrawing"), std::string::npos);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
}

// Shared strings, and sheet cells, as other programs store them: with a prefix for the
// spreadsheet namespace, with it bound twice, with rich text whose runs carry a prefix of
// their own, with formatted text inline in a prefixed sheet.
struct StoredStrings {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sstEdits;
    // Also adds a B3 cell with inline rich text to the prefixed sheet.
    bool prefixedDataSheet;  // "Data" in the "x:" prefix with rich text inline in B3
};

TEST_F(FileLayer, StringsAreReadAndKeptWhateverPrefixTheyUse) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const StoredStrings cases[] = {
        {"every element prefixed",
         {{"<sst xmlns=", "<x:sst xmlns:x="},
          {"</sst>", "</x:sst>"},
          {"<si>", "<x:si>"},
          {"</si>", "</x:si>"},
          {"<t>", "<x:t>"},
          {"<t ", "<x:t "},
          {"</t>", "</x:t>"},
          {"<r>", "<x:r>"},
          {"</r>", "</x:r>"},
          {"<rPr>", "<x:rPr>"},
          {"</rPr>", "</x:rPr>"},
          {"<b/>", "<x:b/>"},
          {"<sz ", "<x:sz "},
          {"<rFont ", "<x:rFont "}},
         false},
        {"prefixed root, entries in the default namespace",
         {{"<sst xmlns=\"" + main + "\"", "<x:sst xmlns:x=\"" + main + "\" xmlns=\"" + main + "\""},
          {"</sst>", "</x:sst>"}},
         false},
        {"rich entry binding a prefix of its own",
         {{"<si><r>", "<si xmlns:s=\"" + main + "\"><s:r>"},
          {"<r>", "<s:r>"},
          {"</r>", "</s:r>"},
          {"<rPr>", "<s:rPr>"},
          {"</rPr>", "</s:rPr>"},
          {"<b/>", "<s:b/>"},
          {"<sz ", "<s:sz "},
          {"<rFont ", "<s:rFont "},
          {"<t>Rich", "<s:t>Rich"},
          {"<t xml", "<s:t xml"},
          {"Rich</t>", "Rich</s:t>"},
          {" text</t>", " text</s:t>"}},
         false},
        {"prefixed sheet with inline rich text", {}, true},
        {"prefixed strings and prefixed sheet",
         {{"<sst xmlns=", "<y:sst xmlns:y="},
          {"</sst>", "</y:sst>"},
          {"<si>", "<y:si>"},
          {"</si>", "</y:si>"},
          {"<t>", "<y:t>"},
          {"<t ", "<y:t "},
          {"</t>", "</y:t>"},
          {"<r>", "<y:r>"},
          {"</r>", "</y:r>"},
          {"<rPr>", "<y:rPr>"},
          {"</rPr>", "</y:rPr>"},
          {"<b/>", "<y:b/>"},
          {"<sz ", "<y:sz "},
          {"<rFont ", "<y:rFont "}},
         true},
    };
    for (const StoredStrings& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = templateParts();
        parts["xl/sharedStrings.xml"] = withEdits(parts["xl/sharedStrings.xml"], c.sstEdits);
        if (c.prefixedDataSheet) {
            std::string& data = parts["xl/worksheets/sheet2.xml"];
            data = withPrefix(data, "x");
            // The inline cell is written in the x prefix to match the rest of the prefixed sheet.
            data.insert(data.find("</x:sheetData>"),
                        "<x:row r=\"3\"><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:r><x:rPr><x:b/>"
                        "</x:rPr><x:t>Inline</x:t></x:r><x:r><x:t xml:space=\"preserve\"> rich"
                        "</x:t></x:r></x:is></x:c></x:row>");
        }
        writeZip(templ, parts);
        // The edited template must itself be a valid package, or a failure later would prove
        // nothing.
        ASSERT_EQ(packageProblems(templ), std::vector<std::string>{});

        const std::pair<const char*, const char*> texts[] = {
            {"Master!A1", "Inspection report"},
            {"Master!A3", "Lot"},
            {"Master!C3", "Rich text"},
            {"Master!B20", "Value"},
            {"Data!B1", "Part A"},
        };
        // Splits each reference at '!' into a sheet name and a cell. Part B is checked only after
        // the save that wrote it.
        auto check = [&](Workbook& wb, bool written) {
            for (const auto& [where, text] : texts) {
                QString ref = QString::fromLatin1(where);
                Worksheet ws = wb.Worksheets().Item(ref.section(u'!', 0, 0));
                EXPECT_EQ(ws.Range(ref.section(u'!', 1)).Value().toString(), text) << where;
            }
            if (c.prefixedDataSheet) {
                EXPECT_EQ(wb.Worksheets().Item("Data").Range("B3").Value().toString(),
                          "Inline rich");
            }
            if (written) {
                EXPECT_EQ(wb.Worksheets().Item("Data").Range("A5").Value().toString(), "Part B");
            }
        };
        Workbook wb = app.Workbooks().Open(templ);
        check(wb, false);
        // the report writes new text into both sheets
        wb.Worksheets().Item("Master").Range("A3").setValue(QStringLiteral("Lot"));
        wb.Worksheets().Item("Master").Range("D3").setValue(QStringLiteral("New text"));
        wb.Worksheets().Item("Data").Range("A5").setValue(QStringLiteral("Part B"));
        QString out = dir.filePath("out.xlsx");
        wb.SaveAs(out);
        wb.Close(false);
        EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
        auto saved = readZip(out);
        // the formatted runs are kept as runs
        const std::string& sst = saved["xl/sharedStrings.xml"];
        size_t bold = 0;
        // "b/>" matches the bold element under any prefix. The template's rich entry has one. The
        // inline rich text of B3 adds a second one to the saved shared strings.
        for (size_t p = sst.find("b/>"); p != std::string::npos; p = sst.find("b/>", p + 1)) ++bold;
        EXPECT_EQ(bold, c.prefixedDataSheet ? 2u : 1u) << sst;
        Workbook again = app.Workbooks().Open(out);
        check(again, true);
        EXPECT_EQ(again.Worksheets().Item("Master").Range("D3").Value().toString(), "New text");
        again.Close(false);
    }
}

// Cell data as hand-made or damaged forms hold it: rows and cells out of order, cells
// without a reference, a row or a cell stored twice, text inline, a shared formula whose
// master comes after the cells that use it, the last row of a sheet, no dimension.
TEST_F(FileLayer, UnusualCellDataIsReadAsStoredAndSavedOnce) {
    auto parts = templateParts();
    std::string& data = parts["xl/worksheets/sheet2.xml"];
    const size_t from = data.find("<dimension");
    // The "+ 2" takes in the "/>" that ends the dimension element.
    data.erase(from, data.find("/>", from) + 2 - from);
    // 11 is the length of "<sheetData>", so begin is where the rows start.
    const size_t begin = data.find("<sheetData>") + 11;
    // Row 3 is stored after row 5. The row without a number follows row 3 and is read as row 4, so
    // its cells without references become A4 to C4. Row 7 is stored twice, A8 is stored twice, and
    // B11 uses shared formula 5 before B10 defines it.
    data.replace(
        begin, data.find("</sheetData>") - begin,
        "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>"
        "<row r=\"3\"><c r=\"C3\"><v>33</v></c><c r=\"A3\"><v>31</v></c></row>"
        "<row><c><v>41</v></c><c t=\"inlineStr\"><is><t>inline</t></is></c>"
        "<c t=\"inlineStr\"><v>in a value</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><v>71</v></c></row>"
        "<row r=\"8\"><c r=\"A8\"><v>1</v></c><c r=\"A8\"><v>81</v></c></row>"
        "<row r=\"7\" ht=\"30\" customHeight=\"1\"><c r=\"B7\"><v>72</v></c></row>"
        "<row r=\"11\"><c r=\"B11\"><f t=\"shared\" si=\"5\"/><v>0</v></c></row>"
        "<row r=\"10\"><c r=\"A10\"><v>2</v></c><c r=\"B10\"><f t=\"shared\" "
        "ref=\"B10:B11\" si=\"5\">A10*2</f><v>4</v></c></row>"
        "<row r=\"14\"><c r=\"A14\" t=\"b\"/><c r=\"B14\" t=\"e\"/><c r=\"C14\"><v></v></c>"
        "<c r=\"D14\" t=\"n\"/></row>"
        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c></row>");
    writeZip(templ, parts);

    const std::pair<const char*, QVariant> values[] = {
        {"A3", 31.0},         {"C3", 33.0},        {"A4", 41.0},        {"B4", "inline"},
        {"C4", "in a value"}, {"A5", 5.0},         {"A7", 71.0},        {"B7", 72.0},
        {"A8", 81.0},         {"A10", 2.0},        {"XFD1048576", 9.0}, {"A14", QVariant()},
        {"B14", QVariant()},  {"C14", QVariant()}, {"D14", QVariant()},
    };
    // Both the type and the text must match. Empty cells must read as invalid QVariants, not as
    // empty strings.
    auto check = [&](Worksheet sheet) {
        for (const auto& [cell, value] : values) {
            const QVariant read = sheet.Range(cell).Value();
            EXPECT_EQ(read.typeId(), value.typeId()) << cell;
            EXPECT_EQ(read.toString(), value.toString()) << cell;
        }
        EXPECT_EQ(sheet.Range("B10").FormulaR1C1(), "=RC[-1]*2");
        // B11 has no formula text of its own and gets the master's formula, shifted to its own
        // row.
        EXPECT_EQ(sheet.Range("B11").FormulaR1C1(), "=RC[-1]*2");
    };
    Workbook wb = app.Workbooks().Open(templ);
    check(wb.Worksheets().Item("Data"));
    // The write forces the Data sheet to be written out again from what was read.
    wb.Worksheets().Item("Data").Range("D1").setValue(1.0);
    QString out = dir.filePath("out.xlsx");
    wb.SaveAs(out);
    wb.Close(false);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    const std::string saved = readZip(out)["xl/worksheets/sheet2.xml"];
    // Each duplicated row and cell is saved only once. Row 7 keeps the height of 30 from its
    // second entry, and A8 keeps the later value 81.
    for (const char* once : {"r=\"A8\"", "<row r=\"7\"", "ht=\"30\""}) {
        size_t first = saved.find(once);
        EXPECT_NE(first, std::string::npos) << once;
        EXPECT_EQ(saved.find(once, first + 1), std::string::npos) << once << ' ' << saved;
    }
    // With no stored dimension, the written one runs from A1 to the last cell, XFD1048576.
    EXPECT_NE(saved.find("<dimension ref=\"A1:XFD1048576\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<c r=\"A14\"/><c r=\"B14\"/><c r=\"C14\"/><c r=\"D14\"/>"),
              std::string::npos)
        << saved;
    check(app.Workbooks().Open(out).Worksheets().Item("Data"));
}

}  // namespace

namespace {

struct IsoCell {
    // Written as the text of the cell's value element.
    const char* stored;  // the text of a cell of type "d"
    QVariant value;      // what the cell holds once read
};

// Some writers store dates and times as ISO 8601 text. Each is the wall-clock time written:
// a time of day alone is a fraction of a day, and a time that the local zone skips when
// clocks go forward stays as written. Text that is no date stays as text, not an empty cell.
TEST_F(FileLayer, IsoDatesAndTimesKeepTheirValue) {
    // Seconds in a day. For example, 13:45:10 is 49,510 seconds, which is about 0.573 of a day.
    const double day = 24 * 3600;
    // 2024-03-31 is 26 days after 2024-03-05, so 45356 + 26 = 45382. Adding 2.5/24, about 0.104,
    // gives 02:30 exactly as written. The empty text must read back as an empty cell.
    const IsoCell cells[] = {
        {"2024-03-05T13:45:10", 45356 + (13 * 3600 + 45 * 60 + 10) / day},
        {"2024-03-05", 45356.0},
        {"13:45:10", (13 * 3600 + 45 * 60 + 10) / day},
        {"06:00:00.500", (6 * 3600 + 0.5) / day},
        {"2024-03-31T02:30:00", 45382 + 2.5 / 24},
        {"not a date", QStringLiteral("not a date")},
        {"", QVariant()},
    };
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");  // where 2024-03-31 02:30 does not exist
    tzset();
    auto parts = templateParts();
    std::string row = "<row r=\"5\">";
    for (size_t i = 0; i < std::size(cells); ++i)
        row += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "5\" t=\"d\"><v>" +
               cells[i].stored + "</v></c>";
    std::string& data = parts["xl/worksheets/sheet2.xml"];
    data.insert(data.find("</sheetData>"), row + "</row>");
    writeZip(templ, parts);

    Workbook wb = app.Workbooks().Open(templ);
    Worksheet sheet = wb.Worksheets().Item("Data");
    // Untouched sheets are copied as stored. Writing one cell makes the date cells pass through
    // the writer.
    sheet.Range("B1").setValue(1.0);  // the sheet is written anew
    QString out = dir.filePath("Out.xlsx");
    wb.SaveAs(out);
    wb.Close(false);
    Worksheet again = app.Workbooks().Open(out).Worksheets().Item("Data");
    for (size_t i = 0; i < std::size(cells); ++i) {
        SCOPED_TRACE(cells[i].stored);
        QVariant v = again.Cells(5, static_cast<int>(i) + 1).Value();
        // Fractions of a day are not exact in binary, so doubles are compared within 1e-9. Text
        // and empty values are compared exactly.
        if (cells[i].value.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), cells[i].value.toDouble(), 1e-9);
        else
            EXPECT_EQ(v, cells[i].value);
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

}  // namespace
