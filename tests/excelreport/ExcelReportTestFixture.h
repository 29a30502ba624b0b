#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "CoreTestFixture.h"
#include "core/AppStart.h"
#include "core/Globals.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/ReportLayout.h"
#include "platform/ComError.h"
#include "platform/TextCodec.h"

namespace excelreporttest {

// The core fixture's fresh world, plus: no Excel references, the default Excel backend,
// no caption setter or command disabler, the derived layout state back to its start.
class ExcelReportFixture : public coretest::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        core::WorkingDir = data_;
        core::blnDebugmode = false;
        core::ReleaseExcelObjects();
        excelreport::setExcelBackend({});
        excelreport::setExcelCommandsDisabler([this] { ++disabled_; });
        excelreport::setMainCaptionSetter([this](const QString& c) { captions_.append(c); });
        excelreport::OffeneMappen.clear();
        excelreport::EXCELInstallationGefunden = false;
        excelreport::FormularPfad.clear();
        excelreport::MaxSpalten = 0;
        excelreport::MesswertSpalten.clear();
        excelreport::KopfdatenZeilen.clear();
        excelreport::KopfdatenSpalten.clear();
        excelreport::blnKopfdaten = false;
    }
    void TearDown() override {
        core::ReleaseExcelObjects();
        excelreport::setExcelBackend({});
        excelreport::setExcelCommandsDisabler({});
        excelreport::setMainCaptionSetter({});
        CoreFixture::TearDown();
    }

    static void writeLines(const QString& path, const QStringList& lines) {
        writeBytes(path, platform::TextCodec::encodeAnsi(platform::joinLinesCrLf(lines)));
    }

    QString debugLog() const {
        return platform::TextCodec::decodeAnsi(readBytes(QDir(data_).filePath("Debug.log")));
    }

    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts.append(r.text);
        return texts;
    }

    // A description file's lines: distinct cell values, `names` header-data names, and the
    // ten program-header and page cells cut off after `groups` of their three groups.
    static QStringList descriptionLines(const QStringList& names, int groups = 3) {
        QStringList lines{"K", "J",  "B", "M", "20", "C", "D", "F-H", "L", "E", "40",
                          "5", "-1", "2", "3", "N",  "O", "P", "Q",   "R", "S", "T"};
        for (int j = 1; j <= names.size(); ++j) lines.append(QString::number(j));
        for (int j = 1; j <= names.size(); ++j) lines.append("VM");
        lines.append("A");
        const QList<QStringList> groupLines{
            {"1", "B"}, {"2", "C", "3", "D"}, {"E", "60", "F", "60"}};
        for (int g = 0; g < groups; ++g) lines += groupLines[g];
        if (!names.isEmpty() || groups < 3) lines.append("[Kopfdaten]");
        lines += names;
        return lines;
    }

    int disabled_ = 0;
    QStringList captions_;
};

}  // namespace excelreporttest
