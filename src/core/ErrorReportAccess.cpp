#include "core/ErrorReportAccess.h"

#include <QtGlobal>

#include "core/AdvFunctions.h"

namespace core {
namespace {

ErrorReportHandler g_handler;
QList<ErrorReport> g_recorded;

ErrorBox toErrorBox(BoxStyle style) {
    switch (style) {
        case BoxStyle::Critical:
            return ErrorBox::Critical;
        case BoxStyle::CriticalSystemModal:
            return ErrorBox::CriticalSystemModal;
        case BoxStyle::NoIcon:
            return ErrorBox::NoIcon;
        case BoxStyle::LogOnly:
            break;
    }
    return ErrorBox::LogOnly;
}

}  // namespace

QString ErrorReport::message() const { return ErrorMessage(number, description, procedure, line); }

void reportError(long number, const QString& description, const QString& module,
                 const QString& procedure, int line, BoxStyle style) {
    const ErrorReport report{number, description, module, procedure, line, style};
    if (g_handler) {
        g_handler(report);
        return;
    }
    ReportError(number, description, module, procedure, line, toErrorBox(style));
}

void recordErrorReports() {
    g_handler = [](const ErrorReport& report) {
        g_recorded.append(report);
        qWarning("%s [%s]", qUtf8Printable(report.message()), qUtf8Printable(report.module));
    };
}

void setErrorReportHandler(ErrorReportHandler handler) { g_handler = std::move(handler); }

QList<ErrorReport> recordedErrorReports() { return g_recorded; }
void clearRecordedErrorReports() { g_recorded.clear(); }

}  // namespace core
