/*
 * Builds a JSON part program of an exact command count from one seeded Mersenne Twister.
 * generatePartProgram creates a Generator, adds the directive comment once when any command is
 * wanted, then calls block until the public commands array is long enough. Each block picks a kind
 * by weight and appends one to six commands, drawing from the shared random engine and a shared
 * serial counter that numbers every id. Because blocks add several commands at once, the last
 * block usually overshoots and its tail is removed. writePartProgram stores the result as compact
 * JSON, and commandCount reads the length of its commands array back.
 */
#include "ProgramGenerator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cmath>
#include <random>

namespace benchdata {

namespace {

// Holds the random engine, the id counter and the growing commands array; every block method
// appends to commands in draw order, so the seed together with the order of draws fixes the whole
// program.
class Generator {
  public:
    // The seed is the only source of randomness; any added, removed or reordered draw shifts every
    // later value for the same seed.
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Public so generatePartProgram can measure it and trim it after the last block.
    QJsonArray commands;

    void block() {
        // Weights: what a measuring program is mostly made of comes most often.
        static const int weights[] = {6, 5, 3, 2, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1};
        // The 14 weights sum to 29, so index 0 (plainDimension) comes with probability 6/29, about
        // 21%, and each weight-1 kind with 1/29; index 13, the last, lands in default.
        std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
        switch (pick(random_)) {
            case 0:
                plainDimension();
                break;
            case 1:
                locationBlock();
                break;
            case 2:
                operatorComment();
                break;
            case 3:
                truePositionBlock();
                break;
            case 4:
                featureControlFrame();
                break;
            case 5:
                temperatureBlock();
                break;
            case 6:
                flatnessOrProfile();
                break;
            case 7:
                isoSize();
                break;
            case 8:
                asmeSize();
                break;
            case 9:
                gage();
                break;
            case 10:
                thicknessBlock();
                break;
            case 11:
                positionTolerance();
                break;
            case 12:
                assignment();
                break;
            default:
                perpendicularityFrame();
                break;
        }
    }

    // Draws nothing and does not touch serial_, so it shifts neither later values nor ids;
    // generatePartProgram calls it once, before any block.
    void directive() {
        commands.append(
            QJsonObject{{"comment", QJsonObject{{"kind", 3},
                                                {"lines", QJsonArray{"CREATE ASN/COA RESULTS FILE",
                                                                     "Sheet name=|Certificate",
                                                                     "File name=|COA_GEN_"}}}}});
    }

  private:
    // serial_ is incremented before formatting and is shared by all stems, so ids are unique
    // within one generator: id("PLN") then id("DIST") gives PLN1 and DIST2.
    QString id(const char* stem) { return QStringLiteral("%1%2").arg(stem).arg(++serial_); }
    // A fresh distribution per call over [a, b); each call still consumes from random_.
    double uniform(double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random_);
    }
    // Both ends included: integer(1, 3) gives 1, 2 or 3.
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random_); }
    // Rounds to four decimals: 12.34567 becomes 123456.7, rounds to 123457, and returns 12.3457.
    static double round4(double v) { return std::round(v * 10000.0) / 10000.0; }
    // A measured value near `nominal`, now and then outside the tolerance.
    double measured(double nominal, double tol) {
        // The offset reaches 1.3 times tol each way, so about 0.6/2.6, roughly 23%, of values fall
        // outside ±tol; nominal 10 with tol 0.05 gives 9.935 to 10.065.
        return round4(nominal + uniform(-1.3, 1.3) * tol);
    }
    // Twelve significant digits with trailing zeros dropped, so 10.5 becomes "10.5"; used where a
    // field carries numbers as strings.
    static QString text(double v) { return QString::number(v, 'g', 12); }

    // Symmetric tolerance: plusTol and minusTol both hold tol, and the measured value is drawn
    // around nominal.
    QJsonObject dimension(double nominal, double tol) {
        return QJsonObject{{"nominal", nominal},
                           {"measured", measured(nominal, tol)},
                           {"plusTol", tol},
                           {"minusTol", tol}};
    }

    void plainDimension() {
        static const int types[] = {1106, 1106, 1106, 1108, 1109, 1110, 1112};
        // 1106 fills three of the seven slots, so it is picked with probability 3/7 and each other
        // type with 1/7.
        const int type = types[integer(0, 6)];
        const double nominal = round4(uniform(1, 200));
        // Only types 1108 and 1109 get tolerance 0.5; the rest get 0.05.
        QJsonObject dim = dimension(nominal, type == 1108 || type == 1109 ? 0.5 : 0.05);
        // The two feature ids are drawn before the command's own id, so serials run PLN n, PLN
        // n+1, DIST n+2.
        dim.insert("features", QJsonArray{id("PLN"), id("PLN")});
        commands.append(QJsonObject{{"type", type}, {"id", id("DIST")}, {"dimension", dim}});
    }

    // A header of type 1000 with one CIR feature, two to four axis lines, then a type 1001
    // command: four to six commands in all.
    void locationBlock() {
        const QString name = id("LOC");
        commands.append(
            QJsonObject{{"type", 1000},
                        {"id", name},
                        {"dimension", QJsonObject{{"features", QJsonArray{id("CIR")}}}}});
        static const char* axes[] = {"X", "Y", "Z", "D"};
        // Line i gets axis axes[i] and type 1002 + i, so three lines give X/1002, Y/1003 and
        // Z/1004; D/1005 appears only when four are drawn.
        const int lines = integer(2, 4);
        for (int i = 0; i < lines; ++i) {
            QJsonObject dim = dimension(round4(uniform(-100, 100)), 0.05);
            dim.insert("headerLine", true);
            dim.insert("axis", axes[i]);
            commands.append(QJsonObject{{"type", 1002 + i}, {"id", name}, {"dimension", dim}});
        }
        commands.append(QJsonObject{{"type", 1001}});
    }

    void truePositionBlock() {
        const QString name = id("TP");
        commands.append(
            QJsonObject{{"type", 1200},
                        {"id", name},
                        {"dimension", QJsonObject{{"features", QJsonArray{id("CIR")}}}}});
        const QJsonArray datums{"A", "B", "C"};
        for (int i = 0; i < 2; ++i) {
            QJsonObject dim = dimension(round4(uniform(0, 120)), 0.05);
            dim.insert("axisLine", true);
            dim.insert("axis", i == 0 ? "X" : "Y");
            dim.insert("datums", datums);
            commands.append(QJsonObject{{"type", 1202 + i}, {"id", name}, {"dimension", dim}});
        }
        // Drawn from [0, 0.12) while plusTol is 0.1, so about one value in six lies above it;
        // nominal is 0, so measured and deviation carry the same number.
        const double deviation = round4(uniform(0, 0.12));
        commands.append(QJsonObject{{"type", 1209},
                                    {"id", name},
                                    {"dimension", QJsonObject{{"axisLine", true},
                                                              {"axis", "TP"},
                                                              {"nominal", 0},
                                                              {"measured", deviation},
                                                              {"deviation", deviation},
                                                              {"plusTol", 0.1},
                                                              {"bonus", round4(uniform(0, 0.02))},
                                                              {"datums", datums}}},
                                    {"fields", QJsonObject{{"169/0", "MMC"}}}});
        commands.append(QJsonObject{{"type", 1201}});
    }

    void temperatureBlock() {
        const QString name = id("TEMP");
        commands.append(QJsonObject{{"type", 404}, {"id", name}, {"dimension", QJsonObject{}}});
        for (int type : {405, 408}) {
            QJsonObject dim = dimension(20, 2);
            dim.insert("output", 0);
            commands.append(QJsonObject{{"type", type}, {"id", name}, {"dimension", dim}});
        }
        commands.append(QJsonObject{{"type", 409}});
    }

    // Unlike directive, this comment has no kind; the note number reuses the latest serial without
    // incrementing it, so it is 0 when no id has been made yet.
    void operatorComment() {
        QJsonArray lines;
        const int count = integer(1, 3);
        for (int i = 0; i < count; ++i)
            lines.append(QStringLiteral("Note %1 line %2").arg(serial_).arg(i + 1));
        commands.append(QJsonObject{{"comment", QJsonObject{{"lines", lines}}}});
    }

    // The name is one of three fixed strings; the value is a fresh V id.
    void assignment() {
        static const char* names[] = {"PARTNO", "OPERATOR", "ORDER"};
        commands.append(QJsonObject{
            {"assignment", QJsonObject{{"name", names[integer(0, 2)]}, {"value", id("V")}}}});
    }

    // One type 184 command whose fields hold per-feature arrays: each of the one or two features
    // adds one entry to feat, measuredValues, zeros and tol, and three rows (X, Y, TP) to each
    // axis array, so two features give six axis rows.
    void featureControlFrame() {
        const QString name = id("FCF_POS");
        const int features = integer(1, 2);
        QJsonArray feat, measuredValues, zeros, tol, bonusTypes, axes, axisNominal, axisMeasured,
            axisDeviation, axisBonus;
        for (int f = 0; f < features; ++f) {
            feat.append(id("CIR"));
            // Drawn from [0, 0.09), below the 0.1 stored in tol.
            const double tp = round4(uniform(0, 0.09));
            measuredValues.append(tp);
            zeros.append(0);
            tol.append(0.1);
            const double x = round4(uniform(10, 100)), y = round4(uniform(10, 100));
            // X and Y are measured with tolerance 0.03; the TP row has nominal 0 and value tp, so
            // its deviation equals tp. Nominal and measured go in as strings, deviations as
            // numbers.
            for (const auto& [axis, nominal, value] :
                 {std::tuple{"X", x, measured(x, 0.03)}, std::tuple{"Y", y, measured(y, 0.03)},
                  std::tuple{"TP", 0.0, tp}}) {
                axes.append(axis);
                axisNominal.append(text(nominal));
                axisMeasured.append(text(value));
                axisDeviation.append(round4(value - nominal));
                axisBonus.append(0);
            }
        }
        // Holds three entries whatever the feature count, like the other fixed arrays below.
        bonusTypes = QJsonArray{"MMC", "MMC", "RFS"};
        commands.append(
            QJsonObject{{"type", 184},
                        {"id", name},
                        {"fields", QJsonObject{{"2/0", name},
                                               {"708/1", 2},
                                               {"172/1", 2},
                                               {"165/1", 3},
                                               {"173/1", ""},
                                               {"3", feat},
                                               {"657", feat},
                                               {"662", measuredValues},
                                               {"687", zeros},
                                               {"693", tol},
                                               {"694", zeros},
                                               {"695", tol},
                                               {"696", zeros},
                                               {"766", zeros},
                                               {"169", bonusTypes},
                                               {"658", QJsonArray{0.02, 0.0, 0.0}},
                                               {"703", QJsonArray{"A", "B", "C"}},
                                               {"690", axes},
                                               {"691", axisNominal},
                                               {"692", axisMeasured},
                                               {"640", axisDeviation},
                                               {"781", axisBonus},
                                               {"645", QJsonArray{"PLN_A", "CYL_B", false}},
                                               {"646", QJsonArray{0, 20, 0}},
                                               {"647", QJsonArray{"0.004", "20.006", "0"}},
                                               {"650", QJsonArray{0.004, 0.006, 0}},
                                               {"167", QJsonArray{"0.01", "0.02", "0"}},
                                               {"168", QJsonArray{"0", "-0.01", "0"}}}}});
    }

    // Same type 184 layout with a single plane: the value in 662 comes from [0, 0.04) while 693
    // and 695 hold 0.03, so about a quarter of values exceed 0.03.
    void perpendicularityFrame() {
        const QString name = id("FCF_PERP");
        const QString plane = id("PLN");
        commands.append(
            QJsonObject{{"type", 184},
                        {"id", name},
                        {"fields", QJsonObject{{"2/0", name},
                                               {"708/1", 11},
                                               {"172/1", 2},
                                               {"165/1", 3},
                                               {"173/1", ""},
                                               {"3", QJsonArray{plane}},
                                               {"657", QJsonArray{plane}},
                                               {"662", QJsonArray{round4(uniform(0, 0.04))}},
                                               {"687", QJsonArray{0}},
                                               {"693", QJsonArray{0.03}},
                                               {"694", QJsonArray{0}},
                                               {"695", QJsonArray{0.03}},
                                               {"696", QJsonArray{0}},
                                               {"766", QJsonArray{0}},
                                               {"169", QJsonArray{"RFS"}},
                                               {"658", QJsonArray{0}},
                                               {"703", QJsonArray{"A"}},
                                               {"645", QJsonArray{"CYL1"}},
                                               {"688", QJsonArray{"0.004"}},
                                               {"731", QJsonArray{"MMC"}}}}});
    }

    // A coin flip: profile gives a SURF feature, two segments, field 1066/1 of 9 and datums A and
    // B; flatness gives a PLN feature, one segment, 12 and an extra 1131 entry "M".
    void flatnessOrProfile() {
        const bool profile = integer(0, 1) == 1;
        const QString feature = id(profile ? "SURF" : "PLN");
        const int segments = profile ? 2 : 1;
        QJsonObject fields{{"1066/1", profile ? 9 : 12}, {"3", QJsonArray{feature}}};
        QJsonArray segmentNumbers;
        // Each segment writes its keys with an "@SEG=n" suffix, and 1065 lists the segment numbers
        // as strings, "1" or "1" and "2".
        for (int s = 1; s <= segments; ++s) {
            segmentNumbers.append(QString::number(s));
            const QString q = QStringLiteral("@SEG=%1").arg(s);
            const double value = round4(uniform(0, 0.06));
            fields.insert("3" + q, QJsonArray{feature});
            fields.insert("166" + q, QJsonArray{"0"});
            fields.insert("328" + q, QJsonArray{text(value)});
            fields.insert("340" + q, QJsonArray{text(value)});
            fields.insert("1043" + q, QJsonArray{"0.05"});
            fields.insert("1044" + q, QJsonArray{"0"});
            // The excess over 0.05: a value of 0.0573 gives "0.0073", and anything up to 0.05
            // gives "0".
            fields.insert("344" + q, QJsonArray{value > 0.05 ? text(round4(value - 0.05)) : "0"});
            fields.insert("336" + q, QJsonArray{"0"});
            fields.insert("332" + q, QJsonArray{"0.05"});
            fields.insert("1126" + q, profile ? QJsonArray{"A", "B", ""} : QJsonArray{"", "", ""});
            if (!profile) fields.insert("1131" + q, QJsonArray{"M"});
        }
        fields.insert("1065", segmentNumbers);
        QJsonObject dim{{"features", QJsonArray{feature}}, {"output", 2}, {"unit", 1}};
        if (profile) dim.insert("datums", QJsonArray{"A", "B"});
        commands.append(QJsonObject{{"type", 1302},
                                    {"id", id(profile ? "PROF" : "FLAT")},
                                    {"dimension", dim},
                                    {"fields", fields}});
    }

    // A position tolerance whose value is twice the radial deviation: X off by 0.03 and Y by 0.04
    // give hypot 0.05 and tp 0.1. The X, Y and TP rows of a segment field are joined with "\n"
    // into one string, and the SIZE and DATUMSIZE keys hold fixed values independent of any draw.
    void positionTolerance() {
        const QString feature = id("CIR");
        const double x = round4(uniform(10, 90)), y = round4(uniform(10, 90));
        const double mx = measured(x, 0.03), my = measured(y, 0.03);
        const double tp = round4(2 * std::hypot(mx - x, my - y));
        commands.append(QJsonObject{
            {"type", 1303},
            {"id", id("POS")},
            {"dimension", QJsonObject{{"features", QJsonArray{feature}},
                                      {"datums", QJsonArray{"A", "B"}},
                                      {"output", 2},
                                      {"unit", 1}}},
            {"fields",
             QJsonObject{{"1066/1", 7},
                         {"3", QJsonArray{feature}},
                         {"1065", QJsonArray{"1"}},
                         {"1230@SEG=1", QJsonArray{feature}},
                         {"1126@SEG=1", QJsonArray{"A", "B", ""}},
                         {"169/1@SEG=1", "MMC"},
                         {"1131@SEG=1", QJsonArray{"X\nY\nTP"}},
                         {"1132@SEG=1", QJsonArray{text(x) + "\n" + text(y) + "\n0"}},
                         {"1133@SEG=1", QJsonArray{text(mx) + "\n" + text(my) + "\n" + text(tp)}},
                         {"1136@SEG=1", QJsonArray{text(round4(mx - x)) + "\n" +
                                                   text(round4(my - y)) + "\n" + text(tp)}},
                         {"1134@SEG=1", QJsonArray{"0.1"}},
                         {"1135@SEG=1", QJsonArray{"0"}},
                         {"1137@SEG=1", QJsonArray{"0.012"}},
                         {"1138@SEG=1", QJsonArray{"0"}},
                         {"336@SEG=1", QJsonArray{"0"}},
                         {"332@SEG=1", QJsonArray{"0.112"}},
                         {"GetFieldValueEx:1001/1@SIZE", QJsonObject{{"int", 1}}},
                         {"1040/0@SIZE", ""},
                         {"1040/1@SIZE", feature},
                         {"328/1@SIZE", "10.012"},
                         {"1068/1@SIZE", "10"},
                         {"340/1@SIZE", "0.012"},
                         {"1043/1@SIZE", "0.02"},
                         {"1044/1@SIZE", "0"},
                         {"344/1@SIZE", "0"},
                         {"GetToggleValueEx:728/0@DATUMSIZE", QJsonObject{{"int", 2}}},
                         {"1145/1@SIZE", "CYL_A"},
                         {"1149/1@SIZE", "20.008"},
                         {"1146/1@SIZE", "20"},
                         {"1150/1@SIZE", "0.008"},
                         {"1147/1@SIZE", "0.021"},
                         {"1148/1@SIZE", "0"},
                         {"1152/1@SIZE", "0"}}}});
    }

    // kind 3 stores one value up to 0.02 below nominal with "h6"; kinds 1 and 2 store two values
    // measured around nominal + 0.01 and nominal + 0.008 with tolerance 0.01, and only kind 1
    // carries "H7".
    void isoSize() {
        const int kind = integer(1, 3);
        // A whole number from 5 to 60, stored as a double.
        const double nominal = integer(5, 60);
        const QJsonObject dim{{"features", QJsonArray{id("CYL")}}, {"output", 2}};
        QJsonObject fields{{"58/0", kind}, {"166/0", nominal}, {"172/0", 2}};
        if (kind == 3) {
            fields.insert("340/0", round4(nominal - uniform(0, 0.02)));
            fields.insert("1046", QJsonArray{"GG", "CT"});
            fields.insert("1047/0", "h6");
        } else {
            fields.insert("1049/0", measured(nominal + 0.01, 0.01));
            fields.insert("1050/0", measured(nominal + 0.008, 0.01));
            fields.insert("1045", QJsonArray{"GG"});
            fields.insert("1046", QJsonArray{"__"});
            fields.insert("1047/0", kind == 1 ? "H7" : "");
            fields.insert("1043/0", 0.01);
            fields.insert("1044/0", -0.01);
            fields.insert("340/0", 0.01);
        }
        commands.append(QJsonObject{
            {"type", 1320}, {"id", id("BORE")}, {"dimension", dim}, {"fields", fields}});
    }

    // One type 1321 command with two values measured around a whole-number nominal from 5 to 60,
    // tolerance 0.05.
    void asmeSize() {
        const double nominal = integer(5, 60);
        commands.append(QJsonObject{
            {"type", 1321},
            {"id", id("WIDTH")},
            {"dimension", QJsonObject{{"features", QJsonArray{id("SLOT")}}, {"output", 2}}},
            {"fields", QJsonObject{{"166/0", nominal},
                                   {"1049/0", measured(nominal, 0.05)},
                                   {"1050/0", measured(nominal, 0.05)},
                                   {"1040/1", "GG"},
                                   {"1043/0", 0.05},
                                   {"1044/0", 0.05},
                                   {"172/0", 2}}}});
    }

    // Braced initializers evaluate left to right, so the type coin flip is drawn before the GAGE
    // id and the two PLN ids.
    void gage() {
        const double nominal = integer(2, 20);
        const double value = measured(nominal, 0.02);
        commands.append(QJsonObject{{"type", integer(0, 1) == 0 ? 2117 : 2121},
                                    {"id", id("GAGE")},
                                    {"fields", QJsonObject{{"3", QJsonArray{id("PLN"), id("PLN")}},
                                                           {"165/0", 3},
                                                           {"166/0", nominal},
                                                           {"167/0", 0.02},
                                                           {"168/0", 0.02},
                                                           {"328/0", value},
                                                           {"340/0", round4(value - nominal)},
                                                           {"344/0", 0}}}});
    }

    // Always four commands: 2119, a 1000 header with one PLN feature, a 1106 dimension without
    // features, then 213.
    void thicknessBlock() {
        commands.append(QJsonObject{{"type", 2119}, {"id", id("THICK")}});
        commands.append(
            QJsonObject{{"type", 1000},
                        {"id", id("COLLAR")},
                        {"dimension", QJsonObject{{"features", QJsonArray{id("PLN")}}}}});
        const double nominal = integer(2, 10);
        commands.append(QJsonObject{{"type", 1106},
                                    {"id", id("COLLAR_T")},
                                    {"dimension", QJsonObject{{"nominal", nominal},
                                                              {"measured", measured(nominal, 0.02)},
                                                              {"plusTol", 0.02},
                                                              {"minusTol", 0.02}}}});
        commands.append(QJsonObject{{"type", 213}});
    }

    std::mt19937 random_;
    // One counter for every stem, shared by all blocks of this generator.
    int serial_ = 0;
};

}  // namespace

// With commands 0 the array stays empty; the directive counts toward the total, so commands 1
// yields the directive alone.
QJsonObject generatePartProgram(int commands, std::uint32_t seed) {
    Generator g(seed);
    // The directive is always the first command.
    if (commands > 0) g.directive();
    while (g.commands.size() < commands) g.block();
    while (g.commands.size() > commands) g.commands.removeLast();
    // Only programName depends on the count; all other metadata is fixed.
    return QJsonObject{{"name", "GENERATED"},
                       {"programName", QStringLiteral("Generated %1").arg(commands)},
                       {"revision", "A"},
                       {"drawingNumber", "GEN-1"},
                       {"path", "/parts/GENERATED.PRG"},
                       {"unit", 1},
                       {"commands", g.commands}};
}

bool writePartProgram(const QString& path, const QJsonObject& program) {
    QFile f(path);
    // Truncate drops any earlier, longer contents at the same path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = QJsonDocument(program).toJson(QJsonDocument::Compact);
    // True only when every byte was written and the flush succeeded; a short write still leaves a
    // partial file behind.
    return f.write(bytes) == bytes.size() && f.flush();
}

int commandCount(const QString& path) {
    QFile f(path);
    // Returns 0 also when the contents are not JSON or lack a commands array, since each step then
    // yields an empty value.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(
        QJsonDocument::fromJson(f.readAll()).object().value("commands").toArray().size());
}

}  // namespace benchdata
