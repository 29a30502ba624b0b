#include "acquisition/HostConnection.h"

#include <QColor>
#include <exception>

#include "acquisition/HostMembers.h"
#include "acquisition/MainView.h"
#include "acquisition/ReaderSettings.h"
#include "automation/DBusHost.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ExitStatus.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

namespace acquisition {

namespace {

using namespace host;

const QString kModule = QStringLiteral("mdl_TALVEX_VERBINDEN");
const QString kFrame = QStringLiteral(" ----- ");
const QColor kBlack{0, 0, 0};
const QColor kRed{255, 0, 0};

std::shared_ptr<automation::HostConnector>& connectorSlot() {
    static std::shared_ptr<automation::HostConnector> connector;
    return connector;
}

void report(const std::exception& e, const QString& procedure, int line) {
    core::ReportError(e, kModule, procedure, line);
}

}  // namespace

void setHostConnector(std::shared_ptr<automation::HostConnector> connector) {
    connectorSlot() = std::move(connector);
}

automation::HostConnector& hostConnector() {
    if (!connectorSlot()) connectorSlot() = std::make_shared<automation::DBusConnector>();
    return *connectorSlot();
}

QString PathLessExtension(const QString& fullPath) {
    return fullPath.size() < 4 ? QString() : fullPath.chopped(4);
}

bool IsTvxRunning() { return hostConnector().hostWindowExists(); }

void ConnectToHostAhead() { hostConnector().connectAhead(); }

bool TvxConnect() {
    int line = 10;
    try {
        blnTvxVerbunden = false;
        TvxAttachError.clear();
        line = 20;
        if (!IsTvxRunning()) {
            // A bus that did not answer says nothing of the host: the log names that instead.
            TvxAttachError = hostConnector().lastCheckError();
            TvxObjekte.TvxApp = automation::Object();
            return false;
        }
        line = 30;
        TvxObjekte.TvxApp = hostConnector().createApplication();
        line = 40;
        const QString version = TvxObjekte.TvxApp.get(app::Version).toText();
        const qint16 number = platform::toInt16(version.left(4));
        line = 50;
        if (number < MinimumTvxVersion) {
            mainView().stopConnectionTimer();
            TvxDisconnect();
            const QString text =
                version + QStringLiteral(" is not supported for this version of application.");
            QString logged = text;
            logged.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            core::ReportError(0, logged, kModule, QStringLiteral("TvxConnect"), line,
                              core::ErrorBox::LogOnly);
            platform::MessageBoxes::show(QStringLiteral("Talvex ") + text, platform::mb::Critical);
            if (core::IsUnattendedStart())
                core::LogUnattendedEnd(
                    QStringLiteral("Talvex version ") + version + QStringLiteral(" is refused"),
                    kModule, QStringLiteral("TvxConnect"), line);
            core::endProgramAtOnce(core::kExitWithoutOutput);
            return false;
        }
        line = 60;
        blnTvxVerbunden = true;
        return true;
    } catch (const std::exception& e) {
        report(e, QStringLiteral("TvxConnect"), line);
        const auto* com = dynamic_cast<const platform::ComError*>(&e);
        TvxAttachError = com ? com->description() : QString::fromLocal8Bit(e.what());
        TvxObjekte.TvxApp = automation::Object();
        return false;
    }
}

bool TvxMrLoaded() {
    int line = 10;
    try {
        if (!blnTvxVerbunden) return false;
        line = 20;
        TvxObjekte.TvxPartProg = TvxObjekte.TvxApp.getObject(app::ActivePartProgram);
        if (TvxObjekte.TvxPartProg.isNothing()) return false;
        line = 30;
        if (TvxObjekte.TvxPartProg.get(program::Name).toText().isEmpty()) return false;
        line = 40;
        TvxObjekte.TvxCommands = TvxObjekte.TvxPartProg.getObject(program::CommandList);
        if (TvxObjekte.TvxCommands.isNothing()) return false;
        line = 50;
        PartProgPath = TvxObjekte.TvxPartProg.get(program::FullPath).toText();
        PartProgName = PathLessExtension(PartProgPath);
        return true;
    } catch (const std::exception& e) {
        report(e, QStringLiteral("TvxMrLoaded"), line);
        return false;
    }
}

bool CheckTvxConnection(bool blnMitMeldung) {
    const bool attached = TvxConnect();
    if (attached && TvxMrLoaded()) {
        GetTvxHeaderData();
        return true;
    }
    if (blnMitMeldung) {
        if (!texts::loaded()) {
            platform::MessageBoxes::show(QStringLiteral("Talvex Connection fails"),
                                         platform::mb::Exclamation);
        } else {
            const int first = attached ? 43 : 41;
            platform::MessageBoxes::show(texts::messageBox(first) + QStringLiteral("\r\n\r\n") +
                                             texts::messageBox(first + 1),
                                         platform::mb::Exclamation,
                                         QStringLiteral("Talvex Connection"));
        }
    }
    GetTvxHeaderData();
    return false;
}

void GetTvxHeaderData() {
    int line = 10;
    try {
        MainView& view = mainView();
        if (TvxMrLoaded() && blnTvxVerbunden) {
            line = 20;
            const automation::Object& pp = TvxObjekte.TvxPartProg;
            view.setFileNameLabelLook(kBlack, false);
            view.setProgramLabel(ProgramLabel::FileName, pp.get(program::FileName).toText());
            line = 30;
            view.setProgramLabel(ProgramLabel::ProgramName, pp.get(program::ProgramName).toText());
            view.setProgramLabel(ProgramLabel::Revision, pp.get(program::Revision).toText());
            view.setProgramLabel(ProgramLabel::DrawingNumber,
                                 pp.get(program::DrawingNumber).toText());
            return;
        }
        line = 40;
        const int message = TvxObjekte.TvxApp.isNothing() ? 41 : 43;
        view.setFileNameLabelLook(kRed, true);
        view.setProgramLabel(ProgramLabel::FileName, kFrame + texts::messageBox(message) + kFrame);
        line = 50;
        view.setProgramLabel(ProgramLabel::ProgramName, QString());
        view.setProgramLabel(ProgramLabel::Revision, QString());
        view.setProgramLabel(ProgramLabel::DrawingNumber, QString());
    } catch (const std::exception& e) {
        report(e, QStringLiteral("GetTvxHeaderData"), line);
    }
}

void TvxDisconnect() {
    TvxObjekte.TvxDimension = automation::Object();
    TvxObjekte.TvxComment = automation::Object();
    TvxObjekte.TvxAssignment = automation::Object();
    TvxObjekte.TvxCmd = automation::Object();
    TvxObjekte.TvxCommands = automation::Object();
    TvxObjekte.TvxPartProg = automation::Object();
    TvxObjekte.TvxApp = automation::Object();
}

}  // namespace acquisition
