#include "platform/FileSystem.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <variant>

#include "TestSupport.h"
#include "platform/ComError.h"
#include "platform/RuntimeErrors.h"

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Saves `bytes` to `path` in a child process that has first become another user (`become`
// false: it could not), as an operator's own run would; the child must save.
void writeAsAnotherUser(const std::function<bool()>& become, const QString& path,
                        const QByteArray& bytes) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!become()) ::_exit(2);
        try {
            WriteFileAtomic(path, bytes);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(dir.path()).mkdir("folder");
        writeBytes(dir.filePath("file.txt"), "content");
    }
    QString p(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(FileSystemTest, ExistenceTests) {
    EXPECT_TRUE(FileExists(p("file.txt")));
    EXPECT_FALSE(FileExists(p("folder")));
    EXPECT_TRUE(FolderExists(p("folder")));
    EXPECT_FALSE(FolderExists(p("file.txt")));
    EXPECT_FALSE(FileExists(p("none")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));
    EXPECT_EQ(FileLength(p("file.txt")), 7);
}

TEST_F(FileSystemTest, FailuresRaiseTheFileErrors) {
    struct Case {
        const char* name;
        std::function<void()> action;
        long number;
    };
    const Case cases[] = {
        {"copy missing source", [&] { CopyFile(p("none"), p("x")); }, 53},
        {"copy onto existing without overwrite",
         [&] { CopyFile(p("file.txt"), p("file.txt"), false); }, 58},
        {"copy into missing folder", [&] { CopyFile(p("file.txt"), p("none/x.txt")); }, 76},
        {"delete missing file", [&] { DeleteFile(p("none")); }, 53},
        {"delete a folder", [&] { DeleteFile(p("folder")); }, 53},
        {"create existing folder", [&] { CreateFolder(p("folder")); }, 58},
        {"create below missing folder", [&] { CreateFolder(p("none/sub")); }, 76},
        {"read missing file", [&] { ReadAllBytes(p("none")); }, 53},
        {"read missing file as text", [&] { ReadAllAscii(p("none")); }, 53},
        {"read a folder as text", [&] { ReadAllAscii(p("folder")); }, 70},
        {"length of missing file", [&] { FileLength(p("none")); }, 53},
        {"write into missing folder", [&] { WriteFileAtomic(p("none/x"), "x"); }, 76},
        {"append into missing folder", [&] { AppendToFile(p("none/x"), "x"); }, 76},
    };
    for (const Case& c : cases) {
        long number = 0;
        try {
            c.action();
        } catch (const ComError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, c.number) << c.name;
    }
}

// A writer that opens the pipe (waiting for its reader), writes all of `bytes` and closes it.
std::thread writeThroughPipe(const QByteArray& fifo, const QByteArray& bytes) {
    return std::thread([fifo, bytes] {
        const int fd = ::open(fifo.constData(), O_WRONLY);
        for (qsizetype at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + at, bytes.size() - at);
            if (n <= 0) break;
            at += n;
        }
        if (fd >= 0) ::close(fd);
    });
}

// What ReadAllAscii read, as the bytes it stands for.
QByteArray bytesOf(const std::variant<QString, QByteArray>& read) {
    if (const QString* text = std::get_if<QString>(&read)) return text->toLatin1();
    return std::get<QByteArray>(read);
}

// Both whole-file readers, the text one's result as its bytes.
const std::pair<const char*, std::function<QByteArray(const QString&)>> kWholeReads[] = {
    {"ReadAllBytes", [](const QString& path) { return ReadAllBytes(path); }},
    {"ReadAllAscii", [](const QString& path) { return bytesOf(ReadAllAscii(path)); }},
};

// The whole file, whatever its length says: an empty file, one larger than a first read, and
// a file that gives no length at all (as the kernel's own files do).
TEST_F(FileSystemTest, ReadAllBytesReadsTheWholeFile) {
    QByteArray large(200000, 'x');
    for (int i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
    writeBytes(p("large.bin"), large);
    writeBytes(p("empty.txt"), QByteArray());
    const QByteArray fifo = QFile::encodeName(p("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (const auto& [name, read] : kWholeReads) {
        EXPECT_EQ(read(p("file.txt")), QByteArray("content")) << name;
        EXPECT_TRUE(read(p("empty.txt")).isEmpty()) << name;
        EXPECT_EQ(read(p("large.bin")), large) << name;
        const QByteArray status = read(QStringLiteral("/proc/self/status"));
        EXPECT_TRUE(status.startsWith("Name:")) << name << status.left(40).constData();
        EXPECT_TRUE(status.endsWith('\n')) << name;
        // A pipe gives no length and more than the first read's room.
        std::thread writer = writeThroughPipe(fifo, large);
        const QByteArray piped = read(p("fifo"));
        writer.join();
        EXPECT_EQ(piped, large) << name;
    }
}

// An ASCII file comes as its text; a byte beyond ASCII anywhere, also at the edges of the
// reader's chunks, gives the file's bytes exactly, from a file and from a pipe.
TEST_F(FileSystemTest, ReadAllAsciiGivesTextOnlyForAsciiFiles) {
    QByteArray ascii(200003, 'k');
    for (int i = 0; i < ascii.size(); i += 61) ascii[i] = static_cast<char>(1 + i % 127);
    writeBytes(p("ascii.txt"), ascii);
    const std::variant<QString, QByteArray> text = ReadAllAscii(p("ascii.txt"));
    ASSERT_TRUE(std::holds_alternative<QString>(text));
    EXPECT_EQ(std::get<QString>(text), QString::fromLatin1(ascii));
    const QByteArray fifo = QFile::encodeName(p("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const qsizetype places[] = {0,      1,      65535,         65536,           65537,
                                131071, 131072, 3 * 65536 + 5, ascii.size() - 1};
    for (const qsizetype at : places) {
        QByteArray bytes = ascii;
        bytes[at] = '\xE4';
        writeBytes(p("ansi.txt"), bytes);
        const std::variant<QString, QByteArray> read = ReadAllAscii(p("ansi.txt"));
        ASSERT_TRUE(std::holds_alternative<QByteArray>(read)) << at;
        EXPECT_EQ(std::get<QByteArray>(read), bytes) << at;
        std::thread writer = writeThroughPipe(fifo, bytes);
        const std::variant<QString, QByteArray> piped = ReadAllAscii(p("fifo"));
        writer.join();
        EXPECT_EQ(bytesOf(piped), bytes) << "pipe " << at;
        EXPECT_TRUE(std::holds_alternative<QByteArray>(piped)) << "pipe " << at;
    }
}

// A pipe or device that would keep a reader waiting or never ends raises instead of holding an
// unattended run or filling the memory; an empty device is an empty file.
TEST_F(FileSystemTest, PipesAndDevicesThatDoNotEndRaise) {
    const QByteArray fifo = QFile::encodeName(p("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    struct Case {
        const char* name;
        std::function<QByteArray()> read;
        long number;
    };
    const Case cases[] = {
        {"pipe without a writer", [&] { return ReadAllBytes(p("fifo")); }, 75},
        {"head of a pipe whose writer stays silent",
         [&] {
             const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
             EXPECT_GE(writer, 0);
             struct Closer {
                 int fd;
                 ~Closer() { ::close(fd); }
             } closer{writer};
             return ReadFileHead(p("fifo"), 2);
         },
         75},
        {"device that never ends", [&] { return ReadAllBytes("/dev/zero"); }, 75},
        {"empty device", [&] { return ReadAllBytes("/dev/null"); }, 0},
        {"pipe without a writer, as text", [&] { return bytesOf(ReadAllAscii(p("fifo"))); }, 75},
        {"device that never ends, as text", [&] { return bytesOf(ReadAllAscii("/dev/zero")); }, 75},
        {"empty device, as text", [&] { return bytesOf(ReadAllAscii("/dev/null")); }, 0},
    };
    for (const Case& c : cases) {
        long number = 0;
        QByteArray got;
        try {
            got = c.read();
        } catch (const ComError& e) {
            number = e.number();
            EXPECT_TRUE(e.description().startsWith("Path/File access error: ")) << c.name;
        }
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_TRUE(got.isEmpty()) << c.name;
    }
}

// A plain file too large to hold (here a sparse one of 4 GB, which takes no disk) is refused
// by a whole read, naming it, before any room is taken: it took all the memory, and the run
// ended on an "Out of memory" that named no file. Its head can still be read.
TEST_F(FileSystemTest, AWholeReadOfAHugeFileRaisesNamingIt) {
    QFile sparse(p("huge.cfg"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64{4} * 1024 * 1024 * 1024));
    sparse.close();
    const struct {
        const char* name;
        std::function<QByteArray()> read;
    } cases[] = {
        {"bytes", [&] { return ReadAllBytes(p("huge.cfg")); }},
        {"text", [&] { return bytesOf(ReadAllAscii(p("huge.cfg"))); }},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.name << ": read";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), 75) << c.name;
            EXPECT_TRUE(e.description().contains(p("huge.cfg"))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("larger than")) << e.description().toStdString();
        }
    }
    EXPECT_EQ(ReadFileHead(p("huge.cfg"), 4), QByteArray(4, '\0'));
}

// An append never waits for a pipe in the file's place (a log tailed through one whose reader
// has gone): without a reader it raises at once; with one it hands the bytes over.
TEST_F(FileSystemTest, AppendToAPipeNeverWaits) {
    const QByteArray fifo = QFile::encodeName(p("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (const AppendSync sync : {AppendSync::Write, AppendSync::Disk}) {
        try {
            AppendToFile(p("fifo"), "line\r\n", sync);
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), 75);
        }
    }
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    AppendToFile(p("fifo"), "line\r\n", AppendSync::Write);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_STREQ(got, "line\r\n");
    ::close(reader);
}

// An append goes through the links a save follows (the user's own and the administrator's)
// and never through another user's: a link planted in place of Debug.log or the run file in
// the shared documents would have the program add its lines to a file of that user's choosing.
TEST_F(FileSystemTest, AppendFollowsOnlyTheLinksASaveFollows) {
    struct Case {
        const char* name;
        uid_t linkOwner;
        bool followed;
    };
    const std::vector<Case> cases{
        {"the user's own link", ::geteuid(), true},
        {"the administrator's link", 0, true},
        {"another user's link", ::geteuid() + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = p("folder/theirs.txt");
        const QByteArray link = QFile::encodeName(p("Debug.log"));
        QFile::remove(p("Debug.log"));
        writeBytes(target, "theirs\n");
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
        if (::lchown(link.constData(), c.linkOwner, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "giving a link to another user needs root";
        for (const AppendSync sync : {AppendSync::Write, AppendSync::Disk})
            AppendToFile(p("Debug.log"), "line\r\n", sync);
        EXPECT_EQ(QFileInfo(p("Debug.log")).isSymLink(), c.followed);
        EXPECT_EQ(readBytes(target), c.followed ? "theirs\nline\r\nline\r\n" : "theirs\n");
        EXPECT_EQ(readBytes(p("Debug.log")),
                  c.followed ? "theirs\nline\r\nline\r\n" : "line\r\nline\r\n");
    }
}

int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A read whose buffer cannot be allocated raises, and closes the file it opened.
TEST_F(FileSystemTest, ReadThatCannotAllocateClosesItsFile) {
    const int before = openDescriptorCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_ANY_THROW(ReadFileHead(p("file.txt"), std::numeric_limits<qsizetype>::max() - 64));
    EXPECT_EQ(openDescriptorCount(), before);
}

// The same for a whole read sized from the file's length: a sparse file in memory (tmpfs takes
// any length) whose length no buffer can hold, so the buffer is refused before it is asked for.
// The largest length of all must not pass for an empty file.
TEST_F(FileSystemTest, ReadAllBytesOfAnImpossibleLengthClosesItsFile) {
    QTemporaryDir memory(QStringLiteral("/dev/shm/mensarix-test-XXXXXX"));
    if (!memory.isValid()) GTEST_SKIP() << "no /dev/shm";
    const QString path = memory.filePath(QStringLiteral("sparse.bin"));
    const off_t lengths[] = {std::numeric_limits<off_t>::max() - 64,
                             std::numeric_limits<off_t>::max()};
    const int before = openDescriptorCount();
    for (const off_t length : lengths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const bool sized = ::ftruncate(fd, length) == 0;
        ::close(fd);
        if (!sized) GTEST_SKIP() << "/dev/shm takes no file of length " << length;
        EXPECT_ANY_THROW(ReadAllBytes(path)) << length;
        EXPECT_EQ(openDescriptorCount(), before) << length;
    }
}

TEST_F(FileSystemTest, CopyAndDelete) {
    CopyFile(p("file.txt"), p("folder/"));
    EXPECT_EQ(readBytes(p("folder/file.txt")), QByteArray("content"));
    writeBytes(p("other.txt"), "other");
    CopyFile(p("other.txt"), p("folder/file.txt"));  // overwrite is the default
    EXPECT_EQ(readBytes(p("folder/file.txt")), QByteArray("other"));
    ::chmod(QFile::encodeName(p("other.txt")).constData(), 0444);
    if (::geteuid() != 0) {
        EXPECT_THROW(DeleteFile(p("other.txt")), ComError);
    }
    DeleteFile(p("other.txt"), true);
    EXPECT_FALSE(FileExists(p("other.txt")));
}

TEST_F(FileSystemTest, AtomicWriteReplacesWholeFileAndKeepsMode) {
    ::chmod(QFile::encodeName(p("file.txt")).constData(), 0640);
    WriteFileAtomic(p("file.txt"), "new");
    EXPECT_EQ(readBytes(p("file.txt")), QByteArray("new"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(p("file.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.txt"});
    AppendToFile(p("log.txt"), "a");
    AppendToFile(p("log.txt"), "b");
    EXPECT_EQ(readBytes(p("log.txt")), QByteArray("ab"));
}

// Writing through a symbolic link (a form kept in a shared folder) changes the file the link
// names, and the link stays a link to it.
TEST_F(FileSystemTest, AtomicWriteThroughALinkChangesTheFileItNames) {
    struct Case {
        const char* name;
        QString link;
        QString linkTarget;  // as the link holds it
        QString file;        // the file that must take the content
    };
    const std::vector<Case> cases{
        {"relative link", p("rel.txt"), "folder/shared.txt", p("folder/shared.txt")},
        {"absolute link", p("abs.txt"), p("folder/shared.txt"), p("folder/shared.txt")},
        {"link to a link", p("chain.txt"), p("abs.txt"), p("folder/shared.txt")},
        {"link to a file not yet there", p("dangling.txt"), p("folder/new.txt"),
         p("folder/new.txt")},
    };
    writeBytes(p("folder/shared.txt"), "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(QFile::encodeName(c.linkTarget).constData(),
                            QFile::encodeName(c.link).constData()),
                  0);
        CheckWriteFileAtomic(c.link);
        WriteFileAtomic(c.link, c.name);
        EXPECT_EQ(readBytes(c.file), QByteArray(c.name));
        EXPECT_TRUE(QFileInfo(c.link).isSymLink());
        EXPECT_EQ(readBytes(c.link), QByteArray(c.name));
    }
}

// A link another user put into a folder the program writes is not followed: the save
// replaces the link and leaves the file it named alone.
TEST_F(FileSystemTest, AtomicWriteReplacesALinkOfAnotherUserInsteadOfFollowingIt) {
    writeBytes(p("folder/theirs.txt"), "theirs");
    const QByteArray link = QFile::encodeName(p("planted.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(p("folder/theirs.txt")).constData(), link.constData()),
              0);
    if (::lchown(link.constData(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    WriteFileAtomic(p("planted.txt"), "ours");
    EXPECT_EQ(readBytes(p("folder/theirs.txt")), "theirs");
    EXPECT_FALSE(QFileInfo(p("planted.txt")).isSymLink());
    EXPECT_EQ(readBytes(p("planted.txt")), "ours");
}

// Whose links a save follows, seen by an operator's program: its own and the administrator's
// (a shared form linked into the operator's forms folder) are followed, another user's link
// is replaced. Set up as root, the save runs in a child that has become the operator.
TEST_F(FileSystemTest, AtomicWriteFollowsOnlyTheLinksOfTheUserAndTheAdministrator) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of several users need root";
    constexpr uid_t kOperator = 60001;
    constexpr uid_t kOtherUser = 60002;
    struct Case {
        const char* name;
        uid_t linkOwner;
        bool followed;
    };
    const std::vector<Case> cases{
        {"the operator's own link", kOperator, true},
        {"the administrator's link", 0, true},
        {"another user's link", kOtherUser, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString form = p("folder/form.txt");
        const QString link = p("linked.txt");
        QFile::remove(link);
        writeBytes(form, "form");
        ASSERT_EQ(
            ::symlink(QFile::encodeName(form).constData(), QFile::encodeName(link).constData()), 0);
        for (const QString& path : {dir.path(), p("folder"), form})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOperator, kOperator), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);
        writeAsAnotherUser([] { return ::setegid(kOperator) == 0 && ::seteuid(kOperator) == 0; },
                           link, "report");
        EXPECT_EQ(readBytes(form), c.followed ? "report" : "form");
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.followed);
        EXPECT_EQ(readBytes(link), "report");
    }
}

// On a station where operators share a folder through a group, a file one operator saves
// stays in the file's group, so the others can still write it; the administrator's save keeps
// owner and group alike. An operator outside the file's group cannot give it: the file is
// then the operator's own. Set up as root, the operators' saves run in children.
TEST_F(FileSystemTest, AtomicWriteKeepsTheGroupOfTheReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of several users need root";
    constexpr uid_t kFirst = 60011;
    constexpr uid_t kSecond = 60012;
    constexpr gid_t kShared = 60010;
    struct Case {
        const char* name;
        uid_t writer;  // 0: the administrator, in this process
        bool inGroup;
        uid_t owner;  // afterwards
        gid_t group;
    };
    const std::vector<Case> cases{
        {"an operator of the group", kSecond, true, kSecond, kShared},
        {"an operator outside the group", kSecond, false, kSecond, kSecond},
        {"the administrator", 0, false, kFirst, kShared},
    };
    const QString file = p("folder/settings.ini");
    const QByteArray native = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(p("folder"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(folder.constData(), 0, kShared), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, "first");
        ASSERT_EQ(::chown(native.constData(), kFirst, kShared), 0);
        ASSERT_EQ(::chmod(native.constData(), 0666), 0);
        if (c.writer == 0) {
            WriteFileAtomic(file, c.name);
        } else {
            writeAsAnotherUser(
                [&c] {
                    const gid_t groups[] = {kShared};
                    return ::setgroups(c.inGroup ? 1 : 0, groups) == 0 &&
                           ::setresgid(c.writer, c.writer, c.writer) == 0 &&
                           ::setresuid(c.writer, c.writer, c.writer) == 0;
                },
                file, c.name);
        }
        EXPECT_EQ(readBytes(file), QByteArray(c.name));
        struct stat st;
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
}

// A save killed halfway leaves its hidden temporary beside the target; the next save of that
// target removes it, and leaves alone other files (a user's own hidden backup among them) and
// a save that is running right now.
TEST_F(FileSystemTest, AtomicWriteRemovesStaleTemporariesOfItsTarget) {
    const QStringList stale{".file.txt.~a1B2c3", ".file.txt.~zzzzzz"};
    const QStringList kept{".file.txt.~fresh1", ".other.txt.~a1B2c3", ".file.txt.~toolong7",
                           "file.txt.~a1B2c3",  ".file.txt.backup",   ".file.txt.a1B2c3"};
    for (const QString& name : stale + kept) writeBytes(p(name), "half");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : stale + kept.mid(1)) {
        QFile f(p(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    WriteFileAtomic(p("file.txt"), "new");
    QStringList expected = kept;
    expected << "file.txt";
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// A save at work in the same folder (another station's, another user's) keeps its temporary
// while a save of another result file clears what killed saves left, however old its date
// looks: a disk slow to take a large file, or the other station's clock, dates it a minute
// back. Another user's temporary that this user cannot open is such a save too.
TEST_F(FileSystemTest, CleanupLeavesTheTemporaryOfASaveAtWork) {
    constexpr uid_t kOther = 60021;
    constexpr uid_t kCleaner = 60022;
    const struct {
        const char* name;
        bool held;
        uid_t owner;
        bool removed;
    } cases[] = {
        {"left by a killed save", false, 0, true},
        {"held by a save at work", true, 0, false},
        {"another user's, private to that user", false, kOther, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != 0 && ::geteuid() != 0) continue;
        QTemporaryDir shared;
        ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
        const QString temporary = shared.filePath(".BLOCK_1.csv.~a1B2c3");
        writeBytes(temporary, "half");
        const QByteArray native = QFile::encodeName(temporary);
        ASSERT_EQ(::chmod(native.constData(), 0600), 0);
        if (c.owner != 0) {
            ASSERT_EQ(::chown(native.constData(), c.owner, c.owner), 0);
        }
        {
            QFile f(temporary);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
        }
        // The save at work holds its temporary as a save holds it, as another process would.
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock hold {};
        hold.l_type = F_WRLCK;
        hold.l_whence = SEEK_SET;
        if (c.held) {
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &hold), 0);
        }
        const QString target = shared.filePath("BLOCK_2.csv");
        if (c.owner == 0) {
            RemoveStaleTemporariesOfKind(target);
        } else {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setresgid(kCleaner, kCleaner, kCleaner) != 0 ||
                    ::setresuid(kCleaner, kCleaner, kCleaner) != 0)
                    ::_exit(2);
                RemoveStaleTemporariesOfKind(target);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(fd);
        EXPECT_EQ(QFileInfo::exists(temporary), !c.removed);
    }
}

// A name that the file system takes is written, however close to its limit of 255 bytes:
// the temporary beside it is named shorter where it must be, and a stale one of such a name
// is still found.
TEST_F(FileSystemTest, AtomicWriteOfANameAtTheLengthLimit) {
    const QString cjk = QString::fromUtf8("測");   // three bytes
    const QString emoji = QString::fromUtf8("😀");  // four bytes, two UTF-16 units
    const struct {
        QString name;
        bool written;
    } cases[] = {
        {QString(247, 'a'), true},
        {QString(248, 'a'), true},
        {QString(251, 'a') + ".csv", true},
        {cjk.repeated(81) + ".csv", true},  // 247 bytes
        {cjk.repeated(84) + "_1", true},    // 254 bytes
        {emoji.repeated(62) + "_0001", true},
        {QString(256, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFile::encodeName(c.name).size());
        const QString target = p("folder/" + c.name);
        if (!c.written) {
            long number = 0;
            try {
                WriteFileAtomic(target, "new");
            } catch (const ComError& e) {
                number = e.number();
            }
            EXPECT_EQ(number, 52);
            continue;
        }
        // A temporary left by a save killed halfway, named as short as the limit asks.
        QString stem = c.name;
        while (QFile::encodeName("." + stem + ".~a1B2c3").size() > 255)
            stem.chop(stem.back().isLowSurrogate() ? 2 : 1);
        const QString stale = QDir(p("folder")).filePath("." + stem + ".~a1B2c3");
        writeBytes(stale, "half");
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        f.close();
        WriteFileAtomic(target, "new");
        EXPECT_EQ(readBytes(target), QByteArray("new"));
        EXPECT_EQ(QDir(p("folder")).entryList(QDir::Files | QDir::Hidden), QStringList{c.name});
        QFile::remove(target);
    }
}

// A report renamed to a name found free a moment ago: whatever has the name by the time of
// the rename (another station's report, a link, a folder) keeps it, and the report stays
// under its old name for the caller to try the next one.
TEST_F(FileSystemTest, RenameToNewNameLeavesATakenNameAlone) {
    const struct {
        const char* name;
        std::function<void(const QString&)> take;
    } cases[] = {
        {"free", [](const QString&) {}},
        {"another file", [](const QString& to) { writeBytes(to, "other station"); }},
        {"an empty file", [](const QString& to) { writeBytes(to, ""); }},
        {"a link to nothing",
         [](const QString& to) { ASSERT_TRUE(QFile::link("/nonexistent/target", to)); }},
        {"a folder", [](const QString& to) { ASSERT_TRUE(QDir().mkdir(to)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString from = folder.filePath("Tempfile.xlsx");
        const QString to = folder.filePath("Lot.xlsx");
        writeBytes(from, "report");
        c.take(to);
        const bool free = !EntryExists(to);
        const QFileInfo before(to);
        const QByteArray held = before.isFile() ? readBytes(to) : QByteArray();
        EXPECT_EQ(RenameToNewName(from, to), free);
        if (free) {
            EXPECT_FALSE(EntryExists(from));
            EXPECT_EQ(readBytes(to), QByteArray("report"));
            continue;
        }
        EXPECT_EQ(readBytes(from), QByteArray("report"));
        const QFileInfo after(to);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        if (before.isFile()) {
            EXPECT_EQ(readBytes(to), held);
        }
    }
    // A file that is gone is no name taken: the caller must not try name after name.
    EXPECT_THROW(RenameToNewName(p("missing.xlsx"), p("Lot.xlsx")), ComError);
    EXPECT_FALSE(EntryExists(p("Lot.xlsx")));
}

// A full disk is error 61 with the file's name (the full-disk tests show the files left
// as they were).
TEST(FileSystem, DiskFullNamesTheFile) {
    const ComError e = diskFullError("/data/LastRunFile.dat");
    EXPECT_EQ(e.number(), 61);
    EXPECT_EQ(e.description(), "Disk full: /data/LastRunFile.dat");
    if (!QFileInfo("/dev/full").exists()) GTEST_SKIP() << "no /dev/full here";
    // A log line that does not wait for the disk still learns of a full disk from its write.
    for (const AppendSync sync : {AppendSync::Disk, AppendSync::Write}) {
        try {
            AppendToFile("/dev/full", "block", sync);
            ADD_FAILURE() << "no error";
        } catch (const ComError& error) {
            EXPECT_EQ(error.number(), 61);
            EXPECT_EQ(error.description(), "Disk full: /dev/full");
        }
    }
}

TEST(FileSystem, MountOfPath) {
    EXPECT_EQ(MountOf("/").mountPoint, "/");
    // A path that does not exist lies on the mount of its nearest existing folder.
    EXPECT_FALSE(MountOf("/no/such/folder/here").mountPoint.isEmpty());
    EXPECT_TRUE(MountOf("relative/path").mountPoint.isEmpty());
    EXPECT_TRUE(MountOf("").mountPoint.isEmpty());
}

TEST(FileSystem, ProgramFolderHoldsTheRunningExecutable) {
    const QString folder = ProgramFolder();
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_TRUE(FileExists(folder + "/platform_tests"));
}

}  // namespace
