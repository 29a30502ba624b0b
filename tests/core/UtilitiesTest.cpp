/*
 * Tests core's file and window helpers. They cover the encoding guess from a byte-order mark and
 * the text read without that mark, empty and missing paths, checks on files and folders, opening
 * manuals and documents through a replaceable shell handler, and keeping a window on top. Errors
 * are observed through platform::MessageBoxes records and Debug.log lines rather than exceptions.
 * The fixture tests build on testsupport::CoreFixture, which supplies path(), dir and boxTexts().
 */
#include <QApplication>
#include <QDir>
#include <QWidget>

#include "CoreTestSupport.h"
#include "core/AdvFunctions.h"
#include "core/FileEncoding.h"
#include "core/Language.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"

using testsupport::writeBytes;

namespace {

// One case: the file's bytes, the charset name GetFileEncoding must return, and the text ReadFile
// must give with any mark removed.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
    const char* charset;
    QString text;
};

class FileEncoding : public testsupport::CoreFixture,
                     public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(FileEncoding, CharsetByMarkAndTextWithoutMark) {
    const EncodingCase& c = GetParam();
    writeBytes(path("f.txt"), c.bytes);
    EXPECT_EQ(core::GetFileEncoding(path("f.txt")), c.charset);
    const auto text = core::ReadFile(path("f.txt"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
    // A readable file must raise no message box.
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

// The charset is utf-8, unicode or unicodeFEFF for the three marks, and ascii for anything without
// a mark. So UTF-8 without its mark is not recognised, and each of its bytes is read as a separate
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileEncoding,
    ::testing::Values(
        EncodingCase{"Utf8Mark",
                     "\xEF\xBB\xBF[Sec]\r\nGr\xC3\xB6\xC3\x9F"
                     "e",
                     "utf-8", QString::fromUtf8("[Sec]\r\nGröße")},
        EncodingCase{"Utf16LEMark", QByteArray("\xFF\xFE[\x00\xD6\x00", 6), "unicode",
                     QString::fromUtf8("[Ö")},
        EncodingCase{"Utf16BEMark", QByteArray("\xFE\xFF\x00[\x00\xD6", 6), "unicodeFEFF",
                     QString::fromUtf8("[Ö")},
        EncodingCase{"Ansi",
                     "Gr\xF6\xDF"
                     "e\r\n",
                     "ascii", QString::fromUtf8("Größe\r\n")},
        EncodingCase{"Utf8WithoutMarkReadAsAnsi", "\xC3\xB6", "ascii", QString::fromUtf8("Ã¶")},
        // Read in chunks: the first byte beyond ASCII comes after the first.
        EncodingCase{"AnsiBeyondTheFirstChunk", QByteArray(70000, 'a') + "\xF6\xDF", "ascii",
                     QString(70000, u'a') + QString::fromUtf8("öß")},
        EncodingCase{"LongAscii", QByteArray(200000, 'k'), "ascii", QString(200000, u'k')},
        EncodingCase{"Empty", "", "ascii", ""}, EncodingCase{"OneByte", "x", "ascii", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

using Reading = testsupport::CoreFixture;

TEST_F(Reading, EmptyPathGivesNoValueAndMissingFileEmptyText) {
    // An empty path gives nullopt and no box.
    EXPECT_FALSE(core::ReadFile("").has_value());
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    // A missing file gives an empty string rather than nullopt.
    const auto text = core::ReadFile(path("none.txt"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
    // The encoding test and the read each report the missing file.
    EXPECT_EQ(boxTexts(),
              (QStringList{"Error 53 (File not found) in procedure GetFileEncoding, line 20.",
                           "Error 53 (File not found) in procedure ReadFile, line 20."}));
    // Every error box is critical and system-modal.
    for (const auto& r : platform::MessageBoxes::records()) {
        EXPECT_EQ(r.icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(r.systemModal);
    }
}

// Damaged Unicode text is read with replacement characters and one Debug.log line; no
// error stops the caller (language files, settings and K-field files are read this way).
TEST_F(Reading, UndecodableTextIsReadWithReplacementsAndLogged) {
    // Sends decode warnings to Debug.log; the handler is cleared again after the loop.
    core::installDecodeWarningLog();
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"broken UTF-8", "\xEF\xBB\xBF\xC3\x28", QStringLiteral("\uFFFD(")},
        {"UTF-16LE of odd length", QByteArray("\xFF\xFEO\0K\0!", 7), QStringLiteral("OK\uFFFD")},
        {"UTF-16BE of odd length", QByteArray("\xFE\xFF\0O\0", 5), QStringLiteral("O\uFFFD")},
    };
    int logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("bad.txt"), c.bytes);
        EXPECT_EQ(core::ReadFile(path("bad.txt")), std::optional<QString>(c.text));
        EXPECT_TRUE(boxTexts().isEmpty());
        const QStringList log =
            QString::fromLatin1(testsupport::readBytes(path("Debug.log"))).split("\r\n");
        // Each case adds one CRLF-ended line, so after n cases the split gives n lines plus an
        // empty tail.
        EXPECT_EQ(log.size(), ++logged + 1);
        EXPECT_TRUE(log[logged - 1].contains("replacement characters; mdl_FileEncoding"))
            << log[logged - 1].toStdString();
    }
    platform::TextCodec::setDecodeWarning({});
}

TEST_F(Reading, FileAndFolderTests) {
    writeBytes(path("empty"), "");
    writeBytes(path("full"), "x");
    EXPECT_FALSE(core::FileExistsNonEmpty(path("empty")));
    EXPECT_TRUE(core::FileExistsNonEmpty(path("full")));
    // A folder is not a non-empty file, a file is not a folder, and an empty path is no folder.
    EXPECT_FALSE(core::FileExistsNonEmpty(dir.path()));
    EXPECT_FALSE(core::FileExistsNonEmpty(path("none")));
    EXPECT_TRUE(core::FolderExists(dir.path()));
    EXPECT_FALSE(core::FolderExists(path("full")));
    EXPECT_FALSE(core::FolderExists(""));
}

// Replaces the shell-open handler with one that records each target and reports success, and
// clears it in TearDown so later tests open nothing.
class Manual : public testsupport::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        platform::SetShellOpenHandler([this](const QString& target) {
            opened << target;
            return true;
        });
    }
    void TearDown() override {
        platform::SetShellOpenHandler({});
        CoreFixture::TearDown();
    }
    QStringList opened;
};

TEST_F(Manual, OpensTheManualOfTheLanguageInInteractiveRunsOnly) {
    // Manuals are looked up in Docs under the program folder.
    const QString docs = platform::ProgramFolder() + "/Docs/";
    core::AktuelleSprache = "German";
    core::ManualOpen(nullptr);
    core::AktuelleSprache = "English";
    core::ManualOpen(nullptr);
    core::AktuelleSprache = "";
    // An empty language opens the English manual, as the third expected entry shows.
    core::ManualOpen(nullptr);
    // With start option 1 set to A, the fourth call opens nothing, so three targets come from four
    // calls.
    core::Startoptionen.set(1, "A");
    core::ManualOpen(nullptr);
    EXPECT_EQ(opened, (QStringList{docs + "Bedienerhandbuch.pdf", docs + "User Manual.pdf",
                                   docs + "User Manual.pdf"}));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    // ShellOpen hands the target to the handler unchanged and leaves no override cursor behind.
    core::ShellOpen(nullptr, "/tmp/report.xlsx");
    EXPECT_EQ(opened.back(), "/tmp/report.xlsx");
    EXPECT_FALSE(QApplication::overrideCursor());
}

// WindowOnTop switches the stays-on-top flag and keeps the window visible with its geometry;
// IsFormLoaded matches object names without regard to case.
TEST(Windows, OnTopKeepsGeometryAndFormsAreFoundByName) {
    QWidget window;
    window.setObjectName("frm_About");
    window.setGeometry(100, 120, 300, 200);
    window.show();
    const QRect before = window.geometry();
    core::WindowOnTop(&window, true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    core::WindowOnTop(&window, false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.geometry(), before);

    EXPECT_TRUE(core::IsFormLoaded("FRM_ABOUT"));
    EXPECT_FALSE(core::IsFormLoaded("frm_Fensterpos"));
    window.hide();  // hidden windows are still loaded
    EXPECT_TRUE(core::IsFormLoaded("frm_about"));
}

}  // namespace
