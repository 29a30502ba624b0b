#include "acquisition/Evaluation.h"

#include <algorithm>
#include <exception>

#include "acquisition/MainView.h"
#include "acquisition/ReaderSettings.h"
#include "acquisition/TypeNames.h"
#include "core/AdvFunctions.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

namespace acquisition {

namespace {

const QString kModule = QStringLiteral("mdl_MERKMALE_LESEN");
const QString kProcedure = QStringLiteral("fctEndProgram");

// Beyond a warning limit, and beyond the decimal it stands for (asked only when the first
// holds): the binary sums of nominal and tolerances can miss that decimal by a hair, which
// would make a value exactly on the limit critical.
bool above(double value, double limit, double magnitude) {
    return value > limit && value > platform::decimalResult(limit, magnitude);
}
bool below(double value, double limit, double magnitude) {
    return value < limit && value < platform::decimalResult(limit, magnitude);
}

}  // namespace

Status Classify(const Merkmal& record, double p) {
    if (record.ATol != 0.0) return Status::OutOfTolerance;
    if (IsNeverCriticalType(record.Typ)) return Status::Ok;
    const double r = record.OTol - record.UTol;
    if (r == 0.0) return Status::Critical;
    // The terms in this order: (100 - p) times R, then / 100, then (two-sided) / 2.
    const double margin = (100.0 - p) * r / 100.0;
    const double magnitude =
        std::max({std::fabs(record.Nennwert), std::fabs(record.OTol), std::fabs(record.UTol)});
    if (IsOneSidedType(record.Typ))
        return above(record.Messwert, (record.Nennwert + record.OTol) - margin, magnitude)
                   ? Status::Critical
                   : Status::Ok;
    const double upper = (record.Nennwert + record.OTol) - margin / 2.0;
    const double lower = (record.Nennwert + record.UTol) + margin / 2.0;
    return below(record.Messwert, lower, magnitude) || above(record.Messwert, upper, magnitude)
               ? Status::Critical
               : Status::Ok;
}

double TolerancePercentage() {
    QString text;
    try {
        text = settings::TolProzentFromStore();
    } catch (const std::exception&) {
        text.clear();
    }
    // Blanks are no value, as the settings dialog takes them (the settings file keeps them).
    if (text.trimmed().isEmpty()) return DefaultTolerancePercentage;
    try {
        // The settings file goes from station to station: "92.5" and "92,5" are 92.5 under
        // every locale, where the locale's own reading made one of them 925.
        return platform::toDoubleAnyDecimalSeparator(text);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, kProcedure, 10, core::ErrorBox::LogOnly);
        return DefaultTolerancePercentage;
    }
}

void ReportUnreadCommands() {
    // The records of these commands are missing from the list and from every output: the
    // operator must learn which, also in an unattended run (Debug.log).
    for (const QString& id : std::as_const(NichtGeleseneBefehle))
        core::writeDebugFile(QStringLiteral("Command %1 could not be read; it is missing from "
                                            "the list and from every output")
                                 .arg(id),
                             kModule, kProcedure, 85);
    QString heading;
    try {
        heading = texts::messageBox(55);
    } catch (const std::exception&) {
        heading = QStringLiteral(
            "These commands could not be read from Talvex; they are "
            "missing from the list and from every output:");
    }
    platform::MessageBoxes::show(
        heading + QStringLiteral("\r\n\r\n") + NichtGeleseneBefehle.join(QStringLiteral("\r\n")),
        platform::mb::Critical);
}

void fctEndProgram() {
    const double p = TolerancePercentage();
    MainView& view = mainView();
    if (blnEventModus) {
        // A failing list fill must not keep the run from its evaluation and its dispatch.
        try {
            view.fillCharacteristicList();
        } catch (const std::exception& e) {
            core::ReportError(e, kModule, kProcedure, 20, core::ErrorBox::LogOnly);
        }
    }
    int line = 30;
    try {
        // Counted afresh, so that a second evaluation of the same table gives the same counts.
        AnzOOT = 0;
        AnzKritisch = 0;
        for (Merkmal& m : Merkmale) {
            m.Kritisch = false;
            switch (Classify(m, p)) {
                case Status::OutOfTolerance:
                    ++AnzOOT;
                    break;
                case Status::Critical:
                    ++AnzKritisch;
                    m.Kritisch = true;
                    break;
                case Status::Ok:
                    break;
            }
        }
        line = 40;
        view.setCountLabel(CountLabel::Critical, QString::number(AnzKritisch));
        line = 50;
        AnzOK = AnzahlDerMerkmale() - AnzKritisch - AnzOOT;
        view.setCountLabel(CountLabel::Ok, QString::number(AnzOK));
        line = 60;
        if (AnzOOT > 0) {
            view.setLamp(Lamp::OutOfTolerance, LampRed);
            view.setCountLabel(CountLabel::OutOfTolerance, QString::number(AnzOOT));
        } else {
            view.setCountLabel(CountLabel::OutOfTolerance, QStringLiteral("0"));
            view.setLamp(AnzKritisch > 0 ? Lamp::Critical : Lamp::Ok,
                         AnzKritisch > 0 ? LampYellow : LampGreen);
        }
        // Before event mode goes off: switching it off runs the output, which ends an
        // unattended run, and the operator must learn first what is missing from it and
        // which values in it stand for texts that were no numbers.
        line = 65;
        if (!NichtGeleseneBefehle.isEmpty()) {
            // A failing report must not keep the run from its output.
            try {
                ReportUnreadCommands();
            } catch (const std::exception& e) {
                core::ReportError(e, kModule, kProcedure, line, core::ErrorBox::LogOnly);
            }
            NichtGeleseneBefehle.clear();
        }
        line = 67;
        if (blnNichtNumerisch) {
            QString text = texts::messageBox(52) + QStringLiteral("\r\n\r\n");
            for (const Merkmal& m : Merkmale)
                if (!m.Warnung.isEmpty()) text += m.ID + QStringLiteral("\r\n");
            platform::MessageBoxes::show(text, platform::mb::Critical);
        }
        line = 70;
        if (blnEventModus) view.toggleEventMode();
        line = 90;
        Zustand.blnThicknessGageBlock = false;
        blnNichtNumerisch = false;
        NichtNumerischID.clear();
        NichtGeleseneBefehle.clear();
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, kProcedure, line, core::ErrorBox::LogOnly);
    }
}

}  // namespace acquisition
