// The lines of the ASCII/CSV file: column layouts, the sign rule, the comment column, CSV
// quoting and the output-class filter.

#include <QMap>

#include "ResultFilesTestSupport.h"
#include "resultfiles/AsciiOutput.h"

namespace {

using namespace resultfiles;
using acquisition::Merkmal;

AsciiLayout layoutOf(const QMap<int, int>& positions, const QString& separator = ";") {
    AsciiLayout layout;
    for (auto it = positions.begin(); it != positions.end(); ++it)
        layout.positions[static_cast<size_t>(it.key())] = static_cast<qint16>(it.value());
    layout.separator = separator;
    return layout;
}

Merkmal sampleRecord() {
    Merkmal m;
    m.ID = "D1";
    m.Achse = "X";
    m.Nennwert = 10;
    m.OTol = 0.1;
    m.UTol = -0.1;
    m.Bonus = 0.02;
    m.Messwert = 10.05;
    m.Abweichung = 0.05;
    m.ATol = 0;
    m.Min = 10.04;
    m.Max = 10.06;
    m.Einheit = "MM";
    m.Ausgabe = "BEIDE";
    m.Markierung = true;
    m.Element1 = "PLN1";
    m.Bezug1 = "A";
    m.Bezugslaenge = 45;
    m.Typ = "DISTANCE";
    m.BonusTyp = "MMC";
    return m;
}

class AsciiLines : public rftest::ResultFilesFixture {};

struct LayoutCase {
    const char* name;
    QMap<int, int> positions;  // column -> position
    QString separator;
    QString title;
    QString data;
};

TEST_F(AsciiLines, ColumnLayouts) {
    const LayoutCase cases[] = {
        {"no column placed", {}, ";", "", ""},
        {"ID at 1", {{ColID, 1}}, ";", "ID;Achse", "D1;X"},
        {"only IST at 2", {{ColMesswert, 2}}, ";", ";Messwert", ";10.05"},
        {"positions 1, 3, 5",
         {{ColNennwert, 1}, {ColMesswert, 3}, {ColAbweichung, 5}},
         ";",
         "Nennwert;Messwert;Abweichung",
         "10;10.05;0.05"},
        {"order follows the positions, not the columns",
         {{ColTyp, 1}, {ColID, 2}, {ColMarkierung, 3}},
         ";",
         "Typ;ID;Achse;Markierung",
         "DISTANCE;D1;X;True"},
        {"empty separator",
         {{ColNennwert, 1}, {ColMesswert, 2}},
         "",
         "NennwertMesswert",
         "1010.05"},
        {"separator of several characters",
         {{ColNennwert, 1}, {ColMesswert, 2}},
         " | ",
         "Nennwert | Messwert",
         "10 | 10.05"},
        {"positions outside 1 to 23 are not written",
         {{ColNennwert, 24}, {ColMesswert, -1}, {ColBonus, 23}},
         ";",
         ";Bonus",
         ";0.02"},
        {"every remaining column",
         {{ColOTol, 1},
          {ColUTol, 2},
          {ColATol, 3},
          {ColMin, 4},
          {ColMax, 5},
          {ColEinheit, 6},
          {ColAusgabe, 7},
          {ColElement1, 8},
          {ColElement2, 9},
          {ColBezug1, 10},
          {ColBezugslaenge, 11},
          {ColBonusTyp, 12}},
         ",",
         "o.Tol.,u.Tol.,Toleranzüberschreitung,Min,Max,Einheit,Ausgabe,Element 1,Element 2,"
         "Bezug 1,Bezugslänge,Bonus Typ",
         "0.1,-0.1,0,10.04,10.06,MM,BEIDE,PLN1,,A,45,MMC"},
        // Two columns on one position: the lowest column is written, and its title stands
        // above it, not that of a column without values.
        {"shared positions",
         {{ColNennwert, 1}, {ColOTol, 1}, {ColMesswert, 2}, {ColAbweichung, 2}},
         ";",
         "Nennwert;Messwert",
         "10;10.05"},
        {"shared positions after a gap",
         {{ColMax, 3}, {ColMin, 3}, {ColEinheit, 2}, {ColID, 3}},
         ";",
         ";Einheit;ID;Achse",
         ";MM;D1;X"},
    };
    const Merkmal record = sampleRecord();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AsciiLayout layout = layoutOf(c.positions, c.separator);
        EXPECT_EQ(AsciiTitleLine(layout), c.title);
        EXPECT_EQ(AsciiDataLine(layout, record), c.data);
    }
}

struct SignCase {
    const char* name;
    int column;
    bool first;
    bool rule;
    QString expected;
};

TEST_F(AsciiLines, SignRuleWithNegativeReferences) {
    // Nominal -10 with tolerances +0.1 / -0.2, measured 0.5, deviation 10.5.
    Merkmal negativeNominal;
    negativeNominal.Nennwert = -10;
    negativeNominal.OTol = 0.1;
    negativeNominal.UTol = -0.2;
    negativeNominal.Messwert = 0.5;
    negativeNominal.Abweichung = 10.5;
    negativeNominal.Min = 0.4;
    negativeNominal.Max = 0.6;
    // Measured -1 with a positive maximum: Min and Max look at different references first
    // and later.
    Merkmal negativeMeasured;
    negativeMeasured.Nennwert = -1;
    negativeMeasured.Messwert = -1;
    negativeMeasured.Abweichung = 0.25;
    negativeMeasured.Min = -1.2;
    negativeMeasured.Max = 0.1;

    const SignCase nominalCases[] = {
        {"nominal mirrored", ColNennwert, true, true, "10"},
        {"nominal mirrored later too", ColNennwert, false, true, "10"},
        {"upper tolerance from the lower", ColOTol, false, true, "0.2"},
        {"lower tolerance from the upper", ColUTol, false, true, "-0.1"},
        {"deviation first: nominal decides", ColAbweichung, true, true, "-10.5"},
        {"deviation later: measured decides", ColAbweichung, false, true, "10.5"},
        {"measured value positive stays", ColMesswert, false, true, "0.5"},
        {"rule off: own nominal", ColNennwert, true, false, "-10"},
        {"rule off: own upper tolerance", ColOTol, false, false, "0.1"},
        {"rule off: own deviation", ColAbweichung, true, false, "10.5"},
        {"bonus is never mirrored", ColBonus, true, true, "0"},
    };
    for (const SignCase& c : nominalCases) {
        SCOPED_TRACE(c.name);
        AsciiLayout layout = layoutOf({{c.column, c.first ? 1 : 2}});
        layout.merrinRegel = c.rule;
        const QString line = AsciiDataLine(layout, negativeNominal);
        EXPECT_EQ(line, c.first ? c.expected : ";" + c.expected);
    }

    const SignCase measuredCases[] = {
        {"measured value mirrored", ColMesswert, false, true, "1"},
        {"min first: maximum 0.1 decides, own value", ColMin, true, true, "-1.2"},
        {"min later: measured decides, minus the maximum", ColMin, false, true, "-0.1"},
        {"max first: own value", ColMax, true, true, "0.1"},
        {"max later: minus the minimum", ColMax, false, true, "1.2"},
        {"deviation later: measured decides", ColAbweichung, false, true, "-0.25"},
    };
    for (const SignCase& c : measuredCases) {
        SCOPED_TRACE(c.name);
        AsciiLayout layout = layoutOf({{c.column, c.first ? 1 : 2}});
        layout.merrinRegel = c.rule;
        const QString line = AsciiDataLine(layout, negativeMeasured);
        EXPECT_EQ(line, c.first ? c.expected : ";" + c.expected);
    }
}

TEST_F(AsciiLines, MultiLineOnAndOff) {
    acquisition::Kommentar& twoLines = acquisition::Kommentare.append();
    twoLines.Zeilen = QStringList{"first", "second"};
    acquisition::Kommentar& gap = acquisition::Kommentare.append();
    gap.Zeilen = QStringList{"A", "", "B"};

    struct Case {
        const char* name;
        int block;
        int line;
        bool multiLine;
        bool first;
        QString expected;
    };
    const Case cases[] = {
        {"multi-line: record 1 of the command", 1, 1, true, false, "first"},
        {"multi-line: record 2 of the command", 1, 2, true, false, "second"},
        {"multi-line: record 3 has no line", 1, 3, true, false, ""},
        {"multi-line: first column alike", 1, 2, true, true, "second"},
        {"single: first column joins every line", 2, 1, false, true, "AB"},
        {"single: later column stops at the empty line", 2, 1, false, false, "A"},
        {"no comment", 0, 1, false, false, ""},
        {"block that does not exist", 7, 1, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Merkmal m;
        m.KommentarNr = c.block;
        m.KommentarZeile = c.line;
        EXPECT_EQ(AsciiCommentField(m, c.multiLine, c.first), c.expected);
    }
}

TEST_F(AsciiLines, FirstColumnWithoutCommentStartsWithAnEmptyField) {
    const AsciiLayout layout = layoutOf({{ColKommentar, 1}, {ColID, 2}});
    Merkmal m = sampleRecord();
    EXPECT_EQ(AsciiTitleLine(layout), "Kommentar;ID;Achse");
    EXPECT_EQ(AsciiDataLine(layout, m), ";D1;X");
}

TEST_F(AsciiLines, FieldsThatWouldSplitAreQuoted) {
    struct Case {
        QString text;
        QString separator;
        QString expected;
    };
    const Case cases[] = {
        {"plain", ";", "plain"},
        {"a;b", ";", "\"a;b\""},
        {"say \"hi\"", ";", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", ";", "\"two\r\nlines\""},
        {"one\nline", ";", "\"one\nline\""},
        {"1,5", ",", "\"1,5\""},
        {"1,5", ";", "1,5"},
        {"tab\there", "\t", "\"tab\there\""},
        {"tab\there", ";", "tab\there"},
        {"a,b", "", "a,b"},
        {"a | b", " | ", "\"a | b\""},
        {"a|b", " | ", "a|b"},
        // A separator that overlaps itself would be found one character early.
        {"PT-", "--", "\"PT-\""},
        {"-", "--", "\"-\""},
        {"-PT", "--", "-PT"},
        {"A|", "||", "\"A|\""},
        {"a;", "; ", "a;"},
        {"x-;", "-;-", "\"x-;\""},
        {"x-", "-;-", "x-"},
        {"x-;-", "-;-", "\"x-;-\""},
        {"", ";", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CsvField(c.text, c.separator), c.expected);
    }
    // Each field of a line on its own: the two fields of column 0 and the header data.
    Merkmal m = sampleRecord();
    m.ID = "D;1";
    EXPECT_EQ(AsciiDataLine(layoutOf({{ColID, 1}}), m), "\"D;1\";X");
    m.Element1 = "PT-";
    m.Messwert = -3;
    EXPECT_EQ(AsciiDataLine(layoutOf({{ColElement1, 1}, {ColMesswert, 2}}, "--"), m),
              "\"PT-\"---3");
    EXPECT_EQ(AsciiHeaderLine(" ORDER ", "  12;34 ", ";"), "ORDER;\"12;34\"");
    EXPECT_EQ(AsciiHeaderLine("\tTAB ", "", ";"), "\tTAB;");
}

TEST_F(AsciiLines, NumbersFollowTheLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Merkmal m = sampleRecord();
    m.Nennwert = 12.5;
    m.Messwert = -0.00001;
    EXPECT_EQ(AsciiDataLine(layoutOf({{ColNennwert, 1}, {ColMesswert, 2}}, ","), m),
              "\"12,5\",-1E-05");
    EXPECT_EQ(AsciiDataLine(layoutOf({{ColNennwert, 1}, {ColID, 2}}, ";"), m), "12,5;D1;X");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m.Nennwert = 1234567.125;
    EXPECT_EQ(AsciiDataLine(layoutOf({{ColNennwert, 1}}, ","), m), "1234567.125");
}

// Whole data lines with every column, pinned byte for byte: numbers of many magnitudes and
// both signs, both decimal separators, fields that need quotes, empty fields, the comment
// column and the sign rule.
TEST_F(AsciiLines, WholeLinesByteForByte) {
    acquisition::Kommentar& block = acquisition::Kommentare.append();
    block.Zeilen = QStringList{"note, one", "", "say \"x\""};

    Merkmal m;
    m.ID = "D,1";
    m.Achse = "";
    m.Nennwert = -0.0;
    m.OTol = 0.00001;
    m.UTol = -0.0001;
    m.Bonus = 1e15;
    m.Messwert = -123456.78901;
    m.Abweichung = 1.0 / 3.0;
    m.ATol = 12345678901234.5;
    m.Min = -1e-300;
    m.Max = 1234567890123456.0;
    m.Einheit = "MM";
    m.Ausgabe = "BEIDE";
    m.Markierung = false;
    m.Element1 = "say \"hi\"";
    m.Element3 = "two\r\nlines";
    m.Bezug1 = "A;B";
    m.Bezugslaenge = 45.5;
    m.Typ = "DISTANCE";
    m.KommentarNr = 1;
    m.KommentarZeile = 3;

    Merkmal negative = m;
    negative.Nennwert = -10.25;
    negative.OTol = 0.1;
    negative.UTol = -0.2;
    negative.Messwert = -9.87654;
    negative.Abweichung = 0.37346;
    negative.Min = -10.5;
    negative.Max = -9.5;
    negative.BonusTyp = "LMC";

    QMap<int, int> inOrder;
    for (int c = 0; c < AsciiColumnCount; ++c) inOrder[c] = c + 1;
    QMap<int, int> commentFirst = inOrder;
    commentFirst[ColKommentar] = 1;
    commentFirst[ColID] = 22;

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* name;
        QLocale locale;
        QString separator;
        bool multiLine;
        bool rule;
        const Merkmal* record;
        QMap<int, int> positions;
        QString expected;
    };
    const Case cases[] = {
        {"english, comma", english, ",", false, false, &m, inOrder,
         "\"D,1\",,0,1E-05,-0.0001,1E+15,-123456.78901,0.333333333333333,12345678901234.5,-1E-300,"
         "1.23456789012346E+15,MM,BEIDE,False,\"say "
         "\"\"hi\"\"\",,\"two\r\nlines\",A;B,,,45.5,DISTANCE,\"note, one\","},
        {"german, comma", german, ",", false, false, &m, inOrder,
         "\"D,1\",,0,1E-05,\"-0,0001\",1E+15,\"-123456,78901\",\"0,333333333333333\","
         "\"12345678901234,5\",-1E-300,\"1,23456789012346E+15\",MM,BEIDE,False,\"say "
         "\"\"hi\"\"\",,\"two\r\nlines\",A;B,,,\"45,5\",DISTANCE,\"note, one\","},
        {"german, semicolon, multi-line", german, ";", true, false, &m, inOrder,
         "D,1;;0;1E-05;-0,0001;1E+15;-123456,78901;0,333333333333333;12345678901234,5;-1E-300;1,"
         "23456789012346E+15;MM;BEIDE;False;\"say "
         "\"\"hi\"\"\";;\"two\r\nlines\";\"A;B\";;;45,5;DISTANCE;\"say \"\"x\"\"\";"},
        {"english, no separator", english, "", false, false, &m, inOrder,
         "D,101E-05-0.00011E+15-123456.789010.33333333333333312345678901234.5-1E-3001."
         "23456789012346E+15MMBEIDEFalse\"say \"\"hi\"\"\"\"two\r\nlines\"A;B45.5DISTANCEnote, "
         "one"},
        {"german, several characters", german, " , ", false, false, &m, inOrder,
         "D,1 ,  , 0 , 1E-05 , -0,0001 , 1E+15 , -123456,78901 , 0,333333333333333 , "
         "12345678901234,5 , -1E-300 , 1,23456789012346E+15 , MM , BEIDE , False , \"say "
         "\"\"hi\"\"\" ,  , \"two\r\nlines\" , A;B ,  ,  , 45,5 , DISTANCE , note, one , "},
        {"comment first", english, ";", false, false, &m, commentFirst,
         "\"note, onesay "
         "\"\"x\"\"\";0;1E-05;-0.0001;1E+15;-123456.78901;0.333333333333333;12345678901234.5;-1E-"
         "300;1.23456789012346E+15;MM;BEIDE;False;\"say "
         "\"\"hi\"\"\";;\"two\r\nlines\";\"A;B\";;;45.5;DISTANCE;D,1;;"},
        {"sign rule, english", english, ";", false, true, &negative, inOrder,
         "D,1;;10.25;0.2;-0.1;1E+15;9.87654;-0.37346;12345678901234.5;9.5;10.5;MM;BEIDE;False;"
         "\"say \"\"hi\"\"\";;\"two\r\nlines\";\"A;B\";;;45.5;DISTANCE;note, one;LMC"},
        {"sign rule, german, comma", german, ",", true, true, &negative, commentFirst,
         "\"say "
         "\"\"x\"\"\",\"10,25\",\"0,2\",\"-0,1\",1E+15,\"9,87654\",\"-0,37346\",\"12345678901234,"
         "5\",\"9,5\",\"10,5\",MM,BEIDE,False,\"say "
         "\"\"hi\"\"\",,\"two\r\nlines\",A;B,,,\"45,5\",DISTANCE,\"D,1\",,LMC"},
        {"no rule, german", german, "\t", false, false, &negative, inOrder,
         "D,1\t\t-10,25\t0,1\t-0,2\t1E+15\t-9,87654\t0,37346\t12345678901234,5\t-10,5\t-9,"
         "5\tMM\tBEIDE\tFalse\t\"say "
         "\"\"hi\"\"\"\t\t\"two\r\nlines\"\tA;B\t\t\t45,5\tDISTANCE\tnote, one\tLMC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        AsciiLayout layout = layoutOf(c.positions, c.separator);
        layout.multiLine = c.multiLine;
        layout.merrinRegel = c.rule;
        EXPECT_EQ(AsciiDataLine(layout, *c.record), c.expected);
    }
}

TEST_F(AsciiLines, OutputClassFilter) {
    struct Case {
        QString option;
        QStringList passing;
    };
    const QStringList classes{"STATISTIK", "PROTOKOLL", "BEIDE", "KEINE", "Unknown Type"};
    const Case cases[] = {
        {"1", {"STATISTIK", "PROTOKOLL", "BEIDE", "Unknown Type"}},
        {"2", {"PROTOKOLL", "BEIDE", "Unknown Type"}},
        {"3", {"STATISTIK", "BEIDE", "Unknown Type"}},
        {"7", {"STATISTIK", "PROTOKOLL", "BEIDE", "Unknown Type"}},
        {"", {"STATISTIK", "PROTOKOLL", "BEIDE", "Unknown Type"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        QStringList passed;
        for (const QString& k : classes)
            if (PassesOutputFilter(k, c.option)) passed << k;
        EXPECT_EQ(passed, c.passing);
    }
}

}  // namespace
