// The text import of scrap limits into the editor's grid.

#include <sys/stat.h>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ScrapLimitTestSupport.h"
#include "platform/FlexGrid.h"
#include "platform/TextCodec.h"
#include "platform/Twips.h"

namespace scraptest {
namespace {

using Import = scraplimits::frm_AnzeigeSchrottgrenzenDateiImport;
using Editor = scraplimits::frm_Schrottgrenzen;

TEST(TextImportSplit, FieldsAtTheSeparator) {
    QStringList many;
    for (int i = 1; i <= 150; ++i) many << QString::number(i);
    const QStringList split = Import::splitFields(many.join(';'), QStringLiteral(";"));
    ASSERT_EQ(split.size(), 100);
    EXPECT_EQ(split[98], QStringLiteral("99"));
    EXPECT_TRUE(split[99].startsWith(QStringLiteral("100;101;")));
    EXPECT_TRUE(split[99].endsWith(QStringLiteral(";150")));

    const struct {
        const char* line;
        const char* separator;
        QStringList parts;
    } cases[] = {
        {"A;;3", ";", {"A", "", "3"}},
        {"a1Xb2xc", "x", {"a1", "b2", "c"}},
        {"A;B", "", {"A;B"}},
        {"A<>B", "<>", {"A", "B"}},
        {"", ",", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Import::splitFields(QString::fromLatin1(c.line), QString::fromLatin1(c.separator)),
            c.parts)
            << c.line;
}

class TextImport : public ScrapFixture {
  protected:
    // The editor with D1, D2 from the part program, then the import window over it.
    void SetUp() override {
        ScrapFixture::SetUp();
        attach();
        Editor::showModeless();
        editor = Editor::instance();
        editor->cmd_SchrottGraenzenImportieren_Click();
        ASSERT_TRUE(Import::isLoaded());
        import = Import::instance();
        grid = import->FlexGridSchrottgrenzenImport;
    }
    QString file(const QByteArray& content) {
        const QString path = tmp_.filePath(QStringLiteral("limits.txt"));
        writeText(path, content);
        return path;
    }
    void pick(int row, int column) {
        grid->setCurrentCell(row, column);
        import->FlexGridSchrottgrenzenImport_DblClick();
    }
    QStringList editorLimits(int row) const {
        return {editor->FlexGridSchrottgrenzen->TextMatrix(row, 6),
                editor->FlexGridSchrottgrenzen->TextMatrix(row, 7)};
    }

    Editor* editor = nullptr;
    Import* import = nullptr;
    platform::FlexGrid* grid = nullptr;
};

TEST_F(TextImport, ReadsLinesAtEveryLineEndIntoTheGrid) {
    EXPECT_FALSE(editor->isVisible());
    import->tbx_Trennzeichen->setText(QStringLiteral(";"));
    platform::CommonDialog::setScript({file("Name;Upper;Lower\r\nA;;3\rB;1\nC;2;3;4")});
    import->cmd_SG_ASCIImport_Click();
    EXPECT_EQ(platform::CommonDialog::records().value(0).filterIndex, 2);
    ASSERT_EQ(import->linesRead(), 4);
    EXPECT_EQ(grid->Cols(), 4);
    EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("A"));
    EXPECT_EQ(grid->TextMatrix(1, 1), QString());
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("3"));
    EXPECT_EQ(grid->TextMatrix(3, 3), QStringLiteral("4"));
    EXPECT_FALSE(import->fra_Bereiche->isHidden());
    EXPECT_EQ(grid->height(), platform::twipsToPixels(4 * 200));
}

// A table saved with a byte-order mark (a spreadsheet's UTF-8 or Unicode text export) is read
// in the encoding the mark names, the mark not part of the first name; one without a mark is
// read in the ANSI code page.
TEST_F(TextImport, AFileWithAByteOrderMarkKeepsItsNames) {
    struct CodePage {
        CodePage() { qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252"); }
        ~CodePage() { qunsetenv("MENSARIX_ANSI_CODEPAGE"); }
    } codePage;
    const QString unicode = QString::fromUtf8("Průměr 1;10,3\r\nŁódź Ø;2\r\n");
    const QString ansi = QString::fromUtf8("Maß Ø;10,3\r\nGröße;2\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        QString first, second;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + unicode.toUtf8(), QString::fromUtf8("Průměr 1"),
         QString::fromUtf8("Łódź Ø")},
        {"UTF-16LE",
         platform::TextCodec::bomBytes(platform::Bom::Utf16LE) +
             platform::TextCodec::encode(unicode, QStringLiteral("unicode")),
         QString::fromUtf8("Průměr 1"), QString::fromUtf8("Łódź Ø")},
        {"UTF-16BE",
         platform::TextCodec::bomBytes(platform::Bom::Utf16BE) +
             platform::TextCodec::encode(unicode, QStringLiteral("unicodeFEFF")),
         QString::fromUtf8("Průměr 1"), QString::fromUtf8("Łódź Ø")},
        {"ANSI", platform::TextCodec::encodeAnsi(ansi), QString::fromUtf8("Maß Ø"),
         QString::fromUtf8("Größe")},
    };
    import->tbx_Trennzeichen->setText(QStringLiteral(";"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import->readFile(file(c.bytes)));
        ASSERT_EQ(import->linesRead(), 2);
        EXPECT_EQ(grid->TextMatrix(0, 0), c.first);
        EXPECT_EQ(grid->TextMatrix(0, 1), QStringLiteral("10,3"));
        EXPECT_EQ(grid->TextMatrix(1, 0), c.second);
    }
}

// A table saved as UTF-8 without a mark (what spreadsheets on this system write) keeps its
// names, so that a name with accents still finds its editor row; bytes that are no UTF-8 are
// still read in the ANSI code page.
TEST_F(TextImport, AUtf8FileWithoutAMarkKeepsItsNames) {
    struct CodePage {
        CodePage() { qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1250"); }
        ~CodePage() { qunsetenv("MENSARIX_ANSI_CODEPAGE"); }
    } codePage;
    const QString names = QString::fromUtf8("Průměr 1;10,3;9,7\r\nŠířka;2;1\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", names.toUtf8()},
        {"ANSI", platform::TextCodec::encodeAnsi(names)},
    };
    import->tbx_Trennzeichen->setText(QStringLiteral(";"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import->readFile(file(c.bytes)));
        ASSERT_EQ(import->linesRead(), 2);
        EXPECT_EQ(grid->TextMatrix(0, 0), QString::fromUtf8("Průměr 1"));
        EXPECT_EQ(grid->TextMatrix(1, 0), QString::fromUtf8("Šířka"));
    }
    // The name finds its row.
    editor->FlexGridSchrottgrenzen->setTextMatrix(1, 0, QString::fromUtf8("Průměr 1"));
    ASSERT_TRUE(import->readFile(file(names.toUtf8())));
    pick(0, 0);
    pick(0, 1);
    pick(0, 2);
    ASSERT_TRUE(import->but_Uebernehmen_Click());
    EXPECT_EQ(editorLimits(1), QStringList({"10,3", "9,7"}));
}

// A spreadsheet's text export separates its fields by tabs: the Tab key typed into the
// separator box is the separator (Shift+Tab still leaves the box), and the file splits at it.
TEST_F(TextImport, ATabTypedIntoTheSeparatorBoxSplitsATabSeparatedFile) {
    import->show();
    QLineEdit* separator = import->tbx_Trennzeichen;
    separator->setFocus();
    separator->selectAll();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(separator, &event);
    };
    press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(separator->text(), QStringLiteral("\t"));
    press(Qt::Key_Backtab, Qt::ShiftModifier, QString());
    EXPECT_EQ(separator->text(), QStringLiteral("\t"));
    const QString unicode = QString::fromUtf8("Merkmal\tObere\tUntere\r\nD1\t10,3\t9,7\r\n");
    ASSERT_TRUE(
        import->readFile(file(platform::TextCodec::bomBytes(platform::Bom::Utf16LE) +
                              platform::TextCodec::encode(unicode, QStringLiteral("unicode")))));
    ASSERT_EQ(grid->Cols(), 3);
    pick(1, 0);
    pick(1, 1);
    pick(1, 2);
    ASSERT_TRUE(import->but_Uebernehmen_Click());
    EXPECT_EQ(editorLimits(1), QStringList({"10,3", "9,7"}));
}

TEST_F(TextImport, GridHeightFollowsTheLinesUpToTwenty) {
    for (int lines : {20, 25}) {
        QByteArray content;
        for (int i = 0; i < lines; ++i) content += "x,1,2\r\n";
        ASSERT_TRUE(import->readFile(file(content)));
        EXPECT_EQ(grid->height(), platform::twipsToPixels(lines == 20 ? 4000 : 5400));
    }
}

TEST_F(TextImport, CancelChangesNothing) {
    ASSERT_TRUE(import->readFile(file("a,b\r\n")));
    platform::CommonDialog::setScript({QStringLiteral("CANCEL")});
    import->cmd_SG_ASCIImport_Click();
    EXPECT_EQ(import->linesRead(), 1);
    EXPECT_EQ(grid->TextMatrix(0, 1), QStringLiteral("b"));
}

TEST_F(TextImport, UnreadableFileIsReported) {
    EXPECT_FALSE(import->readFile(tmp_.filePath(QStringLiteral("missing.txt"))));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(Import::isLoaded());
}

// A path that is no text file (a folder, a pipe nobody writes to, a device without end) is
// reported; the program neither waits for good nor fills its memory, and the grid keeps the
// table read before.
TEST_F(TextImport, APathThatIsNoFileIsReportedAndTheGridKept) {
    const QString fifo = tmp_.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"folder", tmp_.path()},
        {"pipe without a writer", fifo},
        {"device without end", QStringLiteral("/dev/zero")},
    };
    ASSERT_TRUE(import->readFile(file("D1,10.3,9.7\r\n")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxes::clearRecords();
        EXPECT_FALSE(import->readFile(c.path));
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains(c.path)) << boxTexts()[0].toStdString();
        EXPECT_EQ(import->linesRead(), 1);
        EXPECT_EQ(grid->TextMatrix(0, 1), QStringLiteral("10.3"));
        EXPECT_TRUE(Import::isLoaded());
    }
}

// A file far beyond any table of scrap limits (a log or an image chosen by mistake) is
// refused with a message before it is taken into memory, and so is one of more lines than the
// import counts (32767); the grid keeps the table read before. 32767 lines still read.
TEST_F(TextImport, AFileBeyondAnyTableIsRefusedAndTheGridKept) {
    QByteArray lines;
    for (int i = 0; i < 32767; ++i) lines += "D,1,2\n";
    const QString most = tmp_.filePath(QStringLiteral("most.txt"));
    const QString more = tmp_.filePath(QStringLiteral("more.txt"));
    writeText(most, lines);
    writeText(more, lines + "D,1,2\n");
    const QString big = tmp_.filePath(QStringLiteral("big.txt"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64{65} * 1024 * 1024));  // sparse: no disk space taken
    }
    const struct {
        const char* what;
        QString path;
        bool read;
    } cases[] = {
        {"32767 lines", most, true},
        {"32768 lines", more, false},
        {"65 MB", big, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import->readFile(file("D1,10.3,9.7\r\n")));
        platform::MessageBoxes::clearRecords();
        EXPECT_EQ(import->readFile(c.path), c.read);
        if (c.read) {
            EXPECT_EQ(import->linesRead(), 32767);
            EXPECT_TRUE(boxTexts().isEmpty());
            continue;
        }
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains(c.path)) << boxTexts()[0].toStdString();
        EXPECT_EQ(import->linesRead(), 1);
        EXPECT_EQ(grid->TextMatrix(0, 1), QStringLiteral("10.3"));
    }
}

TEST_F(TextImport, DoubleClicksAssignTheRolesInTurn) {
    ASSERT_TRUE(import->readFile(file("Name,Lower,Upper\r\nD1,9.8,10.3\r\n")));
    EXPECT_FALSE(import->but_Uebernehmen->isEnabled());
    pick(1, 0);
    EXPECT_TRUE(import->rbt_ObereSG->isChecked());
    pick(1, 2);
    EXPECT_TRUE(import->rbt_UntereSG->isChecked());
    EXPECT_FALSE(import->but_Uebernehmen->isEnabled());
    pick(1, 1);
    EXPECT_TRUE(import->rbt_Merkmal->isChecked());
    EXPECT_TRUE(import->but_Uebernehmen->isEnabled());
    EXPECT_EQ(import->upperCell.column, 2);
    EXPECT_EQ(import->lowerCell.column, 1);
    pick(0, 1);  // a fourth assigns the name anew
    EXPECT_EQ(import->nameCell.column, 1);
    EXPECT_EQ(import->nameCell.row, 0);
}

TEST_F(TextImport, TakeOverMatchesNamesExactlyInFileOrder) {
    // The editor gets a second D1 row and a row whose name differs only in case.
    platform::FlexGrid* eg = editor->FlexGridSchrottgrenzen;
    eg->setRows(5);
    const QStringList extra[] = {{"D1", "", "10", "0.1", "-0.1", "10", "10.1", "9.9"},
                                 {"d2", "", "5", "0.1", "-0.1", "5", "5.1", "4.9"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 8; ++c) eg->setTextMatrix(r + 3, c, extra[r][c]);
    ASSERT_TRUE(
        import->readFile(file("Name,Upper,Lower\r\nD1,10.3,9.7\r\nX9,1,0\r\n"
                              "D1,10.4,9.6\r\nD2,5.5,abc\r\n")));
    pick(1, 0);
    pick(1, 1);
    pick(0, 2);  // the limit roles' rows do not matter
    ASSERT_TRUE(import->but_Uebernehmen_Click());
    EXPECT_EQ(editorLimits(1), QStringList({"10.3", "9.7"}));
    EXPECT_EQ(editorLimits(2), QStringList({"5.5", "abc"}));
    EXPECT_EQ(editorLimits(3), QStringList({"10.4", "9.6"}));
    EXPECT_EQ(editorLimits(4), QStringList({"5.1", "4.9"}));
    EXPECT_FALSE(Import::isLoaded());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(QFile::exists(xmlPath()));
}

// The editor's text box lies over its current cell: after the take-over it shows the limit
// taken over, not the one before, which the write button would no longer write.
TEST_F(TextImport, TheEditorsTextBoxShowsTheLimitTakenOver) {
    editor->show();
    editor->FlexGridSchrottgrenzen->setCurrentCell(1, 6);
    ASSERT_EQ(editor->Text1->text(), QStringLiteral("10.1"));
    import->tbx_Trennzeichen->setText(QStringLiteral(";"));
    ASSERT_TRUE(import->readFile(file("D1;10.3;9.7\r\n")));
    pick(0, 0);
    pick(0, 1);
    pick(0, 2);
    ASSERT_TRUE(import->but_Uebernehmen_Click());
    EXPECT_EQ(editorLimits(1), QStringList({"10.3", "9.7"}));
    EXPECT_EQ(editor->Text1->text(), QStringLiteral("10.3"));
    // Typing on goes on from what the box shows.
    editor->Text1->setText(editor->Text1->text() + QStringLiteral("5"));
    EXPECT_EQ(editorLimits(1), QStringList({"10.35", "9.7"}));
}

// A field the file leaves empty (a short line, two separators in a row, blanks) holds no
// limit: the editor keeps the limit it has on that side, or the file would get an empty limit
// that no check can read.
TEST_F(TextImport, AnEmptyFieldKeepsTheEditorsLimit) {
    const struct {
        const char* what;
        const char* line;
        QStringList d1;
    } cases[] = {
        {"line ends before the lower limit", "D1;10.3", {"10.3", "9.9"}},
        {"name only", "D1", {"10.1", "9.9"}},
        {"empty upper field", "D1;;9.7", {"10.1", "9.7"}},
        {"blanks for the lower limit", "D1;10.3;  ", {"10.3", "9.9"}},
        {"both given", "D1;10.3;9.7", {"10.3", "9.7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Import::isLoaded()) editor->cmd_SchrottGraenzenImportieren_Click();
        import = Import::instance();
        grid = import->FlexGridSchrottgrenzenImport;
        editor->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("10.1"));
        editor->FlexGridSchrottgrenzen->setTextMatrix(1, 7, QStringLiteral("9.9"));
        import->tbx_Trennzeichen->setText(QStringLiteral(";"));
        ASSERT_TRUE(import->readFile(
            file(QByteArray("Name;Upper;Lower\r\n") + c.line + "\r\nD2;5.3;4.7\r\n")));
        pick(1, 0);
        pick(0, 1);
        pick(0, 2);
        ASSERT_TRUE(import->but_Uebernehmen_Click());
        EXPECT_EQ(editorLimits(1), c.d1);
        EXPECT_EQ(editorLimits(2), QStringList({"5.3", "4.7"}));
        // What the editor writes reads back in the check.
        ASSERT_TRUE(editor->cmd_SchrottGraenzenSchreiben_Click());
        scraplimits::setExceedDialogOpener([] {});
        platform::MessageBoxes::clearRecords();
        scraplimits::SchrottgrenzenPrueffen();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 2);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].UntereSchrottgrenze,
                         c.d1[1].toDouble());
    }
}

TEST_F(TextImport, RolesOutsideALaterImportAreRefused) {
    ASSERT_TRUE(import->readFile(file("D1,1,2,3\r\n")));
    pick(0, 0);
    pick(0, 3);
    pick(0, 2);
    ASSERT_TRUE(import->readFile(file("D1,1\r\n")));
    EXPECT_FALSE(import->but_Uebernehmen_Click());
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(editorLimits(1), QStringList({"10.1", "9.9"}));
    EXPECT_TRUE(Import::isLoaded());
}

// The refusal is the window's language line, read from each shipped file in its own code
// page (the design's German without one); it said the same English words in every language.
TEST_F(TextImport, TheRefusalOfRolesOutsideTheFileIsInTheWindowsLanguage) {
    const struct {
        const char* language;
        const char* text;
    } cases[] = {
        {"", "Die gewählten Spalten passen nicht zur gelesenen Datei."},
        {"English", "The chosen columns do not fit the file read."},
        {"German", "Die gewählten Spalten passen nicht zur gelesenen Datei."},
        {"French", "Les colonnes choisies ne correspondent pas au fichier lu."},
        {"Italian", "Le colonne scelte non corrispondono al file letto."},
        {"Portuguese", "As colunas escolhidas não correspondem ao arquivo lido."},
        {"Spanish", "Las columnas elegidas no corresponden al archivo leído."},
        {"Hungary", "A kiválasztott oszlopok nem illenek a beolvasott fájlhoz."},
        {"Polish", "Wybrane kolumny nie pasują do wczytanego pliku."},
        {"Czech", "Zvolené sloupce neodpovídají načtenému souboru."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        loadShippedLanguage(QString::fromUtf8(c.language));
        platform::MessageBoxes::clearRecords();
        ASSERT_TRUE(import->readFile(file("D1,1,2,3\r\n")));
        pick(0, 0);
        pick(0, 3);
        pick(0, 2);
        ASSERT_TRUE(import->readFile(file("D1,1\r\n")));
        EXPECT_FALSE(import->but_Uebernehmen_Click());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(QString::fromUtf8(c.text)))
            << qPrintable(boxTexts()[0]);
    }
}

}  // namespace
}  // namespace scraptest
