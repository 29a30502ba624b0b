#include "core/frm_Fensterpos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"

namespace core {

namespace {

const QString kForm = QStringLiteral("frm_Fensterpos");

// Lines of the dialog's language section that its messages use.
constexpr int kLineNoNumber = 12;
constexpr int kLineOutOfRange = 13;
constexpr int kLineNotStored = 14;

// A message line of the language file, or the built-in text while none is loaded (or the
// loaded file is older than the line).
QString messageText(int line, const QString& builtIn) {
    const QStringList& s = LanguageStrings.frm_WindowPositionSetup;
    if (blnLanguageLoaded && line < s.size()) return s.at(line);
    return builtIn;
}

QString crlf2() { return QStringLiteral("\r\n\r\n"); }

// A window edge a move can take (a typed 1E+30 would not fit into a pixel position).
bool movable(const std::optional<double>& twips) {
    return twips && std::isfinite(*twips) && std::abs(*twips) < 1e9;
}

}  // namespace

QPointer<frm_Fensterpos> frm_Fensterpos::loaded_;

frm_Fensterpos* frm_Fensterpos::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_Fensterpos; }, &frm_Fensterpos::Form_Load);
}

bool frm_Fensterpos::isLoaded() { return !loaded_.isNull(); }

void frm_Fensterpos::showModeless() {
    frm_Fensterpos* dialog = instance();
    core::BringUp(dialog);
}

frm_Fensterpos::frm_Fensterpos() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Fensterposition"));

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Frame1 = new QGroupBox(QStringLiteral("Fensterposition Hauptfenster"), this);
    named(Frame1, "Frame1");
    Label1 = new QLabel(QStringLiteral("Oben"), Frame1);
    named(Label1, "Label1");
    Label2 = new QLabel(QStringLiteral("Links"), Frame1);
    named(Label2, "Label2");
    Label3 = new QLabel(QStringLiteral("NEU"), Frame1);
    named(Label3, "Label3");
    Label4 = new QLabel(QStringLiteral("ALT"), Frame1);
    named(Label4, "Label4");
    txt_POS_TOP = new QLineEdit(Frame1);
    named(txt_POS_TOP, "txt_POS_TOP");
    txt_POS_LEFT = new QLineEdit(Frame1);
    named(txt_POS_LEFT, "txt_POS_LEFT");
    txt_POS_TOP_ALT = new QLineEdit(Frame1);
    named(txt_POS_TOP_ALT, "txt_POS_TOP_ALT");
    txt_POS_LEFT_ALT = new QLineEdit(Frame1);
    named(txt_POS_LEFT_ALT, "txt_POS_LEFT_ALT");
    // The stored column only shows what was stored when the dialog opened.
    txt_POS_TOP_ALT->setReadOnly(true);
    txt_POS_LEFT_ALT->setReadOnly(true);
    for (QLineEdit* field : {txt_POS_TOP, txt_POS_LEFT, txt_POS_TOP_ALT, txt_POS_LEFT_ALT})
        field->setAlignment(Qt::AlignRight);

    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(Label3, 0, 1, Qt::AlignHCenter);
    grid->addWidget(Label4, 0, 2, Qt::AlignHCenter);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(txt_POS_TOP, 1, 1);
    grid->addWidget(txt_POS_TOP_ALT, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(txt_POS_LEFT, 2, 1);
    grid->addWidget(txt_POS_LEFT_ALT, 2, 2);

    cmd_POS_LESEN = new QPushButton(QStringLiteral("aktuelle Position lesen"), this);
    named(cmd_POS_LESEN, "cmd_POS_LESEN");
    cmd_POS_SAVE = new QPushButton(QStringLiteral("OK"), this);
    named(cmd_POS_SAVE, "cmd_POS_SAVE");
    cmd_CANCEL = new QPushButton(QStringLiteral("Abbrechen"), this);
    named(cmd_CANCEL, "cmd_CANCEL");
    chAlwaysOnTop = new QCheckBox(QStringLiteral("Always on top"), this);
    named(chAlwaysOnTop, "chAlwaysOnTop");
    cmd_POS_LESEN->setAutoDefault(false);
    cmd_CANCEL->setAutoDefault(false);
    cmd_POS_SAVE->setDefault(true);
    connect(cmd_POS_LESEN, &QPushButton::clicked, this, &frm_Fensterpos::cmd_POS_LESEN_Click);
    connect(cmd_POS_SAVE, &QPushButton::clicked, this, &frm_Fensterpos::cmd_POS_SAVE_Click);
    connect(cmd_CANCEL, &QPushButton::clicked, this, &frm_Fensterpos::cmd_CANCEL_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmd_POS_SAVE);
    buttons->addWidget(cmd_CANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(cmd_POS_LESEN);
    layout->addWidget(chAlwaysOnTop);
    layout->addLayout(buttons);
}

frm_Fensterpos::~frm_Fensterpos() = default;

void frm_Fensterpos::Form_Load() {
    ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = LanguageStrings.frm_WindowPositionSetup;
        setWindowTitle(languageLine(s, 2));
        Frame1->setTitle(languageLine(s, 3));
        Label1->setText(languageLine(s, 4));
        Label2->setText(languageLine(s, 5));
        Label3->setText(languageLine(s, 6));
        Label4->setText(languageLine(s, 7));
        cmd_POS_LESEN->setText(languageLine(s, 8));
        cmd_POS_SAVE->setText(languageLine(s, 9));
        cmd_CANCEL->setText(languageLine(s, 10));
        chAlwaysOnTop->setText(languageLine(s, 11));
    });
    txt_POS_TOP->setText(QString::number(FensterTop));
    txt_POS_TOP_ALT->setText(QString::number(FensterTop));
    txt_POS_LEFT->setText(QString::number(FensterLeft));
    txt_POS_LEFT_ALT->setText(QString::number(FensterLeft));
    chAlwaysOnTop->setChecked(AlwaysOnTop == 1);
    if (AlwaysOnTop == 1) WindowOnTop(this, true);
}

std::optional<double> frm_Fensterpos::positionValue(const QString& text) {
    if (!platform::isNumeric(text)) return std::nullopt;
    try {
        return platform::toDouble(text);
    } catch (const platform::ComError&) {
        return std::nullopt;
    }
}

std::optional<qint16> frm_Fensterpos::checkedPosition(QLineEdit* field, const QLabel* heading) {
    const QString text = field->text();
    const QString where = crlf2() + heading->text() + QStringLiteral(": ") + text;
    QString problem;
    if (const std::optional<double> value = positionValue(text)) {
        try {
            return platform::toInt16(*value);
        } catch (const platform::ComError&) {
            problem = messageText(kLineOutOfRange,
                                  QStringLiteral("Die Position muss zwischen -32768 und 32767 "
                                                 "Twips liegen."));
        }
    } else {
        problem = messageText(
            kLineNoNumber, QStringLiteral("Bitte geben Sie die Position als Zahl in Twips ein."));
    }
    platform::MessageBoxes::show(problem + where, platform::mb::OKOnly + platform::mb::Exclamation,
                                 QString(), this);
    field->setFocus();
    field->selectAll();
    return std::nullopt;
}

void frm_Fensterpos::cmd_POS_LESEN_Click() {
    QWidget* main = FindForm(kMainWindowForm);
    if (!main) return;
    const QPoint pos = main->pos();
    txt_POS_TOP->setText(
        platform::numberToText(static_cast<float>(platform::pixelsToTwips(pos.y()))));
    txt_POS_LEFT->setText(
        platform::numberToText(static_cast<float>(platform::pixelsToTwips(pos.x()))));
}

bool frm_Fensterpos::cmd_POS_SAVE_Click() {
    const std::optional<qint16> top = checkedPosition(txt_POS_TOP, Label1);
    if (!top) return false;
    const std::optional<qint16> left = checkedPosition(txt_POS_LEFT, Label2);
    if (!left) return false;

    const qint16 oldTop = FensterTop;
    const qint16 oldLeft = FensterLeft;
    const qint16 oldOnTop = AlwaysOnTop;
    FensterTop = *top;
    FensterLeft = *left;
    AlwaysOnTop = chAlwaysOnTop->isChecked() ? 1 : 0;
    const QString path = appIniPath();
    try {
        WriteAppIni(path);
    } catch (const std::exception& e) {
        // Nothing changes when the new values cannot be kept.
        FensterTop = oldTop;
        FensterLeft = oldLeft;
        AlwaysOnTop = oldOnTop;
        const auto* com = dynamic_cast<const platform::ComError*>(&e);
        const QString reason = com ? com->description() : QString::fromLocal8Bit(e.what());
        platform::MessageBoxes::show(
            messageText(kLineNotStored,
                        QStringLiteral("Die Fensterposition konnte nicht gespeichert werden:")) +
                crlf2() + path + QStringLiteral("\r\n") + reason,
            platform::mb::OKOnly + platform::mb::Critical, QString(), this);
        return false;
    }
    // Other open windows keep their state until they are loaded again.
    WindowOnTop(FindForm(kMainWindowForm), AlwaysOnTop == 1);
    unload();
    ShowMainWindow();
    return true;
}

void frm_Fensterpos::cmd_CANCEL_Click() {
    if (QWidget* main = FindForm(kMainWindowForm)) {
        QPoint pos = main->pos();
        const std::optional<double> left = positionValue(txt_POS_LEFT->text());
        const std::optional<double> top = positionValue(txt_POS_TOP->text());
        if (movable(left)) pos.setX(platform::twipsToPixels(*left));
        if (movable(top)) pos.setY(platform::twipsToPixels(*top));
        // A typed place where no screen is would leave the operator without the main
        // window, and with it without the way back to this dialog.
        main->move(ReachablePosition(pos, main->size()));
    }
    unload();
    ShowMainWindow();
}

void frm_Fensterpos::unload() { core::unloadOnce(this, unloading_, loaded_); }

void frm_Fensterpos::closeEvent(QCloseEvent* event) {
    // The close box ends the same way as Cancel.
    if (!unloading_) cmd_CANCEL_Click();
    event->accept();
}

void frm_Fensterpos::reject() { close(); }

void frm_Fensterpos::keyPressEvent(QKeyEvent* event) {
    if (!HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace core
