#include "excelreport/frm_SavePartProgram.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <exception>

#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "excelreport/PartProgramCopy.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/FileNaming.h"

namespace excelreport {

namespace {

const QString kForm = QStringLiteral("frm_SavePartProgram");

using core::named;

}  // namespace

QPointer<frm_SavePartProgram> frm_SavePartProgram::loaded_;

frm_SavePartProgram* frm_SavePartProgram::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_SavePartProgram; }, &frm_SavePartProgram::Form_Load);
}

bool frm_SavePartProgram::isLoaded() { return !loaded_.isNull(); }

void frm_SavePartProgram::showModeless(std::function<void()> onClosed) {
    frm_SavePartProgram* dialog = instance();
    if (onClosed) dialog->onClosed_ = std::move(onClosed);
    core::BringUp(dialog);
}

frm_SavePartProgram::frm_SavePartProgram() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Messprogramm speichern"));
    Frame1 = named(new QGroupBox(QStringLiteral("Programmdaten"), this), "Frame1");
    Label1 = named(new QLabel(QStringLiteral("Programmname"), Frame1), "Label1");
    Label2 = named(new QLabel(QStringLiteral("Datum"), Frame1), "Label2");
    Label3 = named(new QLabel(QStringLiteral("Uhrzeit"), Frame1), "Label3");
    Label4 = named(new QLabel(QStringLiteral("Teilekennung"), Frame1), "Label4");
    lblProgramName = named(new QLabel(Frame1), "lblProgramName");
    lblProgramName->setTextFormat(Qt::PlainText);  // the host's program name as it stands
    lblDate = named(new QLabel(Frame1), "lblDate");
    lblTime = named(new QLabel(Frame1), "lblTime");
    txtPartNumber = named(new QLineEdit(Frame1), "txtPartNumber");
    auto* grid = new QGridLayout(Frame1);
    const std::array<std::pair<QLabel*, QWidget*>, 4> rows{
        {{Label1, lblProgramName}, {Label2, lblDate}, {Label3, lblTime}, {Label4, txtPartNumber}}};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "cmdCancel");
    cmdOK->setDefault(true);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frm_SavePartProgram::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_SavePartProgram::cmdCancel_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
}

frm_SavePartProgram::~frm_SavePartProgram() = default;

void frm_SavePartProgram::Form_Load() {
    core::ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = core::LanguageStrings.frm_SavePartProgram;
        setWindowTitle(core::languageLine(s, 2));
        Label1->setText(core::languageLine(s, 3));
        Label2->setText(core::languageLine(s, 4));
        Label3->setText(core::languageLine(s, 5));
        Label4->setText(core::languageLine(s, 6));
        cmdOK->setText(core::languageLine(s, 7));
        cmdOK->setToolTip(core::languageLine(s, 8));
        cmdCancel->setText(core::languageLine(s, 9));
        cmdCancel->setToolTip(core::languageLine(s, 10));
    });
    try {
        lblProgramName->setText(
            ProgramPathWithoutExtension(PartProgramFile(acquisition::TvxObjekte.TvxPartProg)));
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("Form_Load"), 20,
                          core::ErrorBox::CriticalSystemModal);
    }
    // Taken once, from one reading of the clock: the copy carries the moment of opening, and
    // its date and time belong together, even over midnight.
    const QDateTime opened = resultfiles::currentDateTime();
    lblDate->setText(resultfiles::GetDateString(opened));
    lblTime->setText(resultfiles::GetTimeString(opened));
    txtPartNumber->clear();
    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
}

QString frm_SavePartProgram::copyPath() const {
    return DatedCopyName(lblProgramName->text(), lblDate->text(), lblTime->text(),
                         txtPartNumber->text());
}

bool frm_SavePartProgram::cmdOK_Click() {
    const QString id = txtPartNumber->text();
    // The identification becomes part of a file name; a "/" would put the copy elsewhere.
    if (!PartIdentificationUsable(id)) {
        platform::MessageBoxes::show(
            QStringLiteral("The part identification \"%1\" cannot be part of a file name. "
                           "Please leave out \"/\".")
                .arg(id),
            platform::mb::Exclamation);
        return false;
    }
    if (lblProgramName->text().isEmpty()) {
        platform::MessageBoxes::show(QStringLiteral("No part program file is known."),
                                     platform::mb::Exclamation);
        return false;
    }
    try {
        // The window is modeless: the host may have another program open by now, whose
        // content must not go into a copy named after the one shown.
        const QString current =
            ProgramPathWithoutExtension(PartProgramFile(acquisition::TvxObjekte.TvxPartProg));
        if (current != lblProgramName->text()) {
            platform::MessageBoxes::show(
                QStringLiteral("The part program has changed since this window was opened:\r\n"
                               "%1\r\n%2\r\nNothing was saved. Please open the window again.")
                    .arg(lblProgramName->text(), current),
                platform::mb::Exclamation);
            return false;
        }
        SaveDatedCopy(acquisition::TvxObjekte.TvxPartProg, copyPath());
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdOK_Click"), 30,
                          core::ErrorBox::CriticalSystemModal);
        return false;
    }
    closeDialog();
    return true;
}

void frm_SavePartProgram::cmdCancel_Click() { closeDialog(); }

void frm_SavePartProgram::closeDialog() {
    if (!core::unloadOnce(this, closing_, loaded_)) return;
    core::ShowMainWindow();
    if (onClosed_) onClosed_();
}

void frm_SavePartProgram::closeEvent(QCloseEvent* event) {
    closeDialog();
    event->accept();
}

void frm_SavePartProgram::reject() { close(); }

void frm_SavePartProgram::keyPressEvent(QKeyEvent* event) {
    if (!core::HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace excelreport
