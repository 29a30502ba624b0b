#include "platform/Registry.h"

#include <functional>

#include "TestSupport.h"
#include "platform/ComError.h"

using platform::ComError;
using platform::Registry;
using platform::RegValue;

namespace {

const QString kBase =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\");

class RegistryTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    Registry reg{dir.path()};
};

struct ErrorCase {
    const char* name;
    std::function<void(Registry&)> action;
    long number;
    const char* description;
};

class RegistryErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RegistryErrors, RaiseWithNumberAndDescription) {
    QTemporaryDir dir;
    Registry reg(dir.path());
    reg.RegWrite(kBase + "ProgSettings\\HEADER", QString("True"));
    try {
        GetParam().action(reg);
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), GetParam().number);
        EXPECT_EQ(e.description(), QString::fromUtf8(GetParam().description));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryErrors,
    ::testing::Values(
        ErrorCase{
            "MissingValue", [](Registry& r) { r.RegRead(kBase + "ProgSettings\\Nope"); },
            -2147024894,
            "Unable to open registry key \"HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\"
            "Settings\\ProgSettings\\Nope\" for reading."},
        ErrorCase{"MissingKey", [](Registry& r) { r.RegRead("HKCU\\SOFTWARE\\Nobody\\Value"); },
                  -2147024894,
                  "Unable to open registry key \"HKCU\\SOFTWARE\\Nobody\\Value\" for reading."},
        ErrorCase{
            "DefaultValueNeverWritten", [](Registry& r) { r.RegRead(kBase + "ProgSettings\\"); },
            -2147024894,
            "Unable to open registry key \"HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\"
            "Settings\\ProgSettings\\\" for reading."},
        ErrorCase{"UnknownRoot", [](Registry& r) { r.RegRead("HKEY_NOWHERE\\A\\B"); }, -2147024893,
                  "Invalid root in registry key \"HKEY_NOWHERE\\A\\B\"."},
        ErrorCase{"DeleteMissingValue", [](Registry& r) { r.RegDelete(kBase + "Nope"); },
                  -2147024894,
                  "Unable to remove registry key "
                  "\"HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\"
                  "Settings\\Nope\"."},
        ErrorCase{"DeleteKeyWithSubkeys", [](Registry& r) { r.RegDelete(kBase); }, -2147024891,
                  "Unable to remove registry key "
                  "\"HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\"
                  "Settings\\\"."},
        ErrorCase{"UnknownType", [](Registry& r) { r.RegWrite(kBase + "X", 1, "REG_QWORD"); }, 5,
                  "Invalid procedure call or argument"},
        ErrorCase{"DwordFromText",
                  [](Registry& r) { r.RegWrite(kBase + "X", QString("abc"), "REG_DWORD"); }, 13,
                  "Type mismatch"},
        ErrorCase{"BinaryAsText",
                  [](Registry& r) {
                      r.RegWrite(kBase + "Bin", QByteArray("\x01\x02"), "REG_BINARY");
                      r.RegReadText(kBase + "Bin");
                  },
                  13, "Type mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, WriteCreatesKeysAndReadIgnoresCase) {
    reg.RegWrite(kBase + "FileSettings\\DIR", QString("/data/results"));
    EXPECT_EQ(
        reg.RegReadText("hkcu\\software\\quellmark\\talvex_mensaro\\settings\\filesettings\\dir"),
        "/data/results");
    EXPECT_TRUE(reg.keyExists("HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK"));
    EXPECT_EQ(reg.subKeys(kBase), QStringList{"FileSettings"});
    // The spelling of the first write stays.
    reg.RegWrite(kBase + "FILESETTINGS\\dir", QString("/other"));
    EXPECT_EQ(reg.valueNames(kBase + "FileSettings"), QStringList{"DIR"});
    EXPECT_EQ(reg.RegReadText(kBase + "FileSettings\\DIR"), "/other");
}

TEST_F(RegistryTest, TrailingBackslashAddressesDefaultValue) {
    reg.RegWrite(kBase + "ExcelReportSettings\\", 0);
    EXPECT_EQ(reg.RegReadText(kBase + "ExcelReportSettings\\"), "0");
    reg.RegWrite(kBase + "ExcelReportSettings\\Kopfdaten_1_1", QString("A"));
    reg.RegDelete(kBase + "ExcelReportSettings\\Kopfdaten_1_1");
    reg.RegDelete(kBase + "ExcelReportSettings\\");
    EXPECT_FALSE(reg.keyExists(kBase + "ExcelReportSettings"));
    EXPECT_TRUE(reg.keyExists(kBase));
}

TEST_F(RegistryTest, ValueKindsReadAsText) {
    struct Case {
        QVariant value;
        const char* type;
        QString text;
    };
    const Case cases[] = {
        {true, "REG_SZ", "True"},
        {false, "REG_SZ", "False"},
        {42, "REG_SZ", "42"},
        {QString("text \"q\" \\ \n"), "REG_SZ", "text \"q\" \\ \n"},
        {7, "REG_DWORD", "7"},
        {QString("12"), "REG_DWORD", "12"},
        {-1, "REG_DWORD", "-1"},
        {QString("%TEMP%"), "REG_EXPAND_SZ", "%TEMP%"},
        {QString::fromUtf8("Größe"), "REG_SZ", QString::fromUtf8("Größe")},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString path = kBase + QStringLiteral("V%1").arg(i++);
        reg.RegWrite(path, c.value, c.type);
        // A new object reads what the file holds.
        EXPECT_EQ(Registry(dir.path()).RegReadText(path), c.text) << c.type;
    }
    EXPECT_EQ(reg.RegRead(kBase + "V4").type, RegValue::Type::DWord);
}

TEST_F(RegistryTest, OneFilePerHive) {
    reg.RegWrite(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\QUELLMARK\\TALVEX_"
        "Mensaro\\Settings\\LanguageSettings\\Language",
        QString("English"));
    reg.RegWrite(kBase + "CurrentUser", QString("0"));
    EXPECT_TRUE(QFile::exists(dir.filePath("HKEY_LOCAL_MACHINE.reg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("HKEY_CURRENT_USER.reg")));
    EXPECT_THROW(reg.RegRead("HKLM\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\CurrentUser"),
                 ComError);
}

TEST_F(RegistryTest, DamagedHiveIsReportedAndNeverOverwritten) {
    const QByteArray damaged = "[SOFTWARE\\X]\n\"open=\"value\n";
    testsupport::writeBytes(dir.filePath("HKEY_CURRENT_USER.reg"), damaged);
    try {
        reg.RegRead("HKCU\\SOFTWARE\\X\\open");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains("damaged")) << e.description().toStdString();
    }
    EXPECT_THROW(reg.RegWrite("HKCU\\SOFTWARE\\X\\new", QString("v")), ComError);
    EXPECT_EQ(testsupport::readBytes(dir.filePath("HKEY_CURRENT_USER.reg")), damaged);

    // The message names the file as it is, also one whose folder holds a "%1".
    const QString folder = dir.filePath("reg%1");
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::writeBytes(folder + "/HKEY_CURRENT_USER.reg", damaged);
    try {
        Registry(folder).RegRead("HKCU\\SOFTWARE\\X\\open");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.description(), "The registry file \"" + folder +
                                       "/HKEY_CURRENT_USER.reg\" is damaged (line 2).");
    }
}

// A batch: the same hive files as writing value by value, written when the outermost
// batch ends, seen by every reader before that.
TEST_F(RegistryTest, ABatchHoldsTheChangesAndWritesEachHiveOnceAtItsEnd) {
    QTemporaryDir direct;
    const auto changes = [](Registry& r) {
        r.RegWrite(kBase + "ProgSettings\\HEADER", QString("True"));
        r.RegWrite(kBase + "FileSettings\\DIR", QString("/out"));
        r.RegWrite("HKLM\\SOFTWARE\\Q\\Language", QString("English"));
        r.RegDelete(kBase + "ProgSettings\\HEADER");
        r.RegWrite(kBase + "ASCIISettings\\ID", 1, "REG_DWORD");
    };
    Registry plain(direct.path());
    changes(plain);

    const QString user = dir.filePath("HKEY_CURRENT_USER.reg");
    {
        platform::RegistryBatch outer;
        {
            platform::RegistryBatch inner;
            changes(reg);
            inner.commit();  // only the outermost writes
        }
        EXPECT_FALSE(QFile::exists(user));
        // Another reader of the same folder sees the held values, keys sorted as written.
        Registry other(dir.path());
        EXPECT_EQ(other.RegReadText(kBase + "FileSettings\\DIR"), "/out");
        EXPECT_THROW(other.RegRead(kBase + "ProgSettings\\HEADER"), ComError);
        EXPECT_EQ(other.subKeys(kBase), plain.subKeys(kBase));
    }
    for (const char* hive : {"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"})
        EXPECT_EQ(testsupport::readBytes(dir.filePath(hive)),
                  testsupport::readBytes(direct.filePath(hive)))
            << hive;
}

TEST(RegistryBatch, AHiveThatCannotBeWrittenRefusesTheFirstChangeAtOnce) {
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("file"), "not a folder");
    Registry reg(dir.filePath("file/registry"));
    platform::RegistryBatch batch;
    EXPECT_THROW(reg.RegWrite(kBase + "CurrentUser", QString("0")), ComError);
    // Nothing was taken: the value is as missing as without a batch.
    EXPECT_THROW(reg.RegRead(kBase + "CurrentUser"), ComError);
    EXPECT_NO_THROW(batch.commit());
}

TEST(RegistryFolder, EnvironmentChoosesTheFolder) {
    QTemporaryDir dir;
    {
        testsupport::ScopedEnv env("KORVANE_REGISTRY_DIR", dir.path().toUtf8());
        EXPECT_EQ(Registry::defaultFolder(), dir.path());
    }
    testsupport::ScopedEnv unset("KORVANE_REGISTRY_DIR", QByteArray());
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(Registry::defaultFolder(), "/cfg/Korvane/registry");
}

}  // namespace
