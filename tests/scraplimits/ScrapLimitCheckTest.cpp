// The check after an output: the file is made from the tolerance limits when missing, read
// and merged otherwise; the exceedances are collected; nothing exceeded ends an unattended
// run; failures are reported and end an unattended run without output, nothing else.

#include "ScrapLimitTestSupport.h"

#include <limits>

namespace scraptest {
namespace {

using scraplimits::Ueberschreitungen;

class ScrapLimitCheck : public ScrapFixture {
  protected:
    void SetUp() override {
        ScrapFixture::SetUp();
        scraplimits::setExceedDialogOpener([this] { events << QStringLiteral("dialog"); });
    }
};

// Without the host the check says so and does nothing else; an unattended run, which nothing
// else would end, then ends without output.
TEST_F(ScrapLimitCheck, WithoutTheHostItSaysSoAndEndsOnlyAnUnattendedRun) {
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.5);
    for (const char* option : {"M", "", "Q"}) {
        SCOPED_TRACE(option);
        platform::MessageBoxes::clearRecords();
        events.clear();
        core::Startoptionen.set(1, QString::fromLatin1(option));
        scraplimits::SchrottgrenzenPrueffen();
        const auto records = platform::MessageBoxes::records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].text, QStringLiteral("Talvex not connected!"));
        EXPECT_EQ(records[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(records[0].systemModal);
        EXPECT_EQ(events, *option == 'M' ? QStringList({"unload:1"}) : QStringList());
        EXPECT_FALSE(QFile::exists(xmlPath()));
    }
    EXPECT_TRUE(debugLog().contains(
        QStringLiteral("Start option M: Talvex is not connected for the scrap-limit check, the "
                       "program ends (exit status 1)")));
}

TEST_F(ScrapLimitCheck, MissingFileIsWrittenFromTheToleranceLimitsAndLimitsAreInclusive) {
    attach();
    struct Case {
        const char* id;
        double measured;
        bool exceeds;
    };
    const Case cases[] = {
        {"ON_UPPER", 10.1, false},   {"ON_LOWER", 9.9, false},   {"INSIDE", 10.0, false},
        {"ABOVE", 10.1000001, true}, {"BELOW", 9.8999999, true},
    };
    for (const Case& c : cases) addCharacteristic(c.id, "X", 10, 0.1, -0.1, c.measured);
    addCharacteristic("NOTOL", "X", 10, 0, 0, 99);  // never in the list, never exceeds
    scraplimits::SchrottgrenzenPrueffen();

    ASSERT_TRUE(QFile::exists(xmlPath()));
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 5);

    QStringList exceeded;
    for (const auto& u : Ueberschreitungen) exceeded << acquisition::Merkmale[u.MerkmalIndex].ID;
    EXPECT_EQ(exceeded, QStringList({"ABOVE", "BELOW"}));
    EXPECT_EQ(Ueberschreitungen[0].ListenIndex, 4);
    EXPECT_DOUBLE_EQ(Ueberschreitungen[1].Abweichung, 9.8999999 - 10);
    EXPECT_EQ(events, QStringList({"enable", "dialog"}));
}

// A value on a tolerance limit is within the scrap limit made from it, although the sum of
// nominal and tolerance misses that decimal by a hair in binary; the first check, which makes
// the file, and a later one, which reads it, agree.
TEST_F(ScrapLimitCheck, LimitsMadeFromTolerancesHoldTheDecimalTheFileStores) {
    attach();
    struct Case {
        const char* id;
        double nominal, oTol, uTol, measured;
        bool exceeds;
    };
    const Case cases[] = {
        {"ON_UPPER", 0.7, 0.1, -0.1, 0.8, false},  // 0.7 + 0.1 lies below 0.8
        {"ON_LOWER", 1.1, 0.1, -0.8, 0.3, false},  // 1.1 - 0.8 lies above 0.3
        {"ON_UPPER_NEG", -0.9, 0.1, -0.1, -0.8, false},
        // the sum misses it by 6e-19
        {"NEAR_ZERO", -0.00924, 0.009, -0.1, -0.00024, false},
        {"ABOVE", 0.7, 0.1, -0.1, 0.80001, true},
        {"BELOW", 1.1, 0.1, -0.8, 0.29999, true},
    };
    for (const Case& c : cases) addCharacteristic(c.id, "X", c.nominal, c.oTol, c.uTol, c.measured);
    QStringList expected;
    for (const Case& c : cases)
        if (c.exceeds) expected << QString::fromLatin1(c.id);
    for (const char* run : {"file made", "file read"}) {
        SCOPED_TRACE(run);
        scraplimits::SchrottgrenzenPrueffen();
        QStringList exceeded;
        for (const auto& u : Ueberschreitungen)
            exceeded << acquisition::Merkmale[u.MerkmalIndex].ID;
        EXPECT_EQ(exceeded, expected);
    }
}

TEST_F(ScrapLimitCheck, StoredLimitsDecideAndEmptyFileCountsAsMissing) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.25);  // out of tolerance, within 10.3
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.3", "9.7"}}));
    scraplimits::SchrottgrenzenPrueffen();
    EXPECT_TRUE(Ueberschreitungen.empty());

    writeText(xmlPath(), QByteArray());
    scraplimits::SchrottgrenzenPrueffen();
    EXPECT_EQ(scraplimits::AnzahlUeberschreitungen(), 1);
    EXPECT_TRUE(readBytes(xmlPath()).contains("<ObereSchrottgrenze>10.1</ObereSchrottgrenze>"));
}

TEST_F(ScrapLimitCheck, NothingExceededEndsOnlyAnUnattendedRun) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.0);
    const struct {
        const char* option;
        bool ends;
    } cases[] = {{"A", true}, {"m", true}, {"O", true}, {"", false}, {"Q", false}, {"AX", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        events.clear();
        core::Startoptionen.set(1, QString::fromLatin1(c.option));
        scraplimits::SchrottgrenzenPrueffen();
        EXPECT_EQ(events, c.ends ? QStringList({"enable", "unload"}) : QStringList({"enable"}));
    }
}

TEST_F(ScrapLimitCheck, EveryCharacteristicMeetsEveryEntryOfItsKey) {
    attach();
    // Two characteristics with one key make two entries; the exceeding one exceeds both.
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.0);
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.5);
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(scraplimits::AnzahlUeberschreitungen(), 2);
    EXPECT_EQ(Ueberschreitungen[0].MerkmalIndex, 2);
    EXPECT_EQ(Ueberschreitungen[0].ListenIndex, 1);
    EXPECT_EQ(Ueberschreitungen[1].ListenIndex, 2);
}

// Two characteristics of one name and axis (a feature measured twice) each have their own
// record in the file, in program order. Each is held to its own stored limits: with the first
// record's limits for both, the second passed beyond the limit stored for it.
TEST_F(ScrapLimitCheck, CharacteristicsOfOneKeyAreHeldToTheirOwnStoredLimits) {
    attach();
    const struct {
        const char* what;
        QList<QStringList> file;
        double first, second;        // measured values of the two DUP.X
        QList<int> exceededEntries;  // list entries exceeded, in the check's order
        QList<double> upperLimits;   // upper scrap limits of the merged list
    } cases[] = {
        {"second narrowed, second beyond it",
         {{"DUP", "X", "20", "0.1", "-0.1", "20", "20.1", "19.9"},
          {"DUP", "X", "20", "0.1", "-0.1", "20", "20.01", "19.9"}},
         20.0,
         20.02,
         {2},
         {20.1, 20.01}},
        {"first narrowed, first beyond it",
         {{"DUP", "X", "20", "0.1", "-0.1", "20", "20.01", "19.9"},
          {"DUP", "X", "20", "0.1", "-0.1", "20", "20.1", "19.9"}},
         20.02,
         20.0,
         {1},
         {20.01, 20.1}},
        {"both within their own",
         {{"DUP", "X", "20", "0.1", "-0.1", "20", "20.1", "19.9"},
          {"DUP", "X", "20", "0.1", "-0.1", "20", "20.05", "19.9"}},
         20.03,
         20.04,
         {},
         {20.1, 20.05}},
        // One stored record for both (written before the second was added): it holds for both.
        {"one record for two",
         {{"DUP", "X", "20", "0.1", "-0.1", "20", "20.3", "19.7"}},
         20.2,
         20.25,
         {},
         {20.3, 20.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        acquisition::Merkmale.clear();
        addCharacteristic("DUP", "X", 20, 0.1, -0.1, c.first);
        addCharacteristic("DUP", "X", 20, 0.1, -0.1, c.second);
        writeText(xmlPath(), fileOf(c.file));
        scraplimits::SchrottgrenzenPrueffen();
        QList<double> upper;
        for (const auto& e : scraplimits::SchrottgrenzenListe) upper << e.ObereSchrottgrenze;
        EXPECT_EQ(upper, c.upperLimits);
        QList<int> exceeded;
        for (const auto& u : Ueberschreitungen) exceeded << u.ListenIndex;
        EXPECT_EQ(exceeded, c.exceededEntries);
        EXPECT_EQ(readBytes(xmlPath()), fileOf(c.file));
    }
}

// A measured value that is no number (or no finite one) exceeds, and the file made with it
// must still read on the next check: otherwise every later check of the part program fails
// on the file's own number text and compares nothing at all.
TEST_F(ScrapLimitCheck, ValuesThatAreNoFiniteNumberExceedInEveryLaterCheckToo) {
    attach();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* id;
        double nominal, measured;
        bool exceeds;
    };
    const Case cases[] = {
        {"NOT_MEASURED", 10, nan, true}, {"HUGE", 10, inf, true},    {"HUGE_NEG", 10, -inf, true},
        {"NO_NOMINAL", nan, 10, true},   {"FINE", 10, 10.05, false}, {"OUT", 10, 10.2, true},
    };
    for (const Case& c : cases) addCharacteristic(c.id, "X", c.nominal, 0.1, -0.1, c.measured);
    QStringList expected;
    for (const Case& c : cases)
        if (c.exceeds) expected << QString::fromLatin1(c.id);
    for (const char* run : {"file made", "file read", "file read again"}) {
        SCOPED_TRACE(run);
        platform::MessageBoxes::clearRecords();
        scraplimits::SchrottgrenzenPrueffen();
        EXPECT_EQ(boxTexts(), QStringList());
        QStringList exceeded;
        for (const auto& u : Ueberschreitungen)
            exceeded << acquisition::Merkmale[u.MerkmalIndex].ID;
        EXPECT_EQ(exceeded, expected);
    }
}

// A record that lost a limit element (a file mended by hand, written by another tool) must
// not read as a limit of 0: a lower limit of 0 let every undersized part pass. The side that
// is missing takes the tolerance limit, as a characteristic without a stored entry does; the
// side that is stored still decides.
TEST_F(ScrapLimitCheck, AMissingLimitTakesTheToleranceLimitNotZero) {
    attach();
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen>";
    const QByteArray noLower =
        "<myData><Merkmalsname>LOW</Merkmalsname><Richtung>X</Richtung>"
        "<ObereSchrottgrenze>10.5</ObereSchrottgrenze></myData>";
    const QByteArray noUpper =
        "<myData><Merkmalsname>UP</Merkmalsname><Richtung>X</Richtung>"
        "<UntereSchrottgrenze>4.5</UntereSchrottgrenze></myData>";
    const QByteArray neither =
        "<myData><Merkmalsname>BOTH</Merkmalsname><Richtung>X</Richtung>"
        "<Sollwert>1</Sollwert></myData>";
    struct Case {
        const char* id;
        double nominal, measured;
        bool exceeds;
    };
    const Case cases[] = {
        {"LOW", 10, 9.5, true},    // below the tolerance, far above 0
        {"LOW", 10, 10.4, false},  // the stored upper limit still widens
        {"LOW", 10, 9.9, false},   // on the tolerance limit
        {"UP", 5, 5.05, false},    // within the tolerance, far above 0
        {"UP", 5, 5.2, true},      // beyond the tolerance
        {"UP", 5, 4.6, false},     // the stored lower limit still widens
        {"BOTH", 1, 1.05, false}, {"BOTH", 1, 1.2, true}, {"BOTH", 1, -0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.id)).arg(c.measured).toStdString());
        acquisition::Merkmale.clear();
        addCharacteristic(c.id, "X", c.nominal, 0.1, -0.1, c.measured);
        writeText(xmlPath(), head + noLower + noUpper + neither + "</Messwertgrenzen>");
        platform::MessageBoxes::clearRecords();
        scraplimits::SchrottgrenzenPrueffen();
        EXPECT_EQ(boxTexts(), QStringList());
        EXPECT_EQ(scraplimits::AnzahlUeberschreitungen(), c.exceeds ? 1 : 0);
    }
}

TEST_F(ScrapLimitCheck, BrokenFileIsReportedLeftAloneAndEndsTheUnattendedRunWithoutOutput) {
    attach();
    core::Startoptionen.set(1, QStringLiteral("M"));
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.5);
    const struct {
        const char* what;
        QByteArray content;
        const char* message;
    } cases[] = {
        {"not well-formed", "<Messwertgrenzen><myData>", "Error 91 ("},
        {"no number", fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "viel", "9.7"}}),
         "Error 13 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxes::clearRecords();
        events.clear();
        writeText(xmlPath(), c.content);
        scraplimits::SchrottgrenzenPrueffen();
        const auto records = platform::MessageBoxes::records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records[0].text.startsWith(QString::fromLatin1(c.message)));
        EXPECT_TRUE(
            records[0].text.endsWith(QStringLiteral("in procedure Schrottgrenze, line 20.")))
            << records[0].text.toStdString();
        EXPECT_EQ(records[0].icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(records[0].systemModal);
        EXPECT_EQ(events, QStringList({"unload:1"}));
        EXPECT_EQ(readBytes(xmlPath()), c.content);
    }
    EXPECT_TRUE(
        debugLog().contains(QStringLiteral("mdl_Schrottgrenzen in Procedure Schrottgrenze")));
    EXPECT_TRUE(debugLog().contains(
        QStringLiteral("Start option M: the scrap-limit check failed in Schrottgrenze, the "
                       "program ends (exit status 1)")));

    // Interactively the message is all.
    events.clear();
    core::Startoptionen.set(1, QString());
    scraplimits::SchrottgrenzenPrueffen();
    EXPECT_TRUE(events.isEmpty());
}

}  // namespace
}  // namespace scraptest
