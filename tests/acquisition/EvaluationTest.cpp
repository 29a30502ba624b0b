#include <gtest/gtest.h>

#include <QLocale>

#include "AcquisitionTestSupport.h"
#include "acquisition/Evaluation.h"
#include "platform/Registry.h"

using namespace acquisition;

namespace {

Merkmal record(const QString& typ, double nominal, double otol, double utol, double measured,
               double atol = 0.0) {
    Merkmal m;
    m.Typ = typ;
    m.Nennwert = nominal;
    m.OTol = otol;
    m.UTol = utol;
    m.Messwert = measured;
    m.ATol = atol;
    return m;
}

const char* name(Status s) {
    switch (s) {
        case Status::Ok:
            return "OK";
        case Status::Critical:
            return "critical";
        case Status::OutOfTolerance:
            return "out of tolerance";
    }
    return "?";
}

TEST(Classify, WarningLimitsAtTheTolerancePercentage) {
    struct Case {
        const char* typ;
        double nominal, otol, utol, measured, atol, p;
        Status expected;
    };
    const Case cases[] = {
        // Two-sided, 100 +/- 10 at 90 %: warning limits 91 and 109, on the limit is OK.
        {"X_LOCATION", 100, 10, -10, 109, 0, 90, Status::Ok},
        {"X_LOCATION", 100, 10, -10, 109.5, 0, 90, Status::Critical},
        {"X_LOCATION", 100, 10, -10, 91, 0, 90, Status::Ok},
        {"X_LOCATION", 100, 10, -10, 90.5, 0, 90, Status::Critical},
        {"X_LOCATION", 100, 10, -10, 110, 0, 90, Status::Critical},
        {"X_LOCATION", 100, 10, -10, 110.5, 0.5, 90, Status::OutOfTolerance},
        {"X_LOCATION", 100, 10, -10, 100, 0, 90, Status::Ok},
        // 80 % moves the limits to 92 and 108.
        {"X_LOCATION", 100, 10, -10, 108, 0, 80, Status::Ok},
        {"X_LOCATION", 100, 10, -10, 108.5, 0, 80, Status::Critical},
        {"X_LOCATION", 100, 10, -10, 92, 0, 80, Status::Ok},
        {"X_LOCATION", 100, 10, -10, 91.5, 0, 80, Status::Critical},
        // One-sided, 0 / +20: only the upper warning limit (18 at 90 %, 16 at 80 %).
        {"FLATNESS", 0, 20, 0, 18, 0, 90, Status::Ok},
        {"FLATNESS", 0, 20, 0, 18.5, 0, 90, Status::Critical},
        {"FLATNESS", 0, 20, 0, -5, 0, 90, Status::Ok},
        {"FLATNESS", 0, 20, 0, 16, 0, 80, Status::Ok},
        {"FLATNESS", 0, 20, 0, 16.5, 0, 80, Status::Critical},
        {"TRUE_DIAM_LOCATION", 0, 0.1, 0, 0.095, 0, 90, Status::Critical},
        // Type names compare exactly: lower case is two-sided.
        {"flatness", 0, 20, 0, 0.5, 0, 90, Status::Critical},
        {"FLATNESS", 0, 20, 0, 0.5, 0, 90, Status::Ok},
        // The true locations are never critical, but can be out of tolerance.
        {"TRUE_X_LOCATION", 60, 0, 0, 60.5, 0, 90, Status::Ok},
        {"TRUE_PR_LOCATION", 60, 0.1, -0.1, 60.099, 0, 90, Status::Ok},
        {"TRUE_X_LOCATION", 60, 0.1, -0.1, 60.5, 0.4, 90, Status::OutOfTolerance},
        {"TRUE_X_LOCATION", 60, 0.1, -0.1, 59.5, -0.4, 90, Status::OutOfTolerance},
        // An empty band is critical whatever the value.
        {"X_LOCATION", 5, 0, 0, 5, 0, 90, Status::Critical},
        {"", 5, 0.1, 0.1, 5.1, 0, 90, Status::Critical},
    };
    for (const Case& c : cases) {
        const Status s =
            Classify(record(c.typ, c.nominal, c.otol, c.utol, c.measured, c.atol), c.p);
        EXPECT_EQ(s, c.expected) << c.typ << " " << c.nominal << " +" << c.otol << "/" << c.utol
                                 << " measured " << c.measured << " at " << c.p
                                 << " %: " << name(s);
    }
}

// Values with five decimals exactly on a warning limit whose decimal the binary sum of
// nominal and tolerances misses by a hair: on the limit is OK, the next decimal beyond it is
// critical.
TEST(Classify, AValueOnAWarningLimitOfDecimalsIsNotCritical) {
    struct Case {
        const char* typ;
        double nominal, otol, utol, measured, p;
        Status expected;
    };
    const Case cases[] = {
        // 12 +0.05/-0.02 at 90 %: lower warning limit 11.9835.
        {"X_LOCATION", 12, 0.05, -0.02, 11.9835, 90, Status::Ok},
        {"X_LOCATION", 12, 0.05, -0.02, 11.98349, 90, Status::Critical},
        // 0.7 +/-0.1 at 90 %: upper warning limit 0.79; at 100 % the tolerance limit 0.8.
        {"X_LOCATION", 0.7, 0.1, -0.1, 0.79, 90, Status::Ok},
        {"X_LOCATION", 0.7, 0.1, -0.1, 0.79001, 90, Status::Critical},
        {"X_LOCATION", 0.7, 0.1, -0.1, 0.8, 100, Status::Ok},
        {"X_LOCATION", 0.7, 0.1, -0.1, 0.80001, 100, Status::Critical},
        // One-sided 0 / +0.7 at 90 %: warning limit 0.63.
        {"FLATNESS", 0, 0.7, 0, 0.63, 90, Status::Ok},
        {"FLATNESS", 0, 0.7, 0, 0.63001, 90, Status::Critical},
        // Limits near 0 from larger terms: -0.00924 + 0.009 at 100 % is -0.00024.
        {"FLATNESS", -0.00924, 0.009, -1, -0.00024, 100, Status::Ok},
        {"FLATNESS", -0.00924, 0.009, -1, -0.00023, 100, Status::Critical},
        {"X_LOCATION", -0.0061, 0.14, -0.001, -0.00005, 90, Status::Ok},
        {"X_LOCATION", -0.0061, 0.14, -0.001, -0.00006, 90, Status::Critical},
    };
    for (const Case& c : cases) {
        const Status s = Classify(record(c.typ, c.nominal, c.otol, c.utol, c.measured), c.p);
        EXPECT_EQ(s, c.expected) << c.typ << " " << c.nominal << " +" << c.otol << "/" << c.utol
                                 << " measured " << c.measured << " at " << c.p
                                 << " %: " << name(s);
    }
}

class Evaluation : public acqtest::AcquisitionFixture {
  protected:
    void fill(std::initializer_list<Merkmal> records) {
        for (const Merkmal& m : records) Merkmale.append() = m;
    }
};

TEST_F(Evaluation, CountsLabelsAndTheOneLampThatFits) {
    struct Case {
        std::vector<double> measured;  // nominal 100 +/- 10; above 110 out of tolerance
        int oot, critical, ok;
        Lamp lamp;
        QColor colour;
    };
    const Case cases[] = {
        {{100, 101}, 0, 0, 2, Lamp::Ok, LampGreen},
        {{100, 109.5}, 0, 1, 1, Lamp::Critical, LampYellow},
        {{111, 109.5, 100}, 1, 1, 1, Lamp::OutOfTolerance, LampRed},
        {{}, 0, 0, 0, Lamp::Ok, LampGreen},
    };
    for (const Case& c : cases) {
        Merkmale.clear();
        view.lamps.clear();
        for (double v : c.measured) fill({record("X_LOCATION", 100, 10, -10, v, v > 110 ? 1 : 0)});
        fctEndProgram();
        EXPECT_EQ(AnzOOT, c.oot);
        EXPECT_EQ(AnzKritisch, c.critical);
        EXPECT_EQ(AnzOK, c.ok);
        EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], QString::number(c.oot));
        EXPECT_EQ(view.counts[CountLabel::Critical], QString::number(c.critical));
        EXPECT_EQ(view.counts[CountLabel::Ok], QString::number(c.ok));
        ASSERT_EQ(view.lamps.size(), 1);  // the others keep their state
        EXPECT_EQ(view.lamps.value(c.lamp), c.colour);
    }
}

TEST_F(Evaluation, CriticalFlagsAndCountsAreTheSameOnASecondRun) {
    fill({record("X_LOCATION", 100, 10, -10, 109.5), record("X_LOCATION", 100, 10, -10, 100),
          record("X_LOCATION", 100, 10, -10, 120, 10)});
    fctEndProgram();
    fctEndProgram();
    EXPECT_EQ(AnzOOT, 1);
    EXPECT_EQ(AnzKritisch, 1);
    EXPECT_EQ(AnzOK, 1);
    EXPECT_TRUE(Merkmale[1].Kritisch);
    EXPECT_FALSE(Merkmale[2].Kritisch);
    EXPECT_FALSE(Merkmale[3].Kritisch);  // out of tolerance is never also critical
}

TEST_F(Evaluation, TolerancePercentageComesFromTheIniFileEachTime) {
    fill({record("X_LOCATION", 100, 10, -10, 108.5)});
    core::TolProzent = "50";  // the copy loaded at start is not what counts
    fctEndProgram();
    EXPECT_EQ(AnzKritisch, 0) << "no INI file: 90 %";
    // "" is a key present with an empty value; blanks, which the dialog stores as typed, are
    // no value either.
    const std::pair<const char*, int> cases[] = {{"", 0},   {"  ", 0}, {"\t", 0},
                                                 {"90", 0}, {"80", 1}, {"eighty", 0}};
    for (const auto& [stored, critical] : cases) {
        core::WriteIni("ProgSettings", "TolProzent", QString(stored));
        fctEndProgram();
        EXPECT_EQ(AnzKritisch, critical) << stored;
    }
    // The value that is no number was logged, not shown.
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(
        debugLog()[0].contains("Error: 13 (Type mismatch); mdl_MERKMALE_LESEN in "
                               "Procedure fctEndProgram"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

// A settings file travels between stations of other locales: "92.5" and "92,5" are 92.5 on
// each, where a German or Czech station read "92.5" as 925 or as no number (90), and an
// English one "92,5" as 925, so the critical count depended on the station.
TEST_F(Evaluation, TolerancePercentageReadsTheSameUnderEveryLocale) {
    // Nominal 100 +/- 10: at 92.5 % the upper warning limit is 109.25, at 90 % 109.
    fill({record("X_LOCATION", 100, 10, -10, 109.1), record("X_LOCATION", 100, 10, -10, 109.5)});
    const QLocale saved;
    for (const char* locale : {"en_US", "de_DE", "cs_CZ"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const char* stored : {"92.5", "92,5"}) {
            core::WriteIni("ProgSettings", "TolProzent", QString::fromLatin1(stored));
            fctEndProgram();
            EXPECT_EQ(AnzKritisch, 1) << locale << " [" << stored << "]";
        }
    }
    QLocale::setDefault(saved);
    EXPECT_TRUE(debugLog().isEmpty()) << debugLog().join('|').toStdString();
}

TEST_F(Evaluation, TolerancePercentageFromTheRegistryInRegistryMode) {
    QTemporaryDir registry;
    qputenv("KORVANE_REGISTRY_DIR", registry.path().toUtf8());
    core::CurrentUser = 1;
    core::RegistryBasis = core::registryBaseFor(1);
    core::WriteIni("ProgSettings", "TolProzent", QString("80"));  // not the store in this mode
    fill({record("X_LOCATION", 100, 10, -10, 108.5)});
    fctEndProgram();
    EXPECT_EQ(AnzKritisch, 0) << "no value stored: 90 %";
    platform::Registry(registry.path())
        .RegWrite(core::registryBaseFor(1) + "ProgSettings\\TolProzent", "80");
    fctEndProgram();
    EXPECT_EQ(AnzKritisch, 1);
    qunsetenv("KORVANE_REGISTRY_DIR");
}

TEST_F(Evaluation, EventModeFillsTheListFirstAndEndsEventModeAfterTheLamps) {
    blnEventModus = true;
    fill({record("X_LOCATION", 100, 10, -10, 100)});
    fctEndProgram();
    EXPECT_EQ(view.calls, QStringList({"fillCharacteristicList", "setLamp", "toggleEventMode"}));
    blnEventModus = false;
    view.calls.clear();
    fctEndProgram();
    EXPECT_EQ(view.calls, QStringList({"setLamp"}));
}

TEST_F(Evaluation, EmptyEventModeRunStillReachesTheDispatch) {
    blnEventModus = true;
    view.failListFill = true;  // the list fill of an empty table raises an index error
    fctEndProgram();
    EXPECT_EQ(view.counts[CountLabel::Ok], "0");
    EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], "0");
    EXPECT_EQ(view.lamps.value(Lamp::Ok), LampGreen);
    EXPECT_EQ(view.eventToggles, 1);
    EXPECT_TRUE(boxTexts().isEmpty());
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(debugLog()[0].contains("Error: 9 (Subscript out of range)"));
}

// Switching event mode off outputs the run and ends an unattended one: the commands missing
// from that output are named before, as after a read on demand.
TEST_F(Evaluation, EventModeNamesTheUnreadCommandsBeforeItsOutput) {
    blnEventModus = true;
    fill({record("X_LOCATION", 100, 10, -10, 100)});
    NichtGeleseneBefehle = QStringList{"DIST1", "FCF1"};
    fctEndProgram();
    ASSERT_EQ(view.eventToggles, 1);
    EXPECT_EQ(view.boxesAtEventToggle, 1);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].endsWith("\r\n\r\nDIST1\r\nFCF1")) << boxTexts()[0].toStdString();
    QStringList named;
    for (const QString& line : debugLog())
        if (line.contains("could not be read; it is missing")) named << line.section(' ', 7, 7);
    EXPECT_EQ(named, (QStringList{"DIST1", "FCF1"}));
    EXPECT_TRUE(NichtGeleseneBefehle.isEmpty());
}

// The values that were no numbers stand in the output as 0: an unattended run ends in that
// output, so they are listed before it, after the commands that could not be read.
TEST_F(Evaluation, EventModeListsTheValuesThatWereNoNumbersBeforeItsOutput) {
    blnEventModus = true;
    Merkmal bad = record("X_LOCATION", 1, 1, -1, 0);
    bad.ID = "POS1";
    bad.Warnung = "n/a";
    fill({bad});
    blnNichtNumerisch = true;
    NichtGeleseneBefehle = QStringList{"DIST1"};
    fctEndProgram();
    ASSERT_EQ(view.eventToggles, 1);
    EXPECT_EQ(view.boxesAtEventToggle, 2);
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(boxTexts()[0].endsWith("\r\n\r\nDIST1")) << boxTexts()[0].toStdString();
    EXPECT_EQ(boxTexts()[1], "These values are not numbers:\r\n\r\nPOS1\r\n");
    EXPECT_FALSE(blnNichtNumerisch);
}

TEST_F(Evaluation, ValuesThatWereNoNumbersAreListedOnceAndTheFlagsCleared) {
    Merkmal bad = record("X_LOCATION", 1, 1, -1, 1);
    bad.ID = "POS1";
    bad.Warnung = "n/a";
    Merkmal badOut = record("X_LOCATION", 1, 1, -1, 5, 3);
    badOut.ID = "POS2";
    badOut.Warnung = "--";
    Merkmal good = record("X_LOCATION", 1, 1, -1, 1);
    good.ID = "OK1";
    fill({bad, good, badOut});
    blnNichtNumerisch = true;
    NichtNumerischID = "POS2";
    Zustand.blnThicknessGageBlock = true;
    fctEndProgram();
    ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
    const auto box = platform::MessageBoxes::records().at(0);
    EXPECT_EQ(box.text, "These values are not numbers:\r\n\r\nPOS1\r\nPOS2\r\n");
    EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
    EXPECT_FALSE(blnNichtNumerisch);
    EXPECT_TRUE(NichtNumerischID.isEmpty());
    EXPECT_FALSE(Zustand.blnThicknessGageBlock);

    fctEndProgram();  // nothing to report any more
    EXPECT_EQ(platform::MessageBoxes::records().size(), 1);

    Merkmale.clear();
    blnNichtNumerisch = true;
    fctEndProgram();
    EXPECT_EQ(boxTexts().last(), "These values are not numbers:\r\n\r\n");
}

}  // namespace
