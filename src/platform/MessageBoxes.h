#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace platform {

// Style word of a message box: one button set + one icon + default button + modality,
// added together as in MessageBoxes::show(text, mb::YesNo + mb::Question).
namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton1 = 0;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
inline constexpr int ApplicationModal = 0;
inline constexpr int SystemModal = 4096;
}  // namespace mb

enum class MsgButtons {
    OK = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5
};
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// One box as it was shown, with the answer it got.
struct MessageBoxRecord {
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int defaultButton = 1;     // 1 to 3
    bool systemModal = false;  // in front of every window
    QString title;             // the caption as shown (the default title when none given)
    MsgResult answer = MsgResult::OK;
};

QString toString(MsgIcon icon);  // "None", "Critical", "Question", "Exclamation", "Information"
QString toString(MsgButtons buttons);  // "OK", "OKCancel", "AbortRetryIgnore", "YesNoCancel", ...
QString toString(MsgResult result);    // "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"

// Every message box of the program goes through this service.
//
// Interactive runs show a real QMessageBox and wait for the user. The service is
// non-interactive (answers at once, never waits) when any of these holds:
//   - a script was set in-process (setScript), or MENSARIX_MSGBOX_SCRIPT names a file
//     of answers, one per line ("OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No",
//     their numbers 1-7, or "default"; blank lines and lines starting with "#" are
//     skipped); each box takes the next answer;
//   - MENSARIX_MSGBOX_RECORD is set;
//   - QT_QPA_PLATFORM is "offscreen" or "minimal", or there is no QApplication.
// Without a scripted answer (none left, or one that is not a button of the box) the
// box gets its default button.
//
// Every box is recorded in memory (records()) and, when MENSARIX_MSGBOX_RECORD names a
// file, appended to it as one UTF-8 line the moment it is answered:
//   icon=Critical<TAB>buttons=OK<TAB>default=1<TAB>modal=app<TAB>title=...<TAB>answer=OK<TAB>text=...
// where backslash, tab, CR and LF inside title and text are written \\ \t \r \n.
class MessageBoxes {
  public:
    // Shows a box; style is a sum of mb:: values; an empty title shows the default title.
    static MsgResult show(const QString& text, int style = mb::OKOnly,
                          const QString& title = QString(), QWidget* parent = nullptr);

    // The caption of boxes without a title of their own (the application title).
    static void setDefaultTitle(const QString& title);
    static QString defaultTitle();

    // True when boxes are shown to a person (see above).
    static bool interactive();

    // In-process control for tests: the answers of the next boxes, replacing any script.
    static void setScript(const QStringList& answers);
    // Forgets the in-process script and the records; the environment script is read
    // afresh at the next box.
    static void reset();
    // Answers of the script that were not used yet.
    static int remainingAnswers();

    static QList<MessageBoxRecord> records();
    static void clearRecords();

    // Sets up a shown box for a record: its text as plain text, title, icon, buttons and
    // default button.
    static void prepare(QMessageBox& box, const MessageBoxRecord& record);

    // Parses one record line of the record file (for tests that read the file).
    static bool parseRecordLine(const QString& line, MessageBoxRecord& record);
};

}  // namespace platform
