// The K-field file import: parsing, the records built from it, the display and the errors.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "AcquisitionTestSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/FileEncoding.h"
#include "core/Globals.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace {

using namespace acquisition;

// Value-line separators: between characteristics, and between the fields of one.
const QString P = QString(QChar(15));
const QString F = QString(QChar(20));

// A value-line part: value, attribute, date/time.
QString part(const QString& value, const QString& when) { return value + F + "0" + F + when; }

// Lines as an AQDEF writer ends them.
QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toLatin1() + "\r\n";
    return bytes;
}
QByteArray crlf(std::initializer_list<QString> lines) { return crlf(QStringList(lines)); }

// The import's own fields besides the common ones.
QString describeImported(const Merkmal& m) {
    QStringList parts;
    const QString common = acqtest::describe(m);
    if (!common.isEmpty()) parts << common;
    if (!m.Bemerkung.isEmpty()) parts << "Bemerkung=" + m.Bemerkung;
    if (!m.Datum.isEmpty()) parts << "Datum=" + m.Datum;
    if (!m.Zeit.isEmpty()) parts << "Zeit=" + m.Zeit;
    return parts.join(' ');
}

class KFieldImport : public acqtest::AcquisitionFixture {
  protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        KFeldMerkmale.clear();
        AnzahlKMerkmale = 0;
        ImportZeilen.clear();
        ProgName.clear();
        ProgIndex.clear();
        ProgZgNr.clear();
        ASSERT_TRUE(QDir(dir_.path()).mkpath("files"));
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.path() + "/files/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString import(const QString& name, const QByteArray& bytes) {
        const QString path = file(name, bytes);
        ImportStavra(path);
        return path;
    }
    QStringList records() const {
        QStringList out;
        for (const Merkmal& m : Merkmale) out << describeImported(m);
        return out;
    }
    QStringList traceLog() const {
        QFile f(core::LogFileName);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
};

TEST_F(KFieldImport, KLinesFillTheirCharacteristic) {
    struct Case {
        const char* name;
        QStringList lines;  // after "K0100 1"
        QString record;     // record 1 as built
    };
    const Case cases[] = {
        {"key in lower case", {"k2001/1 Shaft"}, "ID=Shaft Ausgabe=BEIDE"},
        {"comma in a text", {"K2001/1 A,B"}, "ID=A.B Ausgabe=BEIDE"},
        {"blanks around a value", {"K2001/1    Bore 2   "}, "ID=Bore 2 Ausgabe=BEIDE"},
        {"indented line", {"   K2001/1 Shaft", "  k2142 mm"}, "ID=Shaft Ausgabe=BEIDE Einheit=mm"},
        {"comma decimal",
         {"K2101/1 10,5"},
         "Abweichung=-10.5 Max=10.5 Min=10.5 Nennwert=10.5 ATol=-10.5"},
        {"value rounded to five decimals",
         {"K0001/1 1.234567"},
         "Abweichung=1.23457 Messwert=1.23457 ATol=1.23457"},
        {"leading number of a text",
         {"K2101/1 7.5mm"},
         "Abweichung=-7.5 Max=7.5 Min=7.5 "
         "Nennwert=7.5 ATol=-7.5"},
        {"no number", {"K2101/1 abc"}, ""},
        {"type code", {"K2009/1 109"}, "Typ=TRUE_DIAM_LOCATION"},
        {"type code with blanks", {"k2009/1  663 "}, "Typ=COAXIALITY"},
        {"type code with a leading zero", {"K2009/1 0109"}, ""},
        {"unknown type code", {"K2009/1 999"}, ""},
        {"unit and remark", {"K2142/1 mm", "K2900/1 Reworked"}, "Einheit=mm Bemerkung=Reworked"},
        {"date and time", {"K0004/1 15.03.2021/10:30:00"}, "Datum=15.03.2021 Zeit=10:30:00"},
        {"time without date", {"K0004/1 10:30:00"}, "Zeit=10:30:00"},
        {"K-lines without index follow the last one",
         {"K2001/1 A", "K2900 note"},
         "ID=A Ausgabe=BEIDE Bemerkung=note"},
        {"index 0 names every characteristic",
         {"K2001/0 Zero", "K2900 x"},
         "ID=Zero Ausgabe=BEIDE Bemerkung=x"},
        {"lines before the first index name none", {"K2001 Nobody", "K2900 x"}, ""},
        {"description ignored", {"K2002/1 Outer diameter"}, ""},
        {"negative index skipped", {"K2001/1 A", "K2001/-1 B", "K2900 x"}, "ID=A Ausgabe=BEIDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = crlf({"K0100 1"});
        for (const QString& l : c.lines) bytes += crlf({l});
        import("case.dfq", bytes);
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), QStringList{c.record});
        platform::MessageBoxes::clearRecords();
    }
}

TEST_F(KFieldImport, LimitsAndOutOfToleranceAmounts) {
    struct Case {
        QString lines;  // nominal and allowances
        double value, min, max, deviation, outOfTolerance;
    };
    const QString both = "K2101/1 10\r\nK2112/1 -0.1\r\nK2113/1 0.1\r\n";
    const QString upperOnly = "K2101/1 5\r\nK2113/1 0.1\r\n";
    const Case cases[] = {
        {both, 10.25, 10 + -0.1, 10 + 0.1, 0.25, 0.15},
        {both, 9.85, 10 + -0.1, 10 + 0.1, -0.15, -0.05},
        {both, 10.05, 10 + -0.1, 10 + 0.1, 0.05, 0},
        {both, 10.1, 10 + -0.1, 10 + 0.1, 0.1, 0},
        {upperOnly, 4.99, 5, 5 + 0.1, -0.01, -0.01},
        {upperOnly, 5.0, 5, 5 + 0.1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 with %2").arg(c.lines).arg(c.value).toStdString());
        import("limits.dfq", "K0100 1\r\n" + c.lines.toLatin1() + "K0001/1 " +
                                 QByteArray::number(c.value) + "\r\n");
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        const Merkmal& m = Merkmale[1];
        EXPECT_DOUBLE_EQ(m.Messwert, c.value);
        EXPECT_DOUBLE_EQ(m.Min, c.min);
        EXPECT_DOUBLE_EQ(m.Max, c.max);
        EXPECT_DOUBLE_EQ(m.Abweichung, c.deviation);
        EXPECT_DOUBLE_EQ(m.ATol, c.outOfTolerance);
        EXPECT_DOUBLE_EQ(m.OTol, 0.1);
        EXPECT_DOUBLE_EQ(m.UTol, c.lines == both ? -0.1 : 0.0);
        EXPECT_EQ(m.KommentarNr, 0);
        EXPECT_TRUE(m.Achse.isEmpty());
    }
}

// Numbers as the writing programs put them: every form of a number reads as that number,
// rounded to five decimals; text that holds no number reads as 0.
TEST_F(KFieldImport, NumberForms) {
    struct Case {
        QString text;  // the value text of a K2101 line
        double nominal;
    };
    const QString longMantissa = "10." + QString(70, '1');
    const Case cases[] = {
        {"+5", 5},         {"   7.25   ", 7.25}, {"1.5E-3", 0.0015},
        {"1,5e+3", 1500},  {"2.5e2", 250},       {"-2,5E-1", -0.25},
        {"-0", 0},         {"-0.000004", 0},     {"0.000005", 0.00001},
        {"0012.50", 12.5}, {"-.5", -0.5},        {longMantissa, 10.11111},
        {"1e-400", 0},     {"NaN", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        import("numbers.dfq", crlf({"K0100 1", "K2101/1 " + c.text, "K2113/1 0.1"}));
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_TRUE(boxTexts().isEmpty());
        const Merkmal& m = Merkmale[1];
        EXPECT_DOUBLE_EQ(m.Nennwert, c.nominal);
        EXPECT_DOUBLE_EQ(m.Min, c.nominal);
        EXPECT_DOUBLE_EQ(m.Abweichung, -c.nominal);
        EXPECT_FALSE(std::signbit(m.Abweichung) && m.Abweichung == 0.0);
    }
}

// Writers that align their columns pad the fields of a value line with blanks, before or
// after the text: the value, the date and the time are the same as without the blanks.
TEST_F(KFieldImport, BlanksAroundValueLineFields) {
    struct Case {
        const char* name;
        QString value, when;
    };
    const Case cases[] = {
        {"none", "10.5", "15.03.2026/10:30:00"},
        {"after the value", "10.5   ", "15.03.2026/10:30:00"},
        {"before the value", "   10.5", "15.03.2026/10:30:00"},
        {"around both", "  10.5  ", "  15.03.2026/10:30:00  "},
        {"after the date and time", "10.5", "15.03.2026/10:30:00   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import("padded.dfq", crlf({"K0100 2", part(c.value, c.when) + P + part("1", c.when)}));
        ASSERT_EQ(AnzahlDerMerkmale(), 2);
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 10.5);
        EXPECT_EQ(Merkmale[1].Datum, "15.03.2026");
        EXPECT_EQ(Merkmale[1].Zeit, "10:30:00");
        EXPECT_DOUBLE_EQ(Merkmale[2].Messwert, 1.0);
        EXPECT_EQ(Merkmale[2].Zeit, "10:30:00");
    }

    // A part of blanks only holds no value, like an empty one; a line of blanks is no line.
    const QString blanks(8, ' ');
    import("blank.dfq", crlf({"K0100 1", blanks, part("2", "15.03.2026/10:30:00"), blanks}));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(records(), QStringList{"Abweichung=2 Messwert=2 ATol=2 Datum=15.03.2026 "
                                     "Zeit=10:30:00"});
    import("blank.dfq", crlf({"K0100 2", part("2", "15.03.2026/10:30:00") + P + P,
                              blanks + P + part("3", "15.03.2026/10:40:00")}));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(records(),
              (QStringList{"Abweichung=2 Messwert=2 ATol=2 Datum=15.03.2026 Zeit=10:30:00",
                           "Abweichung=3 Messwert=3 ATol=3 Datum=15.03.2026 Zeit=10:40:00"}));
}

// The count of a K0100 line is its first word, whatever blanks stand around it or the line.
TEST_F(KFieldImport, CountWithBlanksAroundIt) {
    for (const char* line : {"K0100 2", "K0100  2", "K0100 2  ", "K0100   2 parts", "  K0100 2"}) {
        SCOPED_TRACE(line);
        import("count.dfq", crlf({QString(line), "K2001/2 B"}));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), (QStringList{"", "ID=B Ausgabe=BEIDE"}));
    }
}

// Index 0 names every characteristic: its fields go to each characteristic that the file does
// not give them itself, whatever the order of the lines.
TEST_F(KFieldImport, IndexZeroGivesEveryCharacteristic) {
    struct Case {
        const char* name;
        QStringList lines;  // after "K0100 3"
        QStringList records;
    };
    const QString a = part("1.5", "01.02.2026/08:00:00");
    const Case cases[] = {
        {"unit and allowances for all, one unit of its own",
         {"K2142/0 mm", "K2113/0 0.1", "K2112/0 -0.1", "K2001/1 A", "K2142/2 inch", "K2101/3 5",
          "K2113/3 0.5"},
         {"ID=A Max=0.1 Min=-0.1 UTol=-0.1 Ausgabe=BEIDE OTol=0.1 Einheit=mm",
          "Max=0.1 Min=-0.1 UTol=-0.1 OTol=0.1 Einheit=inch",
          "Abweichung=-5 Max=5.5 Min=4.9 UTol=-0.1 Nennwert=5 ATol=-4.9 OTol=0.5 Einheit=mm"}},
        {"index 0 after the characteristic's own",
         {"K2142/2 inch", "K2142/0 mm"},
         {"Einheit=mm", "Einheit=inch", "Einheit=mm"}},
        {"lines without index after index 0",
         {"K2001/0 Zero", "K2900 x", "K2001/2 B"},
         {"ID=Zero Ausgabe=BEIDE Bemerkung=x", "ID=B Ausgabe=BEIDE Bemerkung=x",
          "ID=Zero Ausgabe=BEIDE Bemerkung=x"}},
        {"lines before the first index are no characteristic's",
         {"K2001 Nobody", "K2001/1 A"},
         {"ID=A Ausgabe=BEIDE", "", ""}},
        {"date and time for all, values from a value line",
         {"K0004/0 03.04.2026/12:00:00", "K0001/0 2", a + P + P + a, "K0004/3 04.04.2026/13:00:00"},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2 Messwert=2 ATol=2 Datum=03.04.2026 Zeit=12:00:00",
          "Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=04.04.2026 Zeit=13:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import("all.dfq", crlf({"K0100 3"}) + crlf(c.lines));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), c.records);
    }
}

// Names, units and remarks in the program's languages reach the characteristics unchanged,
// from a file with a byte-order mark, and from one without in the machine's code page.
TEST_F(KFieldImport, NamesInEveryLanguage) {
    const QStringList central = {"Průměr ěščřžýůú", "Átmérő őű", "Średnica ąćęłńóśźż"};
    const QStringList western = {"Durchmesser äöüß", "Diamètre àâçéèêëîïôûùÿœ",
                                 "Diámetro ñ¿¡",     "Diâmetro ãõ",
                                 "Diametro ìò",      "Diameter"};
    const QStringList all = central + western;
    const auto lines = [](const QStringList& names) {
        QString text = QString("K0100 %1\r\n").arg(names.size());
        for (int k = 1; k <= names.size(); ++k)
            text += QString("K2001/%1 %2\r\nK2142/%1 µm °\r\nK2900/%1 %2 «ok»\r\n")
                        .arg(k)
                        .arg(names[k - 1]);
        return text;
    };
    using platform::TextCodec;
    struct Case {
        const char* name;
        QStringList names;
        QByteArray bytes;
        QString codePage;  // the machine's
    };
    const Case cases[] = {
        {"UTF-8 with its mark", all, "\xEF\xBB\xBF" + lines(all).toUtf8(), "WINDOWS-1250"},
        {"UTF-16 little-endian", all, "\xFF\xFE" + TextCodec::encode(lines(all), "utf-16le"),
         "WINDOWS-1252"},
        {"UTF-16 big-endian", all, "\xFE\xFF" + TextCodec::encode(lines(all), "utf-16be"),
         "WINDOWS-1252"},
        {"central European code page", central, TextCodec::encode(lines(central), "WINDOWS-1250"),
         "WINDOWS-1250"},
        {"western code page", western, TextCodec::encode(lines(western), "WINDOWS-1252"),
         "WINDOWS-1252"},
    };
    const QByteArray before = qgetenv("MENSARIX_ANSI_CODEPAGE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("MENSARIX_ANSI_CODEPAGE", c.codePage.toLatin1());
        import("names.dfq", c.bytes);
        EXPECT_TRUE(boxTexts().isEmpty());
        ASSERT_EQ(AnzahlDerMerkmale(), c.names.size());
        for (int k = 1; k <= c.names.size(); ++k) {
            EXPECT_EQ(Merkmale[k].ID, c.names[k - 1]);
            EXPECT_EQ(Merkmale[k].Einheit, "µm °");
            EXPECT_EQ(Merkmale[k].Bemerkung, c.names[k - 1] + " «ok»");
        }
    }
    if (before.isNull())
        qunsetenv("MENSARIX_ANSI_CODEPAGE");
    else
        qputenv("MENSARIX_ANSI_CODEPAGE", before);
}

TEST_F(KFieldImport, IndexAboveTheCountSkipsItsLines) {
    import("three.dfq", crlf({"K0100 3", "K2001/1 A", "K2001/2 B", "K2001/3 C", "K2001/4 D",
                              "K2900 not for 3", "K2101 7"}));
    EXPECT_EQ(records(),
              (QStringList{"ID=A Ausgabe=BEIDE", "ID=B Ausgabe=BEIDE", "ID=C Ausgabe=BEIDE"}));
    EXPECT_EQ(AnzahlKMerkmale, 3);
    EXPECT_EQ(KFeldMerkmale.size(), 4u);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(KFieldImport, CountAndIndexBeyondSixteenBits) {
    QByteArray bytes = crlf({"K0100 40000", "K2001/40000 Last", "K2101/39999 2"});
    import("many.dfq", bytes);
    ASSERT_EQ(AnzahlDerMerkmale(), 40000);
    EXPECT_EQ(Merkmale[40000].ID, "Last");
    EXPECT_DOUBLE_EQ(Merkmale[39999].Nennwert, 2.0);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(KFieldImport, ValueLines) {
    struct Case {
        const char* name;
        QStringList lines;  // after "K0100 2"
        QStringList records;
    };
    const QString a = part("1.5", "01.02.2026/08:00:00");
    const QString b = part("2,5", "01.02.2026/08:01:00");
    const Case cases[] = {
        {"one part per characteristic and a last one",
         {a + P + b + P},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"ended after the last characteristic, as other programs write it",
         {a + P + b},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"fields after the date and time",
         {a + F + F + "B-17" + F + "1" + P + b + F + "x"},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"one part too many", {a + P + b + P + P}, {"", ""}},
        {"one part too few", {a}, {"", ""}},
        {"empty part leaves its characteristic",
         {P + b + P},
         {"", "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"the later line wins",
         {a + P + b + P, P + part("3", "02.02.2026/09:00:00") + P},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=3 Messwert=3 ATol=3 Datum=02.02.2026 Zeit=09:00:00"}},
        {"date/time without date",
         {P + part("4", "09:00:00") + P},
         {"", "Abweichung=4 Messwert=4 ATol=4 Zeit=09:00:00"}},
        // An unmeasured characteristic: its fields are there, its value is not.
        {"a part without a value leaves its characteristic",
         {a + P + b + P, part("", "02.02.2026/09:00:00") + P + part("  ", "02.02.2026/09:00:00")},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = crlf({"K0100 2"});
        for (const QString& l : c.lines) bytes += crlf({l});
        import("values.dfq", bytes);
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), c.records);
    }
}

// A line that holds neither a part nor a field separator is no value line: text after the
// data, or the zero bytes that pad a file cut short, leave a file of one characteristic as
// they leave one of two.
TEST_F(KFieldImport, LinesWithoutSeparatorsAreNoValueLines) {
    const QString a = part("1.5", "01.02.2026/08:00:00");
    const QString measured = "Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00";
    const struct {
        const char* name;
        QByteArray tail;  // after the value line
    } tails[] = {
        {"a text line", crlf({"END OF DATA"})},
        {"a bare number", crlf({"12.345"})},
        {"zero bytes without a line end", QByteArray(512, '\0')},
        {"zero bytes ended by a line end", QByteArray(64, '\0') + "\r\n"},
    };
    for (const auto& t : tails) {
        SCOPED_TRACE(t.name);
        import("one.dfq", crlf({"K0100 1", a}) + t.tail);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        EXPECT_EQ(records(), QStringList{measured});
        import("two.dfq", crlf({"K0100 2", a + P + a}) + t.tail);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        EXPECT_EQ(records(), (QStringList{measured, measured}));
    }
}

// A value line's separators are found many characters at a time: characters that only share
// a separator's low byte, at every place of a block, are text of their field, and the parts
// and fields read as without them.
TEST_F(KFieldImport, SeparatorLookalikesAtEveryPlaceOfABlock) {
    const QString lookalikes = QString(QChar(0x010F)) + QChar(0x0114) + QChar(0xFF0F) +
                               QChar(0x8014) + QChar(0x0F00) + QChar(0x1400);
    const QStringList expected{
        "Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
        "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"};
    for (int shift = 0; shift <= 16; ++shift) {
        SCOPED_TRACE(shift);
        const QString valueLine = QString(shift, QChar(' ')) + "1.5" + F + "0" + lookalikes + F +
                                  "01.02.2026/08:00:00" + F + lookalikes + P +
                                  part("2.5", "01.02.2026/08:01:00") + F + lookalikes;
        const QString text = "K0100 2\r\n" + valueLine + "\r\n";
        import("values.dfq", "\xFF\xFE" + platform::TextCodec::encode(text, "utf-16le"));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), expected);
    }
}

// K0001 and K0004 lines and value lines set the same fields: whichever comes later in the
// file counts, also across a .dfd and its .dfx, and a later K0100 line forgets them all.
TEST_F(KFieldImport, KLinesAndValueLinesCountInFileOrder) {
    struct Case {
        const char* name;
        QStringList lines;  // after "K0100 2"
        QStringList records;
    };
    const QString a = part("1.5", "01.02.2026/08:00:00");
    const QString b = part("2.5", "01.02.2026/08:01:00");
    const Case cases[] = {
        {"K0001 after a value line",
         {a + P + b, "K0001/1 7"},
         {"Abweichung=7 Messwert=7 ATol=7 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"value line after K0001",
         {"K0001/1 7", a + P + b},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"K0004 after a value line",
         {a + P + b, "K0004/2 03.04.2026/12:00:00"},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=03.04.2026 Zeit=12:00:00"}},
        {"value line after K0004",
         {"K0004/2 03.04.2026/12:00:00", a + P + b},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=2.5 Messwert=2.5 ATol=2.5 Datum=01.02.2026 Zeit=08:01:00"}},
        {"K0001 between two value lines",
         {a + P + b, "K0001/2 9", P + part("3", "02.02.2026/09:00:00")},
         {"Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00",
          "Abweichung=3 Messwert=3 ATol=3 Datum=02.02.2026 Zeit=09:00:00"}},
        {"a later K0100 line starts afresh",
         {a + P + b, "K0100 2", "K0001/2 4"},
         {"", "Abweichung=4 Messwert=4 ATol=4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import("order.dfq", crlf({"K0100 2"}) + crlf(c.lines));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), c.records);

        // The same lines as the values file of a description: the same records.
        file("order.dfx", crlf(c.lines));
        import("order.dfd", crlf({"K0100 2"}));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), c.records);
    }
}

// Every K0100 line starts the table afresh, whatever came before: what the lines under a
// larger count wrote does not come back when the count shrinks and grows again, and a file of
// many count lines (parts one after another, or a damaged file) is read like any other.
TEST_F(KFieldImport, EveryCountLineStartsTheTableAfresh) {
    const QString a = part("1.5", "01.02.2026/08:00:00");
    QStringList counts;
    for (int i = 0; i < 40000; ++i) counts << (i % 2 ? "K0100 1" : "K0100 99999");
    struct Case {
        const char* name;
        QStringList lines;
        QStringList records;
    };
    const Case cases[] = {
        {"shrinks and grows again",
         {"K0100 3", "K2001/3 C", "K2101/2 4", a + P + a + P + a, "K0100 1", "K2900/1 x", "K0100 3",
          "K2001/1 A"},
         {"ID=A Ausgabe=BEIDE", "", ""}},
        {"values of the shorter table only",
         {"K0100 1", a, "K0100 2", P + a},
         {"", "Abweichung=1.5 Messwert=1.5 ATol=1.5 Datum=01.02.2026 Zeit=08:00:00"}},
        {"many count lines",
         counts + QStringList{"K0100 2", "K2001/2 B"},
         {"", "ID=B Ausgabe=BEIDE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import("counts.dfq", crlf(c.lines));
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(KFeldMerkmale.size(), static_cast<size_t>(c.records.size()) + 1);
    }
}

// A file as measuring and SPC programs write it: every value line ends after its last
// characteristic, each part carries the fields after the date and time (events, batch,
// nest, operator), and several lines give a characteristic values of several parts.
TEST_F(KFieldImport, FileAsOtherProgramsWriteIt) {
    const auto values = [](const QString& value, const QString& when) {
        return value + F + "0" + F + when + F + F + "B-17" + F + "1" + F + "Op7";
    };
    QByteArray bytes =
        crlf({"K0100 3", "K1001 Z-100", "K1002 Flange", "K2001/1 D1", "K2101/1 20", "K2112/1 -0,05",
              "K2113/1 0,05", "K2142/1 mm", "K2001/2 D2", "K2101/2 12", "K2112/2 -0.02",
              "K2113/2 0.02", "K2001/3 FL", "K2009/3 101", "K2101/3 0", "K2113/3 0.01"});
    bytes += crlf(
        {values("20.012", "15.03.2026/10:30:00") + P + values("12.004", "15.03.2026/10:30:00") + P +
             values("0.004", "15.03.2026/10:30:00"),
         values("20.031", "15.03.2026/10:41:12") + P + values("12.025", "15.03.2026/10:41:12") + P +
             values("0.0095", "15.03.2026/10:41:12"),
         values("20,003", "15.03.2026/10:52:40") + P + P + values("0.002", "15.03.2026/10:52:40")});
    import("Flange.dfq", bytes);
    EXPECT_TRUE(boxTexts().isEmpty());
    ASSERT_EQ(AnzahlDerMerkmale(), 3);
    struct Expected {
        double value, deviation, outOfTolerance;
        const char* time;
    };
    // The last line that gives a characteristic a value counts.
    const Expected expected[] = {
        {20.003, 0.003, 0.0, "10:52:40"},
        {12.025, 0.025, 0.005, "10:41:12"},
        {0.002, 0.002, 0.0, "10:52:40"},
    };
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const Expected& e = expected[k - 1];
        EXPECT_DOUBLE_EQ(Merkmale[k].Messwert, e.value);
        EXPECT_DOUBLE_EQ(Merkmale[k].Abweichung, e.deviation);
        EXPECT_DOUBLE_EQ(Merkmale[k].ATol, e.outOfTolerance);
        EXPECT_EQ(Merkmale[k].Datum, "15.03.2026");
        EXPECT_EQ(Merkmale[k].Zeit, e.time);
    }
    EXPECT_EQ(Merkmale[3].Typ, "FLATNESS");
    EXPECT_EQ(AnzOOT, 1);
    EXPECT_EQ(AnzKritisch, 0);
    EXPECT_EQ(AnzOK, 2);
    EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], "1");
    EXPECT_EQ(view.counts[CountLabel::Ok], "2");
    EXPECT_EQ(ProgName, "Flange");
}

TEST_F(KFieldImport, ParseErrorsAreShownAndLogged) {
    struct Case {
        QStringList lines;
        QString error;  // "<number> (<description>)" without the parentheses' end
        int line;
        int n;
    };
    const Case cases[] = {
        {{"K0100  "}, "13 (Type mismatch", 30, 0},
        {{"K0100 three"}, "13 (Type mismatch", 30, 0},
        {{"K0100 -1"}, "9 (Subscript out of range", 30, 0},
        {{"K0100 99999999"},
         "6 (Overflow: the K0100 line gives 99999999 characteristics; a K-field file may hold "
         "at most 99999",
         30,
         0},
        {{"K0100 100000"},
         "6 (Overflow: the K0100 line gives 100000 characteristics; a K-field file may hold "
         "at most 99999",
         30,
         0},
        // A number no double can hold is an error, never a measured value of 0.
        {{"K0100 2", "K0001/2 1e309"}, "6 (Overflow", 60, 2},
        {{"K0100 2", "K2101/1 -1,5E400"}, "6 (Overflow", 60, 1},
        {{"K0100 2", part("1e309", "01.01.2026/00:00:00") + P + P}, "6 (Overflow", 70, 0},
        {{"K0100 2", "K2001/ A"}, "13 (Type mismatch", 50, 0},
        {{"K0100 2", "K2001/1x A"}, "13 (Type mismatch", 50, 0},
        {{"K0100 2", "K2001/2 B", part("1", "01.01.2026/00:00:00") + P + "1" + F + "0" + P},
         "9 (Subscript out of range",
         70,
         2},
        // A separator makes the line a value line, also of a one-characteristic file.
        {{"K0100 1", "1.2345" + F + "0"}, "9 (Subscript out of range", 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        platform::MessageBoxes::clearRecords();
        QFile::remove(core::DebugLogPath());
        view.listFills = 0;
        QByteArray bytes;
        for (const QString& l : c.lines) bytes += crlf({l});
        import("bad.dfq", bytes);
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        const QString number = c.error.section(' ', 0, 0);
        const QString description = c.error.section('(', 1);
        EXPECT_EQ(AnzahlDerMerkmale(), 0);
        EXPECT_EQ(boxes[0].text,
                  QString("Error %1 (%2) in procedure ReadStavraFile, line %3.\r\n\r\n"
                          "Dimension count = %4")
                      .arg(number, description)
                      .arg(c.line)
                      .arg(c.n));
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::OK);
        EXPECT_TRUE(boxes[0].systemModal);
        const QStringList log = debugLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].endsWith(QString("Error: %1; Dimension count = %2); mdl_ImportStavra "
                                            "in Procedure ReadStavraFile, Line %3.")
                                        .arg(c.error)
                                        .arg(c.n)
                                        .arg(c.line)))
            << log[0].toStdString();
        EXPECT_EQ(view.listFills, 0);  // no evaluation, no list
    }
}

// The lines are found as they are parsed: a parse that fails early still counts the lines
// after the failing one (the progress of a later step shows them), and keeps what the lines
// before it gave.
TEST_F(KFieldImport, LinesAfterAFailedLineAreCounted) {
    const QString path = file("fails.dfq", crlf({"K0100 2", "K2001/1 Kept", "K2101/2 1e400",
                                                 "K2001/2 Never", "K2900/1 never, either"}));
    KFeldMerkmale.assign(1, KFeldMerkmal{});
    EXPECT_FALSE(ReadStavraFile(path));
    EXPECT_EQ(ImportZeilen.size(), 5);
    ASSERT_EQ(KFeldMerkmale.size(), 3u);
    EXPECT_EQ(KFeldMerkmale[1].ID, "Kept");
    EXPECT_EQ(KFeldMerkmale[1].Bemerkung, "");
    EXPECT_EQ(KFeldMerkmale[2].ID, "");
}

TEST_F(KFieldImport, FailedParseKeepsTheTableItHad) {
    import("good.dfq", crlf({"K0100 1", "K2001/1 Kept"}));
    ASSERT_EQ(AnzahlDerMerkmale(), 1);
    // The .dfx of a pair is parsed onto the table of its .dfd; a broken count must leave it.
    ASSERT_FALSE(ReadStavraFile(file("broken.dfx", crlf({"K0100 x"}))));
    EXPECT_EQ(AnzahlKMerkmale, 1);
    EXPECT_EQ(KFeldMerkmale.size(), 2u);
    EXPECT_EQ(records(), QStringList{"ID=Kept Ausgabe=BEIDE"});
}

TEST_F(KFieldImport, LineEnds) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString id;
    };
    const Case cases[] = {
        {"CR LF", "K0100 1\r\nK2001/1 Shaft\r\n", "Shaft"},
        {"last line without line end", "K0100 1\r\nK2001/1 Shaft", "Shaft"},
        {"LF only", "K0100 1\nK2001/1 Shaft\n", "Shaft"},
        {"lone CR stays in its line", "K0100 1\r\nK2001/1 A\rB\r\n", "A\rB"},
        // The file ends between the CR and the LF of its last line end.
        {"last line end without its LF", "K0100 1\r\nK2001/1 Shaft\r", "Shaft"},
        // Line ends converted twice on their way (CR CR LF): no CR is left in the text.
        {"CR CR LF", "K0100 1\r\r\nK2001/1 Shaft\r\r\n", "Shaft"},
        {"CR CR at the end", "K0100 1\r\r\nK2001/1 Shaft\r\r", "Shaft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Merkmale.clear();
        import("ends.dfq", c.bytes);
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_TRUE(boxTexts().isEmpty());
        platform::MessageBoxes::clearRecords();
        EXPECT_EQ(Merkmale[1].ID, c.id);
        EXPECT_EQ(ImportZeilen.size(), 2);
    }
}

// The lines of a text are found, and its commas turned into points, many characters at a
// time: a comma or line feed at any place of a block, and characters that only share a
// comma's or line feed's low byte, give what a plain split gives.
TEST(KFieldTextLines, EverySignAtEveryPlaceOfABlock) {
    const auto plain = [](QString text) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.last().isEmpty()) lines.removeLast();
        for (QString& l : lines)
            if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        return lines;
    };
    const QChar lookalikes[] = {QChar(0x012C), QChar(0x010A), QChar(0xFF0C),
                                QChar(0x8A0A), QChar(0x2C2C), QChar(0x0A00)};
    QString base;
    for (int i = 0; i < 40; ++i)
        base += QChar(i % 3 == 0 ? lookalikes[i % 6] : QChar('a' + i % 26));
    for (const QChar sign : {QChar(','), QChar('\n')}) {
        for (int at = 0; at < base.size(); ++at) {
            QString text = base;
            text[at] = sign;
            text += QStringLiteral("\r\nK2001/1 x,y\n");
            const TextLines lines(text);
            QStringList got;
            for (const QStringView l : lines) got << l.toString();
            ASSERT_EQ(got, plain(text)) << "sign " << int(sign.unicode()) << " at " << at;
        }
    }
}

TEST_F(KFieldImport, HeaderKeysFillEveryRowOfTheirName) {
    view.setHeaderNames({"K1003", "PARTNO", " k1003 ", "K1001"});
    import("header.dfq",
           crlf({"K0100 1", "K1003 Bracket, raw", "K0010 unknown key", "K1001/1 Z-1"}));
    EXPECT_EQ(view.headerValues, (QStringList{"Bracket. raw", "", "Bracket. raw", "Z-1"}));
    EXPECT_EQ(ProgZgNr, "Z-1");

    view.setHeaderNames({"PARTNO"});
    import("header.dfq", crlf({"K0100 1", "K1003 Bracket"}));
    EXPECT_EQ(view.headerValues, QStringList{""});
    EXPECT_TRUE(boxTexts().isEmpty());
}

// The last line of a key counts, whatever its letter case or index, also when a description's
// values file repeats the key; a key of the description that the values file lacks stays.
TEST_F(KFieldImport, HeaderKeysTakeTheirLastLine) {
    struct Case {
        const char* name;
        QStringList lines;        // after "K0100 2"
        QStringList valuesLines;  // of a .dfx beside a .dfd; a .dfq without
        QStringList values;       // of the rows K1003, K2110, KTEXT, K0010
    };
    const Case cases[] = {
        {"later line wins", {"K1003 first", "K1003 second"}, {}, {"second", "", "", ""}},
        {"key in lower case", {"K1003 upper", "k1003 lower"}, {}, {"lower", "", "", ""}},
        {"key with an index, per characteristic",
         {"K2110/1 -0,5", "K2110/2 -0.7"},
         {},
         {"", "-0.7", "", ""}},
        {"key that is not four digits", {"KText a", "Ktext b"}, {}, {"", "", "b", ""}},
        {"empty value", {"K0010 x", "K0010 "}, {}, {"", "", "", ""}},
        {"values file repeats a key",
         {"K1003 description", "K2110/1 1"},
         {"K1003 values", part("1", "01.01.2026/10:00:00") + P + part("2", "01.01.2026/10:00:00")},
         {"values", "1", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setHeaderNames({"K1003", "K2110", "KTEXT", "K0010"});
        const QByteArray bytes = crlf({"K0100 2"}) + crlf(c.lines);
        if (c.valuesLines.isEmpty()) {
            import("header.dfq", bytes);
        } else {
            file("header.dfx", crlf(c.valuesLines));
            import("header.dfd", bytes);
        }
        EXPECT_TRUE(boxTexts().isEmpty());
        EXPECT_EQ(AnzahlDerMerkmale(), 2);
        EXPECT_EQ(view.headerValues, c.values);
    }
}

TEST_F(KFieldImport, PartIdentityIsKeptWhenTheFileLacksIt) {
    ProgName = "Earlier part";
    ProgIndex = "B";
    ProgZgNr = "Z-1";
    import("plain.dfq", crlf({"K0100 1", "K2001/1 A"}));
    EXPECT_EQ(ProgName, "Earlier part");
    EXPECT_EQ(ProgIndex, "B");
    EXPECT_EQ(ProgZgNr, "Z-1");
    EXPECT_EQ(view.labels[ProgramLabel::ProgramName], "Earlier part");

    // The keys count before K0100 and without any characteristic too.
    import("ident.dfq", crlf({"K1002 Bracket", "K1004 C", "K1001 Z-2"}));
    EXPECT_EQ(ProgName, "Bracket");
    EXPECT_EQ(ProgIndex, "C");
    EXPECT_EQ(ProgZgNr, "Z-2");
    // Nothing was built, so the labels stay empty.
    EXPECT_EQ(view.labels[ProgramLabel::ProgramName], "");
    EXPECT_EQ(view.connectionTimerStops, 1);
}

TEST_F(KFieldImport, DescriptionFileWithItsValuesFile) {
    const QByteArray description =
        crlf({"K0100 2", "K2001/1 A", "K2101/1 1", "K2113/1 0.1", "K2112/1 -0.1", "K2001/2 B",
              "K2101/2 2", "K2113/2 0.1", "K2112/2 -0.1"});
    file("Part.dfx",
         crlf({part("1.05", "01.01.2026/10:00:00") + P + part("2.5", "01.01.2026/10:01:00") + P}));
    const QString path = import("Part.DFD", description);
    ASSERT_EQ(AnzahlDerMerkmale(), 2);
    EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 1.05);
    EXPECT_DOUBLE_EQ(Merkmale[2].ATol, 0.4);
    EXPECT_EQ(Merkmale[2].Zeit, "10:01:00");
    EXPECT_EQ(view.listFills, 1);
    EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], "1");
    EXPECT_EQ(view.status, "IMPORT: " + path);
    // The progress shows the description file's lines.
    EXPECT_EQ(view.progressMaximum, 9);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(KFieldImport, MissingValuesFileIsReported) {
    const QString path = import("Lonely.dfd", crlf({"K0100 1", "K2001/1 A"}));
    const QString values = path.chopped(3) + "dfx";
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "File \r\n\r\n" + values + "\r\n\r\nnot found.");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::OK);
    EXPECT_EQ(boxes[0].title, "Mensarix");
    // Characteristics without their values are not imported: nothing is evaluated or listed.
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    EXPECT_EQ(view.listFills, 0);
    EXPECT_EQ(view.counts[CountLabel::Ok], "");
}

TEST_F(KFieldImport, ValuesFileInAnyLetterCase) {
    struct Case {
        const char* description;
        const char* values;
    };
    const Case cases[] = {
        {"PART.DFD", "PART.DFX"},
        {"Part.dfd", "Part.Dfx"},
        {"Part.DFD", "Part.dfx"},
        {"part.dfd", "PART.DFX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        QDir(dir_.path() + "/files").removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkpath("files"));
        file(c.values, crlf({part("1.25", "01.01.2026/10:00:00")}));
        import(c.description, crlf({"K0100 1", "K2001/1 A", "K2101/1 1"}));
        EXPECT_TRUE(boxTexts().isEmpty());
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 1.25);
        EXPECT_EQ(ValuesFileOf(dir_.path() + "/files/" + c.description),
                  dir_.path() + "/files/" + c.values);
    }
    // The name itself must match: another part's values are not taken.
    QDir(dir_.path() + "/files").removeRecursively();
    ASSERT_TRUE(QDir(dir_.path()).mkpath("files"));
    file("Part2.dfx", crlf({part("1.25", "01.01.2026/10:00:00")}));
    EXPECT_EQ(ValuesFileOf(dir_.path() + "/files/Part.dfd"), "");
}

TEST_F(KFieldImport, FailedImportLeavesTheTableAsItWas) {
    view.setHeaderNames({"K1003"});
    const QString good = import(
        "good.dfq", crlf({"K0100 2", "K1002 Good part", "K1003 kept", "K2001/1 A", "K2113/1 0.1",
                          "K0001/1 0.5", "K2001/2 B", "K2113/2 0.1", "K0001/2 0.05"}));
    ASSERT_EQ(AnzahlDerMerkmale(), 2);
    const QStringList before = records();
    const auto counts = view.counts;
    const auto lamps = view.lamps;
    const int fills = view.listFills;
    blnImportModus = false;  // as after a read from the host

    struct Case {
        const char* name;
        QString description;  // the file imported
        QByteArray bytes;
        QString valuesName;  // a .dfx beside it, when not empty
        QByteArray values;
    };
    const QByteArray description =
        crlf({"K0100 1", "K1002 Other part", "K1003 changed", "K2001/1 New", "K2101/1 7"});
    const Case cases[] = {
        {"values file missing", "d.dfd", description, "", ""},
        {"values file broken", "d.dfd", description, "d.dfx",
         crlf({part("1", "01.01.2026/10:00:00") + F, "1.2345" + F + "0"})},
        {"values file with a number no double holds", "d.dfd", description, "d.dfx",
         crlf({part("1e999", "01.01.2026/10:00:00")})},
        {"values file with an index that is no number", "d.dfd", description, "d.dfx",
         crlf({"K0001/x 1"})},
        {"broken .dfq", "q.dfq", description + crlf({"K2001/?? x"}), "", ""},
        {"count beyond the limit", "q.dfq", crlf({"K0100 1000000"}), "", ""},
        // Numbers a double holds, whose deviation or limit it does not.
        {"deviation beyond the largest number", "q.dfq",
         crlf({"K0100 1", "K2101/1 -1e308", "K0001/1 1e308"}), "", ""},
        {"limit beyond the largest number", "q.dfq",
         crlf({"K0100 1", "K2101/1 1e308", "K2113/1 1e308", "K0001/1 1e308"}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir_.path() + "/files").removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkpath("files"));
        if (!c.valuesName.isEmpty()) file(c.valuesName, c.values);
        platform::MessageBoxes::clearRecords();
        import(c.description, c.bytes);
        EXPECT_EQ(platform::MessageBoxes::records().size(), 1);
        EXPECT_EQ(records(), before);
        EXPECT_EQ(AnzahlKMerkmale, 2);
        EXPECT_EQ(ProgName, "Good part");
        EXPECT_FALSE(blnImportModus);
        EXPECT_EQ(view.counts, counts);
        EXPECT_EQ(view.lamps, lamps);
        EXPECT_EQ(view.listFills, fills);
        EXPECT_EQ(view.headerValues, QStringList{"kept"});
        EXPECT_EQ(view.labels[ProgramLabel::FileName], good);
        EXPECT_EQ(AnzOOT, 1);
        EXPECT_EQ(AnzOK, 1);
    }
}

TEST_F(KFieldImport, ExtensionDecides) {
    struct Case {
        const char* name;
        bool imported;
    };
    const Case cases[] = {{"a.dfq", true},  {"b.Dfq", true},        {"c.DFQ", true},
                          {"d.txt", false}, {"noextension", false}, {"e.dfx", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.listFills = 0;
        const QString path = import(c.name, crlf({"K0100 1", "K2001/1 A"}));
        EXPECT_EQ(AnzahlDerMerkmale(), c.imported ? 1 : 0);
        EXPECT_EQ(view.listFills, c.imported ? 1 : 0);
        EXPECT_EQ(view.labels[ProgramLabel::FileName], path);
        EXPECT_TRUE(blnImportModus);
        EXPECT_TRUE(boxTexts().isEmpty());
    }
}

TEST_F(KFieldImport, FileWithoutCharacteristicsEndsQuietly) {
    for (const QByteArray& bytes : {crlf({"K1002 Part"}), crlf({"K0100 0", "K2001/1 A"})}) {
        import("empty.dfq", bytes);
        EXPECT_EQ(AnzahlDerMerkmale(), 0);
        EXPECT_EQ(view.listFills, 0);
        EXPECT_EQ(view.connectionTimerStops, 0);
        EXPECT_EQ(view.toolbarEnables, 0);
        EXPECT_FALSE(view.progressVisible);
        EXPECT_TRUE(boxTexts().isEmpty());
    }
}

TEST_F(KFieldImport, MissingFileIsReportedAndNotEvaluated) {
    ImportStavra(dir_.path() + "/files/absent.dfq");
    // The file reader names the failure; the import adds nothing of its own.
    const QStringList boxes = boxTexts();
    ASSERT_FALSE(boxes.isEmpty());
    for (const QString& text : boxes)
        EXPECT_TRUE(text.contains("(File not found)")) << text.toStdString();
    EXPECT_EQ(view.listFills, 0);
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
}

TEST_F(KFieldImport, FailureAfterTheParseIsReportedByTheImport) {
    struct FailingView : acqtest::FakeView {
        void fillCharacteristicList() override {
            throw platform::runtimeError(platform::err::SubscriptOutOfRange);
        }
    } failing;
    setMainView(&failing);
    import("fails.dfq", crlf({"K0100 1", "K2001/1 A"}));
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              "Error 9 (Subscript out of range) in procedure ImportStavra, line 90.");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(boxes[0].systemModal);
    const QStringList log = debugLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(
        "Error: 9 (Subscript out of range); mdl_ImportStavra in Procedure ImportStavra, Line 90."))
        << log[0].toStdString();
}

TEST_F(KFieldImport, TraceLogLines) {
    core::StartTraceLog();
    import("trace.dfq", crlf({"K0100 1", "K0001/1 12,5", "K0001 3"}));
    QStringList lines = traceLog();
    ASSERT_EQ(lines.size(), 6);
    lines.removeFirst();                                  // date, time and version
    for (QString& l : lines) l = l.section('\t', 1, -1);  // without the time stamp
    EXPECT_EQ(lines,
              (QStringList{"K0100 1", "Count = 1\tLine  value = K0001/1 12.5",
                           "Count = 1\tField value = 12.5", "Count = 1\tLine  value = K0001 3",
                           "Count = 1\tField value = 3"}));

    core::blnLogging = false;
    QFile::remove(core::LogFileName);
    import("trace.dfq", crlf({"K0100 1", "K0001/1 12,5"}));
    EXPECT_FALSE(QFileInfo::exists(core::LogFileName));
}

TEST_F(KFieldImport, SmallRoutines) {
    EXPECT_EQ(GetFileExtension("/data/run.1/part.dfq"), "dfq");
    EXPECT_EQ(GetFileExtension("/data/run.1/part"), "1/part");
    EXPECT_EQ(GetFileExtension("part"), "");
    EXPECT_EQ(GetKValueText("K2001/1"), "K2001/1");
    EXPECT_EQ(GetKValueText("K2001/1  a b  "), "a b");
    EXPECT_DOUBLE_EQ(GetKValueNumber(" -1.000004 "), -1.0);
    EXPECT_DOUBLE_EQ(GetKValueNumber("K2101/1 1.000005"), 1.00001);
    EXPECT_EQ(SplitKValue("K0004/1 a/b/c", 0), "a/b");
    EXPECT_EQ(SplitKValue("K0004/1 a/b/c", 1), "c");
    EXPECT_EQ(SplitKValue("K0004/1 a/b/c", 2), "");
    EXPECT_EQ(GetK2009TypeName("K2009/1 251"), "TEMPERATURE");
    EXPECT_EQ(GetK2009TypeName("K2009/1"), "");
}

TEST_F(KFieldImport, ExampleFileImportsAndIsEvaluated) {
    const QString path = QStringLiteral(MENSARIX_EXAMPLES_DIR) + "/bracket.dfq";
    ImportStavra(path);
    EXPECT_TRUE(boxTexts().isEmpty());
    ASSERT_EQ(AnzahlDerMerkmale(), 6);
    EXPECT_EQ(ProgName, "Bracket 4711");
    EXPECT_EQ(ProgIndex, "C");
    EXPECT_EQ(ProgZgNr, "Z-4711-03");
    QStringList ids, types;
    for (const Merkmal& m : Merkmale) {
        ids << m.ID;
        types << m.Typ;
        EXPECT_EQ(m.Ausgabe, "BEIDE");
        EXPECT_EQ(m.Datum, "14.12.2026");
    }
    EXPECT_EQ(ids, (QStringList{"LOC1_X", "LOC1_Y", "LOC1_D", "DIST1", "ANG1", "TP1"}));
    EXPECT_EQ(types, (QStringList{"X_LOCATION", "Y_LOCATION", "D_LOCATION", "DISTANCE", "ANGLE",
                                  "TRUE_DIAM_LOCATION"}));
    EXPECT_DOUBLE_EQ(Merkmale[3].ATol, 0.021);
    EXPECT_TRUE(Merkmale[4].Kritisch);
    EXPECT_EQ(AnzOOT, 1);
    EXPECT_EQ(AnzKritisch, 1);
    EXPECT_EQ(AnzOK, 4);

    // What the main window was told, in order.
    EXPECT_TRUE(blnImportModus);
    EXPECT_EQ(view.frameCaption, "K-field file");
    EXPECT_EQ(view.labels[ProgramLabel::FileName], path);
    EXPECT_EQ(view.labels[ProgramLabel::ProgramName], "Bracket 4711");
    EXPECT_EQ(view.fileNameColor, QColor(0, 0, 0));
    EXPECT_FALSE(view.fileNameCentred);
    EXPECT_EQ(view.connectionTimerStops, 1);
    EXPECT_EQ(view.toolbarEnables, 1);
    EXPECT_TRUE(view.progressVisible);
    EXPECT_EQ(view.progressMaximum, ImportZeilen.size());
    EXPECT_EQ(view.status, "IMPORT: " + path);
    EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], "1");
    EXPECT_EQ(view.lamps[Lamp::OutOfTolerance], LampRed);
    const qsizetype shown =
        view.calls.indexOf(QStringLiteral("showProgress(%1)").arg(ImportZeilen.size()));
    ASSERT_GE(shown, 0);
    EXPECT_EQ(view.calls.mid(shown + 1, 2),
              (QStringList{"clearCharacteristicList", "clearCommentList"}));
    EXPECT_EQ(view.calls.last(), "fillCharacteristicList");
    EXPECT_EQ(view.listFills, 1);
}

}  // namespace

// A file in a character set that keeps ASCII is parsed from its bytes, decoding only the texts
// the records keep; every other file from its text. Both must read any file alike: each file
// of the table is read as it is, and again as the UTF-16 text the reader decodes it to, and
// every field of the table, the header data, the part identity, the line count and the
// messages are compared, under three machine code pages.
TEST_F(KFieldImport, BytesAndTextReadEveryFileAlike) {
    enum class Read { Bytes, Text };
    struct Case {
        const char* name;
        QByteArray bytes;
        Read read;  // how the file as it is should be read
    };
    const QByteArray value1 =
        "1,5\x14"
        "0\x14"
        "15.03.2026/10:00:00";
    const QByteArray value2 =
        "2.25\x14"
        "0\x14"
        "15.03.2026/10:00:00";
    const QByteArray utf8Mark = "\xEF\xBB\xBF";
    const QByteArray described =
        "K0100 2\r\nK1001 Z-1\r\nK1002 Bracket, raw\r\nK1004 C\r\n"
        "K2001/1 D1\r\nK2101/1 10\r\nK2112/1 -0,05\r\nK2113/1 0.05\r\n"
        "K2142/1 mm\r\nK2001/2 D2\r\nK2142/2 mm\r\nK2009/2 109\r\n";
    const Case cases[] = {
        {"values, CR LF", described + value1 + "\x0F" + value2 + "\r\n", Read::Bytes},
        {"LF only, no last line end", "K0100 2\nK2001/1 A\nK2001/2 B\n" + value1 + "\x0F" + value2,
         Read::Bytes},
        {"CR CR LF, lone CR, CRs at the end",
         "K0100 2\r\r\nK2001/1 A\rB\r\r\nK2900/2 x\r\n" + value1 + "\x0F" + value2 + "\r\r",
         Read::Bytes},
        {"indented and lower-case K-lines",
         "  K0100 2\r\n   k2001/1 A\r\n\tK2001/2 B\r\n k2142 mm\r\n  " + value1 + "\x0F" + value2 +
             "\r\n",
         Read::Bytes},
        {"empty values and parts",
         "K0100 3\r\nK2001/1 \r\nK2142/1\r\nK2900/2  \r\nK1003 \r\n\x0F   \x0F\x14\x14\r\n" +
             value1 + "\x0F\x0F" + value2 + "\x0F\r\n",
         Read::Bytes},
        {"Windows-1250 names",
         "K0100 2\r\nK2001/1 Pr\xF9m\xECr \x9A\xE8\xF8\r\nK2142/1 \xB5m\r\nK2900/2 \xA5\xB9\xEA\r\n"
         "K1002 \xC1tm\xE9r\xF5\r\nKT\xE9xt \xF3\r\n",
         Read::Bytes},
        {"Windows-1252 names and an undefined byte",
         "K0100 2\r\nK2001/1 Durchmesser \xE4\xF6\xFC\xDF\r\nK2001/2 \x81\x8D\x90\r\n"
         "K2900/1 \xAB"
         "ok\xBB\r\nK2142/2 \xB0"
         "C\r\n" +
             value1 + "\xA0\x0F" + value2 + "\r\n",
         Read::Bytes},
        {"UTF-8 without a mark, read in the code page",
         "K0100 1\r\nK2001/1 Pr\xC5\xAFm\xC4\x9Br\r\nK2142/1 \xC2\xB5m\r\n", Read::Bytes},
        {"UTF-8 with its mark",
         utf8Mark +
             "K0100 2\r\nK2001/1 Pr\xC5\xAFm\xC4\x9Br \xF0\x9F\x98\x80\r\nK2142/1 \xC2\xB5m\r\n"
             "K2001/2 \xEF\xBB\xBFShaft\r\nK2900/2 a\xEF\xBB\xBF"
             "b\r\n" +
             value1 + "\x0F" + value2 + "\r\n",
         Read::Bytes},
        {"UTF-8: few characters in many bytes at the start of a line",
         utf8Mark +
             "K0100 2\r\n\xC3\xA4\xC3\xA4\x0F\xC3\xA4\r\n"
             "K12\xF0\x9F\x98\x80/1 x\r\nKx\xF0\x9F\x98\x80/2 y\r\nKabc\xF0\x9F\x98\x80/1 z\r\n"
             "K\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F/1 w\r\nK\xC3\xA4/2 v\r\n"
             "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\r\nK2001/1 \xEF\xBC\x91\r\n",
         Read::Bytes},
        // A machine whose code page is UTF-8 counts the characters of a line, not its bytes.
        {"UTF-8 without a mark: few characters in many bytes",
         "K0100 2\r\n\xC3\xA4\xC3\xA4\x0F\xC3\xA4\r\n"
         "K1\xC3\xA4\x32/1 x\r\nK2001 y\r\n\xC3\xA4\x14\x14\xC3\xB6\x0F\r\n"
         "K\xC3\xA4\xC3\xB6\xC3\xBC\r\nK\xC3\xA4\xC3\xA4\xC3\xA4/2 v\r\n",
         Read::Bytes},
        {"UTF-8 numbers and dates",
         utf8Mark + "K0100 1\r\nK2101/1 \xEF\xBC\x91\r\nK2112/1 -0,5\xC2\xB5\r\n"
                    "1.5\x14"
                    "0\x14"
                    "15.03.2026/10:00\xC3\xA4\r\n",
         Read::Bytes},
        {"UTF-8 mark, a truncated sequence",
         utf8Mark + "K0100 1\r\nK2001/1 Pr\xC5\r\nK2900/1 \xE2\x82\r\n", Read::Text},
        {"UTF-8 mark, a sequence truncated by the file's end",
         utf8Mark + "K0100 1\r\nK2001/1 A\xF0\x9F", Read::Text},
        {"UTF-8 mark, an overlong comma",
         utf8Mark + "K0100 1\r\nK2001/1 A\xC0\xAC"
                    "B\r\n",
         Read::Text},
        {"UTF-8 mark twice", utf8Mark + utf8Mark + "K0100 1\r\nK2001/1 A\r\n", Read::Text},
        {"half a UTF-8 mark", "\xEF\xBBK0100 1\r\nK2001/1 A\r\n", Read::Text},
        {"zero bytes",
         QByteArray("K0100 2\r\nK2001/1 A") + '\0' + "B\r\nK2900/2 " + '\0' + "\r\n" + value1 +
             "\x0F" + value2 + "\r\n" + QByteArray(8, '\0'),
         Read::Bytes},
        {"numbers beyond a double", "K0100 1\r\nK2101/1 1e400\r\n", Read::Bytes},
        {"count that is no number", "K0100 zwei\r\nK2001/1 A\r\n", Read::Bytes},
        {"count with a non-ASCII word",
         "K0100 1 St\xFC"
         "ck\r\nK2001/1 A\r\n",
         Read::Bytes},
        {"index that is no number", "K0100 2\r\nK2001/\xB9 A\r\nK2001/x B\r\n", Read::Bytes},
        {"malformed value line",
         "K0100 2\r\n1.5\x0F"
         "2\r\n",
         Read::Bytes},
        {"UTF-16 little-endian",
         "\xFF\xFE" +
             platform::TextCodec::encode("K0100 1\r\nK2001/1 Pr\u016Fm\u011Br\r\n", "utf-16le"),
         Read::Text},
        {"UTF-16 big-endian",
         "\xFE\xFF" + platform::TextCodec::encode("K0100 1\r\nK2001/1 \u00C4\r\n", "utf-16be"),
         Read::Text},
    };
    const auto number = [](double v) {
        return QString::number(v, 'g', 17) + (std::signbit(v) ? "-" : "+");
    };
    // Everything a read leaves, one line per item.
    const auto readAndDescribe = [&](const QString& path) {
        KFeldMerkmale.assign(1, KFeldMerkmal{});
        AnzahlKMerkmale = 0;
        ImportZeilen.clear();
        ProgName = ProgIndex = ProgZgNr = QString();
        view.setHeaderNames({"K1003", "KTEXT", "K1001", "K12", "KÄÖÜ"});
        platform::MessageBoxes::clearRecords();
        QStringList out;
        out << QString("read %1, %2 lines, count %3")
                   .arg(ReadStavraFile(path))
                   .arg(ImportZeilen.size())
                   .arg(AnzahlKMerkmale);
        out << "part " + ProgName + "|" + ProgIndex + "|" + ProgZgNr;
        out << "header " + view.headerValues.join('|');
        out << boxTexts();
        for (const KFeldMerkmal& k : KFeldMerkmale)
            out << QStringList{number(k.Messwert),
                               number(k.Nennwert),
                               number(k.OTol),
                               number(k.UTol),
                               k.Ausgabe,
                               k.Datum,
                               k.Zeit,
                               k.ID,
                               k.Bemerkung,
                               k.Einheit,
                               k.Typ}
                       .join('|');
        return out;
    };
    const QByteArray before = qgetenv("MENSARIX_ANSI_CODEPAGE");
    for (const char* codePage : {"WINDOWS-1252", "WINDOWS-1250", "UTF-8"}) {
        qputenv("MENSARIX_ANSI_CODEPAGE", codePage);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + codePage);
            const QString path = file("as-is.dfq", c.bytes);
            const QStringList asIs = readAndDescribe(path);
            // A code page of more than a byte a character leaves a file without a mark to the
            // text.
            const bool bytes = c.read == Read::Bytes &&
                               (std::string(codePage) != "UTF-8" || c.bytes.startsWith(utf8Mark));
            EXPECT_EQ(ImportZeilen.get<ByteLines>() != nullptr, bytes);
            const std::optional<QString> text = core::ReadFile(path);
            ASSERT_TRUE(text.has_value());
            const QString widened =
                file("widened.dfq", "\xFF\xFE" + platform::TextCodec::encode(*text, "utf-16le"));
            const QStringList asText = readAndDescribe(widened);
            EXPECT_NE(ImportZeilen.get<TextLines>(), nullptr);
            EXPECT_EQ(asIs, asText);
        }
    }
    if (before.isNull())
        qunsetenv("MENSARIX_ANSI_CODEPAGE");
    else
        qputenv("MENSARIX_ANSI_CODEPAGE", before);
}
