/*
 * Shows message boxes, or answers them without a person, and keeps a record of each.
 * MessageBoxes::show decodes a style number into buttons, icon, default button and modality. When
 * a person can answer, askPerson shows a QMessageBox built by prepare; otherwise the answer is the
 * default button, or the next answer of a script. The script is either set in process by setScript
 * or read once from the file named in MENSARIX_MSGBOX_SCRIPT. Every box is appended to the
 * process-wide State and, when MENSARIX_MSGBOX_RECORD names a file, written there as a
 * tab-separated line that parseRecordLine reads back. reset returns State to its start.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

// Process-wide state shared by every call, reached only through state(); script answers are used
// in order from next, and records grow until reset or clearRecords.
struct State {
    QString defaultTitle;
    bool scriptLoaded = false;  // the script (in-process or from the environment) is known
    // Set by setScript; it makes interactive() false even when no environment variable is set.
    bool inProcessScript = false;
    QStringList script;
    int next = 0;
    QList<MessageBoxRecord> records;
};

State& state() {
    static State s;
    return s;
}

// Reads the environment script at most once until reset clears scriptLoaded; after setScript it
// does nothing, so an in-process script is never replaced by the file. Lines are trimmed, and
// empty lines and lines starting with "#" are skipped.
void loadEnvironmentScript(State& s) {
    if (s.scriptLoaded) return;
    s.scriptLoaded = true;
    s.script.clear();
    s.next = 0;
    const QString file = qEnvironmentVariable("MENSARIX_MSGBOX_SCRIPT");
    if (file.isEmpty() || !FileExists(file)) return;
    try {
        for (const QString& raw : splitLines(QString::fromUtf8(ReadAllBytes(file)))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            s.script << line;
        }
    } catch (...) {
        // An unreadable script leaves every box at its default button.
    }
}

// The order here is the order of the buttons on the box and the order defaultButton counts in from
// 1; for YesNoCancel, a defaultButton of 2 means No.
QList<MsgResult> buttonsOf(MsgButtons b) {
    switch (b) {
        case MsgButtons::OK:
            return {MsgResult::OK};
        case MsgButtons::OKCancel:
            return {MsgResult::OK, MsgResult::Cancel};
        case MsgButtons::AbortRetryIgnore:
            return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
        case MsgButtons::YesNoCancel:
            return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
        case MsgButtons::YesNo:
            return {MsgResult::Yes, MsgResult::No};
        case MsgButtons::RetryCancel:
            return {MsgResult::Retry, MsgResult::Cancel};
    }
    return {MsgResult::OK};
}

// A number from 1 to 7 is cast straight to MsgResult, so script and record numbers must match the
// enum's values; 0, 8 or any other number give nothing. Other text is matched against the toString
// names without regard to case, so "yes" and "Yes" both work.
std::optional<MsgResult> parseAnswer(const QString& token) {
    bool isNumber = false;
    const int n = token.toInt(&isNumber);
    if (isNumber) {
        if (n >= 1 && n <= 7) return static_cast<MsgResult>(n);
        return std::nullopt;
    }
    for (int i = 1; i <= 7; ++i)
        if (token.compare(toString(static_cast<MsgResult>(i)), Qt::CaseInsensitive) == 0)
            return static_cast<MsgResult>(i);
    return std::nullopt;
}

// Escapes the backslash and the tab and line-break characters, so a title or text cannot add a
// field or a line to a record line. The backslash itself is doubled so that unescapeField can undo
// the escaping: "a\b" becomes "a\\b", not a tab.
QString escapeField(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An unknown escape gives its second character, so "\\" gives one backslash; a lone backslash at
// the end is kept as it is.
QString unescapeField(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        out += c == QLatin1Char('t')   ? QChar('\t')
               : c == QLatin1Char('r') ? QChar('\r')
               : c == QLatin1Char('n') ? QChar('\n')
                                       : c;
    }
    return out;
}

// The seven fields in the order, and with the keys, that parseRecordLine requires. Only title and
// text are escaped, because the other fields come from fixed names and numbers.
QString recordLine(const MessageBoxRecord& r) {
    return QStringLiteral(
               "icon=%1\tbuttons=%2\tdefault=%3\tmodal=%4\ttitle=%5\tanswer=%6\ttext=%7\n")
        .arg(toString(r.icon), toString(r.buttons), QString::number(r.defaultButton),
             r.systemModal ? QStringLiteral("system") : QStringLiteral("app"), escapeField(r.title),
             toString(r.answer), escapeField(r.text));
}

QMessageBox::StandardButton standardButtonOf(MsgResult a) {
    switch (a) {
        case MsgResult::OK:
            return QMessageBox::Ok;
        case MsgResult::Cancel:
            return QMessageBox::Cancel;
        case MsgResult::Abort:
            return QMessageBox::Abort;
        case MsgResult::Retry:
            return QMessageBox::Retry;
        case MsgResult::Ignore:
            return QMessageBox::Ignore;
        case MsgResult::Yes:
            return QMessageBox::Yes;
        case MsgResult::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Maps the clicked button back to an answer by comparing it with the box's standard button for
// each answer of this button set.
MsgResult askPerson(const MessageBoxRecord& r, QWidget* parent) {
    QMessageBox box(parent);
    MessageBoxes::prepare(box, r);
    box.exec();
    const QList<MsgResult> answers = buttonsOf(r.buttons);
    for (MsgResult a : answers)
        if (box.clickedButton() && box.clickedButton() == box.button(standardButtonOf(a))) return a;
    // Closed with Escape or the close box: Cancel when the box has it, else its default.
    if (answers.contains(MsgResult::Cancel)) return MsgResult::Cancel;
    return answers[qBound(1, r.defaultButton, static_cast<int>(answers.size())) - 1];
}

}  // namespace

// Buttons are added in buttonsOf order, so buttons[def - 1] is the same button that the default
// answer of show refers to.
void MessageBoxes::prepare(QMessageBox& box, const MessageBoxRecord& r) {
    // Messages carry names, paths and texts from files and the host: shown as they stand,
    // never read as markup (a "<" in a name would otherwise hide text or load a resource).
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    box.setWindowTitle(r.title);
    switch (r.icon) {
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    const QList<MsgResult> answers = buttonsOf(r.buttons);
    QList<QPushButton*> buttons;
    for (MsgResult a : answers) buttons << box.addButton(standardButtonOf(a));
    const int def = qBound(1, r.defaultButton, static_cast<int>(buttons.size()));
    box.setDefaultButton(buttons[def - 1]);
    // System modality is shown as a window that stays on top; the box itself is always
    // application-modal.
    if (r.systemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
}

// These names are written into record lines and matched by parseAnswer and parseRecordLine, so
// renaming one stops older record files from parsing.
QString toString(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QStringLiteral("None");
        case MsgIcon::Critical:
            return QStringLiteral("Critical");
        case MsgIcon::Question:
            return QStringLiteral("Question");
        case MsgIcon::Exclamation:
            return QStringLiteral("Exclamation");
        case MsgIcon::Information:
            return QStringLiteral("Information");
    }
    return QString();
}

QString toString(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OK:
            return QStringLiteral("OK");
        case MsgButtons::OKCancel:
            return QStringLiteral("OKCancel");
        case MsgButtons::AbortRetryIgnore:
            return QStringLiteral("AbortRetryIgnore");
        case MsgButtons::YesNoCancel:
            return QStringLiteral("YesNoCancel");
        case MsgButtons::YesNo:
            return QStringLiteral("YesNo");
        case MsgButtons::RetryCancel:
            return QStringLiteral("RetryCancel");
    }
    return QString();
}

QString toString(MsgResult result) {
    switch (result) {
        case MsgResult::OK:
            return QStringLiteral("OK");
        case MsgResult::Cancel:
            return QStringLiteral("Cancel");
        case MsgResult::Abort:
            return QStringLiteral("Abort");
        case MsgResult::Retry:
            return QStringLiteral("Retry");
        case MsgResult::Ignore:
            return QStringLiteral("Ignore");
        case MsgResult::Yes:
            return QStringLiteral("Yes");
        case MsgResult::No:
            return QStringLiteral("No");
    }
    return QString();
}

// Style bits: 0x7 selects the buttons, 0x70 the icon, and 0x300 the default button. For example,
// default bits 0x200 give defaultButton 3; with a two-button set, 3 is more than 2, so it falls
// back to 1.
MsgResult MessageBoxes::show(const QString& text, int style, const QString& title,
                             QWidget* parent) {
    State& s = state();
    MessageBoxRecord r;
    r.text = text;
    const int buttonBits = style & 0x7;
    // The button values 6 and 7 have no button set and become OK.
    r.buttons = buttonBits <= 5 ? static_cast<MsgButtons>(buttonBits) : MsgButtons::OK;
    const int iconBits = style & 0x70;
    // The icon bits are cast straight to MsgIcon, so 16, 32, 48 and 64 must be the enum's values;
    // any other value, 0 included, gives no icon.
    r.icon = (iconBits == 16 || iconBits == 32 || iconBits == 48 || iconBits == 64)
                 ? static_cast<MsgIcon>(iconBits)
                 : MsgIcon::None;
    r.defaultButton = 1 + ((style & 0x300) >> 8);
    const int buttonCount = static_cast<int>(buttonsOf(r.buttons).size());
    if (r.defaultButton > buttonCount) r.defaultButton = 1;
    r.systemModal = (style & mb::SystemModal) != 0;
    r.title = title.isEmpty() ? defaultTitle() : title;

    const QList<MsgResult> answers = buttonsOf(r.buttons);
    // A script answer is used only if the box has that button. It is used up either way, so an
    // answer such as Retry on a YesNo box leaves the default in place and does not shift later
    // answers.
    if (interactive()) {
        r.answer = askPerson(r, parent);
    } else {
        r.answer = answers[r.defaultButton - 1];
        loadEnvironmentScript(s);
        if (s.next < s.script.size()) {
            const auto scripted = parseAnswer(s.script[s.next++]);
            if (scripted && answers.contains(*scripted)) r.answer = *scripted;
        }
    }
    // Kept in memory whether or not a record file is named, so tests can read the boxes through
    // records().
    s.records.append(r);
    // Read at every call, so the record file can be turned on or off while the program runs.
    const QString recordFile = qEnvironmentVariable("MENSARIX_MSGBOX_RECORD");
    if (!recordFile.isEmpty()) {
        try {
            AppendToFile(recordFile, recordLine(r).toUtf8(), AppendSync::Write);
        } catch (...) {
            // The record is a test aid; a failure to write it must not change the run.
        }
    }
    return r.answer;
}

void MessageBoxes::setDefaultTitle(const QString& title) { state().defaultTitle = title; }

// An empty title set here means the application's name is used.
QString MessageBoxes::defaultTitle() {
    const State& s = state();
    if (!s.defaultTitle.isEmpty()) return s.defaultTitle;
    return QCoreApplication::applicationName();
}

// Any script, a record file, the offscreen or minimal platform, or an application that is not a
// QApplication means nobody can answer, and show then takes scripted or default answers.
bool MessageBoxes::interactive() {
    const State& s = state();
    if (s.inProcessScript) return false;
    if (!qEnvironmentVariable("MENSARIX_MSGBOX_SCRIPT").isEmpty()) return false;
    if (!qEnvironmentVariable("MENSARIX_MSGBOX_RECORD").isEmpty()) return false;
    const QString qpa = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qpa.startsWith(QLatin1String("offscreen")) || qpa.startsWith(QLatin1String("minimal")))
        return false;
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Replaces any environment script; because scriptLoaded is set, the file is not read until reset.
void MessageBoxes::setScript(const QStringList& answers) {
    State& s = state();
    s.script = answers;
    s.next = 0;
    s.scriptLoaded = true;
    s.inProcessScript = true;
}

// The next show or remainingAnswers reads the environment script afresh.
void MessageBoxes::reset() {
    State& s = state();
    s.script.clear();
    s.next = 0;
    s.scriptLoaded = false;
    s.inProcessScript = false;
    s.records.clear();
}

// May load the environment script first, so it counts the file's unused answers even before any
// box was shown.
int MessageBoxes::remainingAnswers() {
    State& s = state();
    loadEnvironmentScript(s);
    return static_cast<int>(s.script.size()) - s.next;
}

QList<MessageBoxRecord> MessageBoxes::records() { return state().records; }

void MessageBoxes::clearRecords() { state().records.clear(); }

// Needs exactly seven tab-separated fields, each starting with the key that recordLine gives it in
// that position. Escaping keeps tabs out of the title and text, so a field count of seven holds. A
// default that is not a number reads as 0, and any modal value other than "system" reads as false.
// The record is assigned only on success.
bool MessageBoxes::parseRecordLine(const QString& line, MessageBoxRecord& record) {
    QString l = line;
    while (l.endsWith(QLatin1Char('\n')) || l.endsWith(QLatin1Char('\r'))) l.chop(1);
    const QStringList fields = l.split(QLatin1Char('\t'));
    if (fields.size() != 7) return false;
    MessageBoxRecord r;
    bool ok = true;
    auto field = [&](int i, const char* key) {
        const QString prefix = QLatin1String(key) + QLatin1Char('=');
        if (!fields[i].startsWith(prefix)) ok = false;
        return fields[i].mid(prefix.size());
    };
    const QString icon = field(0, "icon"), buttons = field(1, "buttons"), def = field(2, "default"),
                  modal = field(3, "modal"), title = field(4, "title"), answer = field(5, "answer"),
                  text = field(6, "text");
    if (!ok) return false;
    bool found = false;
    for (MsgIcon i : {MsgIcon::None, MsgIcon::Critical, MsgIcon::Question, MsgIcon::Exclamation,
                      MsgIcon::Information})
        if (toString(i) == icon) r.icon = i, found = true;
    if (!found) return false;
    found = false;
    // Tries the values 0 to 5 as MsgButtons, the same range that show accepts from the style bits.
    for (int b = 0; b <= 5; ++b)
        if (toString(static_cast<MsgButtons>(b)) == buttons)
            r.buttons = static_cast<MsgButtons>(b), found = true;
    if (!found) return false;
    const auto a = parseAnswer(answer);
    if (!a) return false;
    r.answer = *a;
    r.defaultButton = def.toInt();
    r.systemModal = modal == QLatin1String("system");
    r.title = unescapeField(title);
    r.text = unescapeField(text);
    record = r;
    return true;
}

}  // namespace platform
