#include "core/CommandLine.h"

#include "CoreTestSupport.h"

namespace {

struct SplitCase {
    const char* name;
    QStringList arguments;
    QStringList options;  // the first entries; the rest must be empty
};

class SplitStartOptions : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStartOptions, GivesSixOptions) {
    const SplitCase& c = GetParam();
    const QStringList result = core::SplitStartOptions(c.arguments);
    ASSERT_EQ(result.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result[i], c.options.value(i)) << "option " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStartOptions,
    ::testing::Values(
        // One argument: split at "/" and tab.
        SplitCase{"LeadingSlash",
                  {"/A/Form.xlsx/Settings.cfg/ALL"},
                  {"A", "Form.xlsx", "Settings.cfg", "ALL"}},
        SplitCase{"BlanksAroundSeparator", {"A / Form"}, {"A", "Form"}},
        SplitCase{"BlankIsNoSeparator", {"A Form"}, {"A Form"}},
        SplitCase{"SeventhIgnored", {"1/2/3/4/5/6/7/8"}, {"1", "2", "3", "4", "5", "6"}},
        SplitCase{"Empty", {""}, {}}, SplitCase{"SeparatorsOnly", {"// /\t/"}, {""}},
        SplitCase{"Tab", {"A\tB"}, {"A", "B"}},
        SplitCase{"SeparatorsInARowCountAsOne", {"A//B"}, {"A", "B"}},
        SplitCase{"LeadingBlanksBeforeSlash", {"  /Q/x.dfq"}, {"Q", "x.dfq"}},
        SplitCase{"Debugmode", {"Debugmode"}, {"Debugmode"}},
        // Several arguments: one start option each.
        SplitCase{"SeveralArguments",
                  {"A", "/forms/R.xlsx", "/forms/R.cfg", "ALL"},
                  {"A", "/forms/R.xlsx", "/forms/R.cfg", "ALL"}},
        SplitCase{"SeveralFirstSlashDropped", {"/Q", " /data/k.dfq "}, {"Q", "/data/k.dfq"}},
        SplitCase{"SeveralKeepEmptyPositions", {"A", "", "/f/R.cfg"}, {"A", "", "/f/R.cfg"}},
        SplitCase{"SeveralBeyondSixIgnored",
                  {"1", "2", "3", "4", "5", "6", "7"},
                  {"1", "2", "3", "4", "5", "6"}},
        SplitCase{"NoArguments", {}, {}},
        // Start scripts saved with CR LF: line-end characters are trimmed like blanks, in
        // either form, wherever the line end falls.
        SplitCase{"CrLfLastOption", {"A/R.xlsx/R.cfg/ALL\r"}, {"A", "R.xlsx", "R.cfg", "ALL"}},
        SplitCase{"CrLfWholeLineEnd", {"A/R.xlsx/R.cfg/ALL\r\n"}, {"A", "R.xlsx", "R.cfg", "ALL"}},
        SplitCase{"LfOnly", {"/A/R.xlsx/R.cfg/OOT\n"}, {"A", "R.xlsx", "R.cfg", "OOT"}},
        SplitCase{"CrAfterBlanks", {"A/R.xlsx/R.cfg/ALL  \r"}, {"A", "R.xlsx", "R.cfg", "ALL"}},
        SplitCase{"CrBeforeLeadingSlash", {"\r/Q/x.dfq"}, {"Q", "x.dfq"}},
        SplitCase{"CrAloneLastOption", {"A/R.xlsx/R.cfg/\r"}, {"A", "R.xlsx", "R.cfg", ""}},
        SplitCase{"CrOnlyOption", {"A\r"}, {"A"}},
        SplitCase{"CrInsideKept", {"A/R\rx.cfg"}, {"A", "R\rx.cfg"}},
        SplitCase{"CrLfSeveralArguments",
                  {"A", "/forms/R.xlsx", "/forms/R.cfg", "ALL\r"},
                  {"A", "/forms/R.xlsx", "/forms/R.cfg", "ALL"}},
        SplitCase{"CrLfSeveralFirstSlash", {"/Q\r\n", "k.dfq\r\n"}, {"Q", "k.dfq"}},
        SplitCase{"CrLfSeveralEmptyLast", {"A", "", "", "ALL", "\r"}, {"A", "", "", "ALL", ""}},
        // Double quotes a script left around an option, or around the whole command line,
        // are no part of it; a quote inside a name is.
        SplitCase{
            "QuotedWholeLine", {"\"/A/R.xlsx/R.cfg/ALL\"\r"}, {"A", "R.xlsx", "R.cfg", "ALL"}},
        SplitCase{"QuotedEachOption", {"\"A\"/\" R R.xlsx\""}, {"A", "R R.xlsx"}},
        SplitCase{"SeveralQuoted",
                  {"\"A\"", "\"/my forms/R R.xlsx\"", "\"\"", "\"ALL\"\r"},
                  {"A", "/my forms/R R.xlsx", "", "ALL"}},
        SplitCase{
            "QuoteInsideKept", {"A", "R\"x\".xlsx", "\"R.cfg"}, {"A", "R\"x\".xlsx", "\"R.cfg"}},
        // Option 1 is a word: separators around it, and leading arguments that hold nothing
        // but a separator, are no option (as in the one-argument form).
        SplitCase{"SeveralSlashAloneFirst", {"/", "A", "/f/R.xlsx"}, {"A", "/f/R.xlsx"}},
        SplitCase{"SeveralSlashesAroundFirst", {"//a/", "/f/R.xlsx/"}, {"a", "/f/R.xlsx/"}},
        SplitCase{"SeveralEmptyFirst", {"", " / ", "M", "", "/f/R.cfg"}, {"M", "", "/f/R.cfg"}},
        SplitCase{"SeveralQuotedSlashFirst", {"\"/O\"", "x"}, {"O", "x"}},
        SplitCase{"SeveralAllEmpty", {"", "/"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, FillsStartOptionsFromTheArguments) {
    core::CommandLineArguments = {"/a/Form.xlsx/Settings.cfg/ALL"};
    EXPECT_TRUE(core::ParseCommandLine());
    EXPECT_EQ(core::Startoptionen.count(), 6);
    EXPECT_EQ(core::Startoptionen[1], "a");
    EXPECT_EQ(core::Startoptionen[4], "ALL");
    EXPECT_EQ(core::Startoptionen[5], "");
    EXPECT_EQ(core::Startoptionen[7], "");
    EXPECT_TRUE(core::ParseCommandLine(3));
    EXPECT_EQ(core::Startoptionen.count(), 3);
    EXPECT_EQ(core::Startoptionen[4], "");
    core::CommandLineArguments = {"Debugmode"};
    EXPECT_EQ(core::ArgumentText(), "Debugmode");
    EXPECT_TRUE(core::IsDebugmodeCommandLine());
    for (const char* arg : {"Debugmode\r", "Debugmode\r\n"}) {
        core::CommandLineArguments = {arg};
        EXPECT_TRUE(core::IsDebugmodeCommandLine()) << "CR LF script";
    }
    for (const char* arg : {"debugmode", " Debugmode", "Debugmode ", "DEBUGMODE\r"}) {
        core::CommandLineArguments = {arg};
        EXPECT_FALSE(core::IsDebugmodeCommandLine()) << arg;
    }
    core::CommandLineArguments.clear();
    core::ParseCommandLine();
    EXPECT_EQ(core::Startoptionen[1], "");
}

TEST(DriveDisplayName, MountPointOfAbsolutePaths) {
    EXPECT_TRUE(core::DriveDisplayName("/").startsWith("/"));
    EXPECT_TRUE(core::DriveDisplayName("/usr/share").startsWith("/"));
    EXPECT_EQ(core::DriveDisplayName("relative/path"), "");
    EXPECT_EQ(core::DriveDisplayName("c:\\data"), "");
}

}  // namespace
