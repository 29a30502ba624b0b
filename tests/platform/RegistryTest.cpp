#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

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

// Something other than a file where a hive's file belongs (a folder) is no empty hive: read
// as one, every value would be missing and every reader take its default; nothing could be
// written there either. Each use says so, and the folder stays as it is.
TEST_F(RegistryTest, AFolderInPlaceOfTheHiveFileIsReported) {
    const QString hive = dir.filePath("HKEY_CURRENT_USER.reg");
    ASSERT_TRUE(QDir().mkpath(hive + "/inside"));
    const std::function<void()> uses[] = {
        [&] { reg.RegRead("HKCU\\SOFTWARE\\X\\v"); },
        [&] { reg.keyExists("HKCU\\SOFTWARE\\X"); },
        [&] { reg.RegWrite("HKCU\\SOFTWARE\\X\\v", QString("w")); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_TRUE(e.description().contains(hive)) << e.description().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(hive + "/inside").isDir());
    // Another hive of the same folder is unaffected.
    reg.RegWrite("HKLM\\SOFTWARE\\X\\v", QString("w"));
    EXPECT_EQ(reg.RegReadText("HKLM\\SOFTWARE\\X\\v"), "w");
}

// A registry folder whose hive files cannot be looked at (a loop of links, a folder the user
// may not search) holds no empty hives: read as empty, every reader took its default without
// a word, and a settings file built from them lost every stored setting.
TEST(RegistryFolder, AFolderWhoseHivesCannotBeLookedAtIsReported) {
    QTemporaryDir dir;
    const QString loop = dir.filePath("loop");
    ASSERT_TRUE(QFile::link(loop, loop));
    QStringList folders{loop};
    const QString locked = dir.filePath("locked");
    if (::geteuid() != 0) {  // the super-user searches any folder
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        folders << locked;
    }
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Registry reg(folder);
        for (const auto& use : std::initializer_list<std::function<void()>>{
                 [&] { reg.RegRead("HKCU\\SOFTWARE\\X\\v"); },
                 [&] { reg.keyExists("HKLM\\SOFTWARE\\X"); }}) {
            try {
                use();
                ADD_FAILURE() << "no error";
            } catch (const ComError& e) {
                EXPECT_TRUE(e.description().contains(folder)) << e.description().toStdString();
            }
        }
    }
    if (folders.size() > 1) ::chmod(QFile::encodeName(locked).constData(), 0700);
    // A folder that does not exist yet is an empty registry, as before.
    Registry fresh(dir.filePath("missing"));
    EXPECT_FALSE(fresh.keyExists("HKLM\\SOFTWARE\\X"));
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

// A run of changes that touches what the file layout depends on: keys made out of order,
// names in other letter cases, the default value, all value kinds, many values of one key
// deleted and some written again, a key deleted, two hives.
void manyChanges(Registry& r) {
    r.RegWrite(kBase + "ProgSettings\\HEADER", QString("True"));
    r.RegWrite(kBase + "ASCIISettings\\Sep", QString(";"));
    r.RegWrite(kBase + "ExcelReportSettings\\", 0);
    for (int i = 1; i <= 60; ++i)
        r.RegWrite(kBase + QStringLiteral("ExcelReportSettings\\Kopfdaten_%1_1").arg(i),
                   QStringLiteral("Line \"%1\"\t\\").arg(i));
    r.RegWrite(kBase + "excelreportsettings\\KOPFDATEN_7_1", QString("again"));
    for (int i = 5; i <= 50; ++i)
        r.RegDelete(kBase + QStringLiteral("ExcelReportSettings\\kopfdaten_%1_1").arg(i));
    r.RegWrite(kBase + "ExcelReportSettings\\Kopfdaten_9_1", QString("back at the end"));
    r.RegWrite(kBase + "ASCIISettings\\ID", 7, "REG_DWORD");
    r.RegWrite(kBase + "ASCIISettings\\Raw", QByteArray("\x00\xff", 2), "REG_BINARY");
    r.RegWrite(kBase + "ASCIISettings\\Path", QString("%TEMP%"), "REG_EXPAND_SZ");
    r.RegWrite(kBase + "Old\\Gone\\Value", QString("x"));
    r.RegDelete(kBase + "Old\\Gone\\Value");
    r.RegDelete(kBase + "Old\\Gone\\");
    r.RegWrite("HKLM\\SOFTWARE\\Q\\Language", QString::fromUtf8("Türkçe"));
    r.RegWrite(kBase + QString::fromUtf8("Größe\\Ä"), QString("1"));
    r.RegWrite(kBase + QString::fromUtf8("GRÖSSE\\ä"), QString("2"));
}

QStringList hiveFiles() { return {"HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg"}; }

// However the changes are grouped, the hive files end up byte for byte the same.
TEST(RegistryLayout, BatchedAndSingleWritesGiveTheSameHiveFiles) {
    QTemporaryDir single, oneBatch, severalBatches;
    Registry plain(single.path());
    manyChanges(plain);
    {
        Registry reg(oneBatch.path());
        platform::RegistryBatch batch;
        manyChanges(reg);
        batch.commit();
    }
    {
        // Batches one after the other, with reads and single writes between them.
        Registry reg(severalBatches.path());
        {
            platform::RegistryBatch batch;
            manyChanges(reg);
        }
        EXPECT_EQ(reg.RegReadText(kBase + "ExcelReportSettings\\Kopfdaten_9_1"), "back at the end");
        manyChanges(reg);
        platform::RegistryBatch batch;
        manyChanges(reg);
    }
    for (const QString& hive : hiveFiles()) {
        const QByteArray expected = testsupport::readBytes(single.filePath(hive));
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(hive);
        EXPECT_EQ(testsupport::readBytes(oneBatch.filePath(hive)), expected) << qPrintable(hive);
        EXPECT_EQ(testsupport::readBytes(severalBatches.filePath(hive)), expected)
            << qPrintable(hive);
    }
    EXPECT_EQ(Registry(oneBatch.path()).valueNames(kBase + "ExcelReportSettings"),
              plain.valueNames(kBase + "ExcelReportSettings"));
}

// The layout itself: keys sorted without letter case, values in the order of their first
// write with its spelling, a value written after its deletion at the end, the default value
// as @, the kinds in their text forms.
TEST(RegistryLayout, TheHiveFileKeepsItsLayout) {
    QTemporaryDir dir;
    Registry reg(dir.path());
    reg.RegWrite("HKCU\\b\\Zeta", QString("z"));
    reg.RegWrite("HKCU\\A\\one", QString("1"));
    reg.RegWrite("HKCU\\a\\TWO", QString("say \"2\"\n"));
    reg.RegWrite("HKCU\\a\\", 5, "REG_DWORD");
    reg.RegWrite("HKCU\\A\\One", QString("first"));
    reg.RegDelete("HKCU\\A\\two");
    reg.RegWrite("HKCU\\A\\Two", QByteArray("\x01\xab", 2), "REG_BINARY");
    reg.RegWrite("HKCU\\b\\Path", QString("%TEMP%"), "REG_EXPAND_SZ");
    EXPECT_EQ(testsupport::readBytes(dir.filePath("HKEY_CURRENT_USER.reg")),
              QByteArray("; Mensarix registry hive HKEY_CURRENT_USER\n"
                         "\n[]\n"
                         "\n[A]\n"
                         "\"one\"=\"first\"\n"
                         "@=dword:00000005\n"
                         "\"Two\"=hex:01,ab\n"
                         "\n[b]\n"
                         "\"Zeta\"=\"z\"\n"
                         "\"Path\"=expand:\"%TEMP%\"\n"));
}

// Two ways a replace of the hive file fails, each in place while the object lives: the
// folder is read-only (not for the superuser, who writes into it all the same), or no file
// may grow beyond the bytes the hive has now, as on a disk that is nearly full.
struct Refusal {
    const char* name;
    bool needsUser;
    std::function<std::function<void()>(const QString& folder, qint64 hiveSize)> refuse;
};

const Refusal kRefusals[] = {
    {"read-only folder", true,
     [](const QString& folder, qint64) -> std::function<void()> {
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         return [folder] {
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         };
     }},
    {"no room for a larger hive", false,
     [](const QString&, qint64 hiveSize) -> std::function<void()> {
         auto limit = std::make_shared<testsupport::ScopedFileSizeLimit>(hiveSize);
         return [limit]() mutable { limit.reset(); };
     }},
};

// A replace that fails, for a single write or at the end of a batch, raises, leaves the old
// hive file whole and nothing beside it, and no reader sees what was not stored.
TEST(RegistryFailures, AReplaceThatFailsKeepsTheOldHive) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.needsUser && ::geteuid() == 0) continue;
        for (const bool batched : {false, true}) {
            SCOPED_TRACE(std::string(refusal.name) + (batched ? ", batch" : ", single write"));
            QTemporaryDir dir;
            const QString folder = dir.filePath("registry");
            const QString file = folder + "/HKEY_CURRENT_USER.reg";
            Registry reg(folder);
            reg.RegWrite(kBase + "FileSettings\\DIR", QString("/old"));
            const QByteArray old = testsupport::readBytes(file);
            {
                std::optional<platform::RegistryBatch> batch;
                std::function<void()> restore;
                if (batched) {
                    batch.emplace();
                    reg.RegWrite(kBase + "FileSettings\\DIR", QString("/new"));
                    reg.RegWrite(kBase + "FileSettings\\Added", QString("x"));
                    EXPECT_EQ(reg.RegReadText(kBase + "FileSettings\\DIR"), "/new");
                    // The replace fails only after the first change was taken.
                    restore = refusal.refuse(folder, old.size());
                    EXPECT_THROW(batch->commit(), ComError);
                } else {
                    restore = refusal.refuse(folder, old.size());
                    EXPECT_THROW(
                        reg.RegWrite(kBase + "FileSettings\\DIR", QString("/a longer path")),
                        ComError);
                }
                restore();
            }
            EXPECT_EQ(testsupport::readBytes(file), old);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      QStringList{"HKEY_CURRENT_USER.reg"});
            for (const Registry& reader : {reg, Registry(folder)}) {
                EXPECT_EQ(reader.RegReadText(kBase + "FileSettings\\DIR"), "/old");
                EXPECT_FALSE(reader.valueNames(kBase + "FileSettings").contains("Added"));
            }
            // Once the folder takes the file again, the next change is stored on the old hive.
            reg.RegWrite(kBase + "FileSettings\\Later", QString("y"));
            EXPECT_EQ(Registry(folder).valueNames(kBase + "FileSettings"),
                      (QStringList{"DIR", "Later"}));
        }
    }
}

// What another Registry or another process writes to the hive file between two uses is
// neither lost nor hidden by what was read before, also when the file keeps its size and
// is written in place at once.
TEST(RegistryFailures, WhatAnotherWriterStoredBetweenUsesIsKept) {
    struct Writer {
        const char* name;
        std::function<void(const QString& folder)> write;
    };
    const auto inPlace = [](const QString& folder) {
        const QString file = folder + "/HKEY_CURRENT_USER.reg";
        QByteArray bytes = testsupport::readBytes(file);
        bytes.replace("\"Other\"=\"one\"", "\"Other\"=\"two\"");
        testsupport::writeBytes(file, bytes);
    };
    const Writer writers[] = {
        {"another Registry",
         [](const QString& folder) { Registry(folder).RegWrite(kBase + "Other", QString("two")); }},
        {"another process, in place", inPlace},
        {"another process, replacing",
         [inPlace](const QString& folder) {
             QTemporaryDir copy;
             QFile::copy(folder + "/HKEY_CURRENT_USER.reg", copy.filePath("HKEY_CURRENT_USER.reg"));
             inPlace(copy.path());
             QFile::remove(folder + "/HKEY_CURRENT_USER.reg");
             QFile::rename(copy.filePath("HKEY_CURRENT_USER.reg"),
                           folder + "/HKEY_CURRENT_USER.reg");
         }},
    };
    for (const Writer& writer : writers) {
        for (const bool batched : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (batched ? ", batch" : ", single writes"));
            QTemporaryDir dir;
            Registry reg(dir.path());
            const auto use = [&](const std::function<void()>& changes) {
                std::optional<platform::RegistryBatch> batch;
                if (batched) batch.emplace();
                changes();
                if (batch) batch->commit();
            };
            use([&] {
                reg.RegWrite(kBase + "Other", QString("one"));
                reg.RegWrite(kBase + "Mine", QString("1"));
                EXPECT_EQ(reg.RegReadText(kBase + "Other"), "one");
            });
            writer.write(dir.path());
            use([&] {
                EXPECT_EQ(reg.RegReadText(kBase + "Other"), "two");
                reg.RegWrite(kBase + "Mine", QString("2"));
            });
            Registry fresh(dir.path());
            EXPECT_EQ(fresh.RegReadText(kBase + "Other"), "two");
            EXPECT_EQ(fresh.RegReadText(kBase + "Mine"), "2");
        }
    }
}

// A hive file that has not changed for a while is known by its stamp and not read again;
// a writer that keeps its size and sets its modification time back (a copy keeping times)
// is still seen.
TEST(RegistryFailures, AnOldHiveChangedInPlaceKeepingSizeAndTimeIsReadAgain) {
    QTemporaryDir dir;
    Registry reg(dir.path());
    reg.RegWrite(kBase + "Other", QString("one"));
    const QByteArray file = QFile::encodeName(dir.filePath("HKEY_CURRENT_USER.reg"));
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    // Past the time in which a file's times could still be taken by a later change.
    QThread::msleep(2600);
    EXPECT_EQ(reg.RegReadText(kBase + "Other"), "one");
    QByteArray bytes = testsupport::readBytes(file);
    bytes.replace("\"Other\"=\"one\"", "\"Other\"=\"two\"");
    testsupport::writeBytes(file, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
    EXPECT_EQ(reg.RegReadText(kBase + "Other"), "two");
    reg.RegWrite(kBase + "Mine", QString("1"));
    EXPECT_EQ(Registry(dir.path()).RegReadText(kBase + "Other"), "two");
}

// A hive that was read whole and then damaged by another writer is reported, and neither a
// single write nor a batch writes over it.
TEST(RegistryFailures, AHiveDamagedAfterItWasReadIsReportedAndNeverOverwritten) {
    QTemporaryDir dir;
    Registry reg(dir.path());
    reg.RegWrite(kBase + "Value", QString("v"));
    EXPECT_EQ(reg.RegReadText(kBase + "Value"), "v");
    const QString file = dir.filePath("HKEY_CURRENT_USER.reg");
    QByteArray damaged = testsupport::readBytes(file);
    damaged.replace("\"Value\"=\"v\"", "\"Value\"=\"v ");
    testsupport::writeBytes(file, damaged);
    const auto number = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const ComError& e) {
            return e.number();
        }
        return 0L;
    };
    EXPECT_EQ(number([&] { reg.RegRead(kBase + "Value"); }), 75);
    EXPECT_EQ(number([&] { reg.RegWrite(kBase + "Value", QString("w")); }), 75);
    {
        platform::RegistryBatch batch;
        EXPECT_EQ(number([&] { reg.RegWrite(kBase + "Other", QString("w")); }), 75);
        EXPECT_EQ(number([&] { reg.valueNames(kBase); }), 75);
    }
    EXPECT_EQ(testsupport::readBytes(file), damaged);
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
