// The scrap-limit list and its XML file: path rule, writing from each source, reading back,
// the merge with the characteristics, and the failures that must leave the file whole.

#include "ScrapLimitTestSupport.h"
#include "platform/ComError.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace scraptest {
namespace {

using scraplimits::SchrottgrenzenListe;

class ScrapLimitList : public ScrapFixture {};

// The file read back without the merge holds one entry, `name` (on `axis` when given); the
// operator widens its upper limit, and the next check's merge keeps the wider limit by its key.
void expectOneEntryWhoseWidenedLimitIsKept(const QString& name,
                                           const std::optional<QString>& axis = {}) {
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_EQ(SchrottgrenzenListe[0].Merkmalsname, name);
    if (axis) {
        EXPECT_EQ(SchrottgrenzenListe[0].Richtung, *axis);
    }
    SchrottgrenzenListe[0].ObereSchrottgrenze = 10.5;
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusAuflistung"));
    scraplimits::blnOhneAbgleich = false;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 10.5);
}

TEST_F(ScrapLimitList, FileLiesBesideThePartProgramWithAnUpperCaseExtension) {
    // The part program's extension is lower case here; the file's is upper case anyway.
    sim_ = hostsim::inProcess(programJson(tmp_.filePath(QStringLiteral("parts/x.prg"))));
    acquisition::setHostConnector(sim_.connector);
    ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    EXPECT_EQ(scraplimits::SchrottgrenzenDateiPfad(), tmp_.filePath(QStringLiteral("parts/x.XML")));
}

TEST_F(ScrapLimitList, NoPartProgramRaises) {
    try {
        scraplimits::SchrottgrenzenDateiPfad();
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 91);
    }
}

TEST_F(ScrapLimitList, ProgramSourceWritesTolerancedCharacteristicsAsTheFileFormatSays) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    addCharacteristic("FLAT", "M", 0, 0, 0, 0.02);  // no tolerance: no record
    addCharacteristic("D2", "", 5, 0.25, -0.5, 4.9);
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
    EXPECT_EQ(readBytes(xmlPath()),
              QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen>") +
                  record({"D1", "X", "10", "0.1", "-0.1", "10.05", "10.1", "9.9"}) +
                  record({"D2", "", "5", "0.25", "-0.5", "4.9", "5.25", "4.5"}) +
                  "</Messwertgrenzen>");
}

TEST_F(ScrapLimitList, WriteAndReadRoundTripKeepsTextsInLatin1) {
    attach();
    addCharacteristic(QStringLiteral("Ø-Bohrung <1> & \"a\""), "X", 10, 0.1, -0.1, 10.05);
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
    EXPECT_TRUE(readBytes(xmlPath()).contains("\xD8-Bohrung &lt;1&gt; &amp;"));
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_EQ(SchrottgrenzenListe[0].Merkmalsname, QStringLiteral("Ø-Bohrung <1> & \"a\""));
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].UntereSchrottgrenze, 9.9);
}

// Names in the languages the program offers, and symbols: what ISO-8859-1 cannot hold is
// written as a character reference, so the next check finds the operator's stored limits.
TEST_F(ScrapLimitList, NamesOutsideLatin1TravelAsCharacterReferences) {
    struct Case {
        QString name;
        QByteArray written;  // as the file holds it
    };
    const Case cases[] = {
        {QStringLiteral("Průměr 1"), "Pr&#367;m&#283;r 1"},
        {QStringLiteral("Łożysko ś"), "&#321;o&#380;ysko &#347;"},
        {QStringLiteral("⌀4 Bohrung"), "&#8960;4 Bohrung"},
        {QStringLiteral("Länge ±"), "L\xE4nge \xB1"},
        {QStringLiteral("Spalt 😀"), "Spalt &#128512;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        acquisition::Merkmale.clear();
        attach();
        addCharacteristic(c.name, QStringLiteral("Ř"), 10, 0.1, -0.1, 10.05);
        scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
        const QByteArray bytes = readBytes(xmlPath());
        EXPECT_TRUE(bytes.contains("<Merkmalsname>" + c.written + "</Merkmalsname>"))
            << bytes.data();
        EXPECT_TRUE(bytes.contains("<Richtung>&#344;</Richtung>")) << bytes.data();
        EXPECT_EQ(bytes.count('?'), 2);  // the declaration's own, no lost character

        // The operator widens the limit; the next check must find it by the same name.
        expectOneEntryWhoseWidenedLimitIsKept(c.name);
    }
}

// A file written under a locale with a decimal comma reads the same under any other.
TEST_F(ScrapLimitList, NumbersReadWhateverLocaleWroteThem) {
    attach();
    addCharacteristic("D1", "X", 10.1, 0.25, -0.25, 10.05);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(german);
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
    // The writer keeps the locale's form.
    EXPECT_TRUE(readBytes(xmlPath()).contains("<Sollwert>10,1</Sollwert>"));
    for (const QLocale& reader : {english, german, QLocale::c()}) {
        SCOPED_TRACE(reader.name().toStdString());
        QLocale::setDefault(reader);
        scraplimits::blnOhneAbgleich = true;
        scraplimits::SchrottgrenzenXMLLesen();
        ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
        EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].Sollwert, 10.1);
        EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 10.35);
        EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].UntereToleranz, -0.25);
    }
    struct Case {
        const char* text;
        double value;
    };
    // Grouped digits come from the editor's cells as the operator typed them.
    const Case cases[] = {
        {"10.1", 10.1},      {"10,1", 10.1},          {" -0,5 ", -0.5}, {"1E-05", 1e-5},
        {"1,5E+20", 1.5e20}, {"+2,5", 2.5},           {"7", 7},         {"1.234,5", 1234.5},
        {"1,234.5", 1234.5}, {"-1.234.567", -1234567}};
    for (const QLocale& reader : {english, german}) {
        QLocale::setDefault(reader);
        for (const Case& c : cases) {
            writeText(xmlPath(), fileOf({{"D1", "X", c.text, "0", "0", "0", "0", "0"}}));
            scraplimits::SchrottgrenzenXMLLesen();
            ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1) << c.text;
            EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].Sollwert, c.value) << c.text;
        }
    }
    // Text that is no number, or one no double holds, is still an error.
    for (const char* bad : {"1,2,3", "abc", "1e999"}) {
        writeText(xmlPath(), fileOf({{"D1", "X", bad, "0", "0", "0", "0", "0"}}));
        try {
            scraplimits::SchrottgrenzenXMLLesen();
            ADD_FAILURE() << bad << ": no error";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), QByteArray(bad) == "1e999" ? 6 : 13) << bad;
        }
    }
}

// Whatever the list holds comes back from the file as it was: names in every language the
// program offers, values with all fifteen digits, tiny and huge magnitudes, and values that
// are no finite number (a characteristic not measured), which the file must still read.
TEST_F(ScrapLimitList, ListSurvivesASaveAndALoadUnchanged) {
    attach();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QStringList names = {
        QStringLiteral("Bore diameter"), QStringLiteral("Ø alésage à l'œil"),
        QStringLiteral("Länge Maß"),     QStringLiteral("Profondità"),
        QStringLiteral("Posição ç"),     QStringLiteral("Diámetro ñ"),
        QStringLiteral("Átmérő ű"),      QStringLiteral("Średnica łuku"),
        QStringLiteral("Průměr ř"),
    };
    const double values[][6] = {
        {0.123456789012345, 123456.123456789, -0.0, 1e-300, -1.5e-7, 9.87654321098765e200},
        {nan, inf, -inf, 4.94065645841247e-324, -123456789012345.0, 0.000100000000000001},
        {10.3, -9.7, 1e15, 1e-5, 99999999999.9999, -0.1},
    };
    for (int i = 0; i < names.size(); ++i) {
        const double* v = values[i % 3];
        SchrottgrenzenListe.push_back({names[i], i % 2 ? QStringLiteral("Ř") : QStringLiteral("X"),
                                       v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    const auto before = SchrottgrenzenListe;
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusAuflistung"));
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(SchrottgrenzenListe.size(), before.size());
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (size_t i = 0; i < before.size(); ++i) {
        const auto& a = before[i];
        const auto& b = SchrottgrenzenListe[i];
        SCOPED_TRACE(a.Merkmalsname.toStdString());
        EXPECT_EQ(b.key(), a.key());
        const double was[] = {a.Sollwert, a.ObereToleranz,      a.UntereToleranz,
                              a.Istwert,  a.ObereSchrottgrenze, a.UntereSchrottgrenze};
        const double is[] = {b.Sollwert, b.ObereToleranz,      b.UntereToleranz,
                             b.Istwert,  b.ObereSchrottgrenze, b.UntereSchrottgrenze};
        for (int f = 0; f < 6; ++f)
            EXPECT_TRUE(same(was[f], is[f])) << f << ": " << was[f] << " read back as " << is[f];
    }
}

// A file saved by hand in another encoding reads with the names it holds, so that their
// stored limits are found; the declaration or the byte-order mark says which.
TEST_F(ScrapLimitList, FilesInOtherEncodingsKeepTheirNames) {
    attach();
    const QByteArray body =
        "<Messwertgrenzen><myData><Merkmalsname>L\xE4nge \xB1</Merkmalsname>"
        "<Richtung>X</Richtung><ObereSchrottgrenze>7</ObereSchrottgrenze>"
        "</myData></Messwertgrenzen>";
    const auto utf8 = [&](const QByteArray& declaration) {
        return declaration + QString::fromLatin1(body).toUtf8();
    };
    const auto utf16 = [&](const QByteArray& declaration) {
        const QString text = QString::fromLatin1(declaration + body);
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return out;
    };
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"Latin-1 as written", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + body},
        {"Latin-1, upper-case name", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body},
        {"Windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body},
        {"Latin-9", "<?xml version='1.0' encoding='ISO-8859-15'?>" + body},
        {"UTF-8 declared", utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")},
        {"UTF-8 without declaration", utf8("")},
        {"UTF-8 with a mark, Latin-1 declared",
         "\xEF\xBB\xBF" + utf8("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>")},
        {"UTF-16 with a mark", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")},
    };
    scraplimits::blnOhneAbgleich = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(xmlPath(), c.content);
        scraplimits::SchrottgrenzenXMLLesen();
        ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
        EXPECT_EQ(SchrottgrenzenListe[0].Merkmalsname, QStringLiteral("Länge ±"));
        EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 7);
    }
}

TEST_F(ScrapLimitList, EmptySourcesGiveAnEmptyRootAndEarlierRecordsNeverReappear) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
    const QByteArray empty = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen/>";
    for (const char* source : {"AusGrid", "AusAuflistung", "Unbekannt"}) {
        SCOPED_TRACE(source);
        scraplimits::SchrottgrenzenXMLSchreiben(QString::fromLatin1(source));
        EXPECT_EQ(readBytes(xmlPath()), empty);
        scraplimits::blnOhneAbgleich = true;
        scraplimits::SchrottgrenzenXMLLesen();
        EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 0);
    }
}

// An element's text is the text of all it holds, however deeply: a file nested a million
// levels deep (damaged or made by hand) reads as it says instead of overflowing the stack.
TEST_F(ScrapLimitList, ReaderTakesTheTextOfDeeplyNestedElements) {
    attach();
    const auto nested = [](int depth, const QByteArray& inner) {
        return QByteArray("<x>").repeated(depth) + inner + QByteArray("</x>").repeated(depth);
    };
    writeText(xmlPath(),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen><myData>"
              "<Merkmalsname>D" +
                  nested(1000000, "1<y/>") +
                  "</Merkmalsname><Richtung>X</Richtung><ObereSchrottgrenze>1" + nested(3, "0.") +
                  "2</ObereSchrottgrenze></myData></Messwertgrenzen>");
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_EQ(SchrottgrenzenListe[0].key(), QStringLiteral("D1.X"));
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 10.2);
}

TEST_F(ScrapLimitList, ReaderAcceptsOtherOrderExtraElementsAndIndentation) {
    attach();
    writeText(xmlPath(),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<Messwertgrenzen>\n  <myData>\n"
              "    <UntereSchrottgrenze>9.8</UntereSchrottgrenze>\n    <Extra>x</Extra>\n"
              "    <Richtung>X</Richtung>\n    <Merkmalsname>D1</Merkmalsname>\n"
              "    <ObereSchrottgrenze>10.2</ObereSchrottgrenze>\n  </myData>\n"
              "  <other><Merkmalsname>D2</Merkmalsname><Merkmalsname>D2b</Merkmalsname></other>\n"
              "</Messwertgrenzen>\n");
    scraplimits::blnOhneAbgleich = true;
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 2);
    EXPECT_EQ(SchrottgrenzenListe[0].key(), QStringLiteral("D1.X"));
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 10.2);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].UntereSchrottgrenze, 9.8);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].Sollwert, 0.0);                 // missing element
    EXPECT_EQ(SchrottgrenzenListe[1].Merkmalsname, QStringLiteral("D2b"));  // the later counts
}

// Texts of blanks only and line ends read back as written: a key that changed on the way
// (an axis " " read as "") finds no stored limits, and the check takes the tolerance limits.
TEST_F(ScrapLimitList, TextsOfBlanksAndLineEndsReadBackAsWritten) {
    const struct {
        const char* name;
        const char* axis;
    } cases[] = {{"D1", " "},     {"D1", "\t"},   {"  ", "X"},
                 {"A\r\nB", "X"}, {"A\rB", "\r"}, {" D1 ", "  X"}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString axis = QString::fromLatin1(c.axis);
        SCOPED_TRACE(QStringLiteral("[%1][%2]").arg(name, axis).toStdString());
        acquisition::Merkmale.clear();
        attach();
        addCharacteristic(name, axis, 10, 0.1, -0.1, 10.05);
        scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
        // The operator's wider limit is the one the merge keeps.
        expectOneEntryWhoseWidenedLimitIsKept(name, axis);
    }
    // Layout alone is still neither a record nor a field.
    scraplimits::blnOhneAbgleich = true;
    writeText(xmlPath(), "<Messwertgrenzen>\n  </Messwertgrenzen>");
    scraplimits::SchrottgrenzenXMLLesen();
    EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 0);
    writeText(xmlPath(), "<Messwertgrenzen><myData>\n  </myData>\n</Messwertgrenzen>");
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_EQ(SchrottgrenzenListe[0].key(), QStringLiteral("."));
}

TEST_F(ScrapLimitList, BadFilesRaiseAClearErrorAndLeaveTheListEmpty) {
    attach();
    struct Case {
        const char* what;
        QByteArray content;
        long number;
        const char* mentions;
    };
    const Case cases[] = {
        {"not well-formed", "<Messwertgrenzen><myData>", 91, "cannot be read"},
        {"other root", "<Grenzen></Grenzen>", 91, "no root element Messwertgrenzen"},
        {"number", fileOf({{"D1", "X", "zehn", "0", "0", "0", "0", "0"}}), 13, "zehn"},
        {"text in a record", "<Messwertgrenzen><myData>loose</myData></Messwertgrenzen>", 438,
         "text outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(xmlPath(), c.content);
        SchrottgrenzenListe.push_back({});
        try {
            scraplimits::SchrottgrenzenXMLLesen();
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.mentions)))
                << e.description().toStdString();
        }
        EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 0);
        EXPECT_EQ(readBytes(xmlPath()), c.content);
    }
}

// A pipe without a writer in the file's place held the check (and an unattended run) for good;
// a device that never ends, or a sparse file of many GB, filled the memory. Each raises the
// file's error with its reason, and the list stays empty.
TEST_F(ScrapLimitList, APipeADeviceOrAHugeFileRaisesInsteadOfHolding) {
    attach();
    const QByteArray path = QFile::encodeName(xmlPath());
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* mentions;
    } cases[] = {
        {"pipe without a writer", [&] { return ::mkfifo(path.constData(), 0600) == 0; },
         "gives nothing to read"},
        {"device that never ends", [&] { return QFile::link("/dev/zero", xmlPath()); },
         "does not end"},
        {"sparse file of 4 GB",
         [&] {
             QFile f(xmlPath());
             return f.open(QIODevice::WriteOnly) &&
                    f.write("<?xml version=\"1.0\"?><Messwertgrenzen>") > 0 &&
                    f.resize(qint64{4} * 1024 * 1024 * 1024);
         },
         "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(xmlPath());
        ASSERT_TRUE(c.make());
        SchrottgrenzenListe.push_back({});
        try {
            scraplimits::SchrottgrenzenXMLLesen();
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 91);
            EXPECT_TRUE(e.description().contains(xmlPath())) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(c.mentions)))
                << e.description().toStdString();
        }
        EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 0);
    }
    QFile::remove(xmlPath());
}

TEST_F(ScrapLimitList, WriteIntoAMissingFolderRaisesAndLeavesNothingBehind) {
    sim_ = hostsim::inProcess(programJson(tmp_.filePath(QStringLiteral("gone/BLOCK.PRG"))));
    acquisition::setHostConnector(sim_.connector);
    ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    try {
        scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains(QStringLiteral("gone/BLOCK.XML")));
    }
    EXPECT_FALSE(QDir(tmp_.filePath(QStringLiteral("gone"))).exists());
}

TEST_F(ScrapLimitList, MergeKeepsStoredLimitsByKeyAndFollowsTheCharacteristics) {
    attach();
    writeText(xmlPath(), fileOf({{"D2", "Y", "5", "0.2", "-0.2", "5", "5.5", "4.5"},
                                 {"GONE", "X", "1", "0.1", "-0.1", "1", "2", "0"},
                                 {"D1", "X", "10", "0.1", "-0.1", "10", "10.3", "9.7"},
                                 {"D1", "X", "10", "0.1", "-0.1", "10", "99", "-99"},
                                 {"FLAT", "M", "0", "0", "0", "0", "1", "-1"},
                                 {"d1", "X", "10", "0.1", "-0.1", "10", "77", "-77"}}));
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    addCharacteristic("FLAT", "M", 0, 0, 0, 0.5);        // no tolerance: never in the list
    addCharacteristic("NEW", "Z", 3, 0.05, -0.05, 3.1);  // added: tolerance limits
    addCharacteristic("D2", "Y", 5, 0.2, -0.2, 5.1);
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 3);
    QStringList keys;
    for (const auto& e : SchrottgrenzenListe) keys << e.key();
    EXPECT_EQ(keys, QStringList({"D1.X", "NEW.Z", "D2.Y"}));
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 10.3);  // the first of two
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[1].ObereSchrottgrenze, 3.05);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[1].UntereSchrottgrenze, 2.95);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[1].Istwert, 3.1);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[2].UntereSchrottgrenze, 4.5);
}

TEST_F(ScrapLimitList, KeysArePlainConcatenations) {
    attach();
    writeText(xmlPath(), fileOf({{"A.B", "X", "1", "1", "-1", "1", "7", "-7"}}));
    addCharacteristic("A", "B.X", 1, 1, -1, 1);
    scraplimits::SchrottgrenzenXMLLesen();
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    EXPECT_DOUBLE_EQ(SchrottgrenzenListe[0].ObereSchrottgrenze, 7);
}

TEST_F(ScrapLimitList, ListSourceWritesTheListAsNumberTexts) {
    attach();
    SchrottgrenzenListe.push_back({"D1", "X", 10, 0.1, -0.1, 10.05, 1e-5, 1e15});
    scraplimits::SchrottgrenzenXMLSchreiben(QStringLiteral("AusAuflistung"));
    EXPECT_TRUE(readBytes(xmlPath()).contains(
        record({"D1", "X", "10", "0.1", "-0.1", "10.05", "1E-05", "1E+15"})));
}

}  // namespace
}  // namespace scraptest
