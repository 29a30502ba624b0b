#include "platform/FileSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void raiseErrno(int e, const QString& path, bool pathMissing = false) {
    const long number = errorNumberFromErrno(e, pathMissing);
    if (number == err::DiskFull) throw diskFullError(path);
    throw ComError(number, errorDescription(number), path);
}

bool statOf(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
}

QString parentFolder(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return p.left(slash);
}

// Writes all bytes to an open descriptor; false with errno set on failure.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Makes the entries of a folder durable: a file renamed or created in it is still there after
// a power failure. Best effort: some file systems refuse to flush a folder, and the file is in
// place either way.
void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool FileExists(const QString& path) {
    struct stat st;
    return statOf(path, st) && !S_ISDIR(st.st_mode);
}

bool FolderExists(const QString& path) {
    struct stat st;
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool EntryExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

void CopyFile(const QString& source, const QString& destination, bool overwrite) {
    if (!FileExists(source))
        throw ComError(err::FileNotFound, errorDescription(err::FileNotFound), source);
    QString target = destination;
    if (target.endsWith(QLatin1Char('/')) || FolderExists(target)) {
        if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
        target += QFileInfo(source).fileName();
    }
    if (!FolderExists(parentFolder(target)))
        throw ComError(err::PathNotFound, errorDescription(err::PathNotFound), target);
    if (EntryExists(target)) {
        if (!overwrite)
            throw ComError(err::FileAlreadyExists, errorDescription(err::FileAlreadyExists),
                           target);
        if (FolderExists(target))
            throw ComError(err::PermissionDenied, errorDescription(err::PermissionDenied), target);
    }
    WriteFileAtomic(target, ReadAllBytes(source));
}

void DeleteFile(const QString& path, bool force) {
    if (!FileExists(path))
        throw ComError(err::FileNotFound, errorDescription(err::FileNotFound), path);
    if (!force && ::access(native(path).constData(), W_OK) != 0)
        throw ComError(err::PermissionDenied, errorDescription(err::PermissionDenied), path);
    if (::unlink(native(path).constData()) != 0) raiseErrno(errno, path);
}

void CreateFolder(const QString& path) {
    if (EntryExists(path))
        throw ComError(err::FileAlreadyExists, errorDescription(err::FileAlreadyExists), path);
    if (::mkdir(native(path).constData(), 0777) != 0) raiseErrno(errno, path, true);
}

qint64 FileLength(const QString& path) {
    struct stat st;
    if (!statOf(path, st) || S_ISDIR(st.st_mode))
        throw ComError(err::FileNotFound, errorDescription(err::FileNotFound), path);
    return static_cast<qint64>(st.st_size);
}

namespace {

// A pipe or a device has no length: one without a writer would keep its reader waiting for
// good, and one such as /dev/zero never ends, so either would stop an unattended run or fill
// the memory. A reader waits this long for each next piece of one, and takes at most this much
// of it; the program's own files are plain files and far smaller.
constexpr int kStreamWaitMs = 3000;
constexpr qsizetype kMaxStreamBytes = qsizetype{64} * 1024 * 1024;
// A plain file read whole is held in memory, often twice (bytes and text): one larger than
// this is no file of the program's (a workbook's parts unpack to at most 256 MB each) but a
// mistake or a trap, such as a sparse file of many GB, and it is refused before the read.
constexpr qint64 kMaxFileBytes = qint64{1024} * 1024 * 1024;

struct ReadSource {
    int fd = -1;
    bool stream = false;  // a pipe, socket or device rather than a plain file
    qint64 length = 0;    // of a plain file when it was opened
};

[[noreturn]] void raiseStream(const QString& path, const char* why) {
    throw ComError(err::PathFileAccessError,
                   errorDescription(err::PathFileAccessError) + QStringLiteral(": ") + path +
                       QLatin1Char(' ') + QLatin1String(why),
                   path);
}

// A descriptor for reading `path`; a folder, or a file that cannot be opened, raises. The open
// never waits (a pipe without a writer would hold it).
ReadSource openForReading(const QString& path) {
    if (FolderExists(path))
        throw ComError(err::PermissionDenied, errorDescription(err::PermissionDenied), path);
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) raiseErrno(errno, path, !FolderExists(parentFolder(path)));
    struct stat status {};
    const bool plain = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (plain) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return {fd, !plain, plain ? static_cast<qint64>(status.st_size) : 0};
}

// Closes a read descriptor however its reader is left: a failed read, and a buffer too large
// to allocate, raise between the open and the close.
class ClosesOnExit {
  public:
    explicit ClosesOnExit(int fd) : fd_(fd) {}
    ~ClosesOnExit() { ::close(fd_); }
    ClosesOnExit(const ClosesOnExit&) = delete;
    ClosesOnExit& operator=(const ClosesOnExit&) = delete;

  private:
    int fd_;
};

// One read into `into`, retried when a signal interrupts it; 0 at the end of the file. A
// failed read raises, and so does a pipe or device that gives nothing within its wait.
qsizetype readChunk(const ReadSource& source, char* into, size_t size, const QString& path) {
    for (;;) {
        if (source.stream) {
            pollfd ready{source.fd, POLLIN, 0};
            const int r = ::poll(&ready, 1, kStreamWaitMs);
            if (r < 0 && errno != EINTR) raiseErrno(errno, path);
            if (r == 0) raiseStream(path, "gives nothing to read");
            if (r < 0) continue;
        }
        const ssize_t n = ::read(source.fd, into, size);
        if (n >= 0) return n;
        if (errno == EINTR || errno == EAGAIN) continue;
        raiseErrno(errno, path);
    }
}

}  // namespace

namespace {

// The room a whole read starts with: the file's length (one byte more, so the read that finds
// the end needs no room of its own), or 64 KiB for a file that gives no length.
qsizetype firstRoom(const ReadSource& source) {
    if (source.length <= 0) return 65536;
    // The largest length there is leaves no room for that byte: without it, its allocation fails
    // as any impossible one does, where the sum would wrap round to an empty result.
    return static_cast<qsizetype>(source.length) +
           (source.length < std::numeric_limits<qsizetype>::max() ? 1 : 0);
}

void checkStreamLength(const ReadSource& source, qsizetype got, const QString& path) {
    if (source.stream && got > kMaxStreamBytes) raiseStream(path, "does not end");
    if (!source.stream && got > kMaxFileBytes) raiseStream(path, "is larger than 1024 MB");
}

// Before the room for a whole read is taken: a file that says it is too large.
void checkFileLength(const ReadSource& source, const QString& path) {
    if (source.length > kMaxFileBytes) raiseStream(path, "is larger than 1024 MB");
}

// Reads on to the end straight into `bytes`, the first `got` of which are read already; a file
// that grows meanwhile, or gives no length, is read on in doubling steps.
void readRest(const ReadSource& source, QByteArray& bytes, qsizetype got, const QString& path) {
    for (;;) {
        if (got == bytes.size()) bytes.resize(qMax<qsizetype>(bytes.size() * 2, 65536));
        const qsizetype n =
            readChunk(source, bytes.data() + got, static_cast<size_t>(bytes.size() - got), path);
        if (n == 0) break;
        got += n;
        checkStreamLength(source, got, path);
    }
    bytes.truncate(got);
}

}  // namespace

QByteArray ReadAllBytes(const QString& path) {
    const ReadSource source = openForReading(path);
    const ClosesOnExit closer{source.fd};
    checkFileLength(source, path);
    QByteArray bytes(firstRoom(source), Qt::Uninitialized);
    readRest(source, bytes, 0, path);
    return bytes;
}

std::variant<QString, QByteArray> ReadAllAscii(const QString& path) {
    const ReadSource source = openForReading(path);
    const ClosesOnExit closer{source.fd};
    checkFileLength(source, path);
    QString text(firstRoom(source), Qt::Uninitialized);
    // Small enough to stay in the cache between the read and the widening.
    constexpr qsizetype kChunk = 65536;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        const qsizetype n = readChunk(source, chunk.data(), kChunk, path);
        if (n == 0) break;
        // Before the text grows: a device that never ends raises without doubling it first.
        checkStreamLength(source, got + n, path);
        if (got + n > text.size()) text.resize(qMax(text.size() * 2, got + n));
        if (!TextCodec::widenAscii(chunk.constData(), n,
                                   reinterpret_cast<char16_t*>(text.data()) + got)) {
            // The text so far is ASCII: its bytes are its characters.
            QByteArray bytes = QStringView(text).first(got).toLatin1();
            text = QString();
            bytes.append(chunk.constData(), n);
            readRest(source, bytes, got + n, path);
            return bytes;
        }
        got += n;
    }
    text.truncate(got);
    return text;
}

QByteArray ReadFileHead(const QString& path, qsizetype maxBytes) {
    const ReadSource source = openForReading(path);
    const ClosesOnExit closer{source.fd};
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < maxBytes) {
        const qsizetype n =
            readChunk(source, bytes.data() + got, static_cast<size_t>(maxBytes - got), path);
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

QStringList ReadTextLines(const QString& path) {
    return splitLines(TextCodec::decodeByBom(ReadAllBytes(path)));
}

QByteArray ReadFileTail(const QString& path, qsizetype maxBytes, qint64* length) {
    const ReadSource source = openForReading(path);
    const ClosesOnExit closer{source.fd};
    if (source.stream) {
        // No end to seek to: read as ReadAllBytes does, and keep the end.
        QByteArray bytes(65536, Qt::Uninitialized);
        readRest(source, bytes, 0, path);
        if (length) *length = bytes.size();
        return bytes.size() > maxBytes ? bytes.right(maxBytes) : bytes;
    }
    // From an even offset, so that a UTF-16 text's characters stay whole.
    qint64 from = qMax<qint64>(0, source.length - maxBytes);
    from -= from % 2;
    if (::lseek(source.fd, static_cast<off_t>(from), SEEK_SET) < 0)
        raiseStream(path, "cannot be read at its end");
    QByteArray bytes(static_cast<qsizetype>(source.length - from), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qsizetype n =
            readChunk(source, bytes.data() + got, static_cast<size_t>(bytes.size() - got), path);
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(got);
    if (length) *length = from + got;
    return bytes;
}

// What sets an atomic save's temporary apart from a user's own hidden file beside the
// target: ".Report.xlsx.backup" has six letters after the dot too.
const QLatin1String kTemporaryMark(".~");

void ChopLastCharacter(QString& text) {
    text.chop(text.size() >= 2 && text.back().isLowSurrogate() &&
                      text[text.size() - 2].isHighSurrogate()
                  ? 2
                  : 1);
}

QString FitNameLimit(const QString& head, const QString& middle, const QString& tail) {
    constexpr qsizetype kNameMax = 255;  // bytes, as Linux file systems count them
    QString name = middle;
    while (!name.isEmpty() && native(head + name + tail).size() > kNameMax) ChopLastCharacter(name);
    return name;
}

QString FirstFreeNumberedPath(const QString& path) {
    if (!EntryExists(path)) return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; n <= 999; ++n) {
        const QString tail = QStringLiteral(" (%1)").arg(n) + extension;
        const QString candidate = info.dir().filePath(FitNameLimit(QString(), base, tail) + tail);
        if (!EntryExists(candidate)) return candidate;
    }
    throw ComError(58, QStringLiteral("File already exists: ") + path);
}

namespace {

// The name of a temporary file beside a target up to its six random characters:
// <prefix><file name>.~, the file name shortened at a character where the whole would pass
// the file system's limit of a name, so a target whose own name just fits can be written.
QString temporaryStem(const QString& fileName, const QString& prefix) {
    return prefix +
           FitNameLimit(prefix, fileName, QString(kTemporaryMark) + QLatin1String("XXXXXX")) +
           kTemporaryMark;
}

}  // namespace

bool FileLockHeld(const QString& path, bool unopenable) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return unopenable;
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

namespace {

// Whether a save at work holds the temporary: a save locks it from its creation until it has
// taken its target's place, and its date alone does not tell (a disk slow to take a large
// file, or another station's clock, dates a save at work a minute back). One that cannot be
// opened is left too: another user's save keeps it private while it writes, and that user's
// own saves clear it.
bool temporaryInUse(const QString& path) { return FileLockHeld(path, true); }

// Removes the files of `folder` whose names `matches` accepts, when they are no links, have
// been untouched for a minute or more and no save holds them (a save running now keeps its
// temporary).
template <typename Match>
void removeStaleEntries(const QString& folder, Match matches) {
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Every atomic write passes here, often in a folder of many result files: the entries are
    // walked once, unsorted, and only the few that match are looked at.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        if (!matches(entries.fileName())) continue;
        const QFileInfo candidate = entries.fileInfo();
        if (candidate.isSymLink() || candidate.lastModified().toUTC() > staleBefore ||
            temporaryInUse(candidate.filePath()))
            continue;
        ::unlink(native(candidate.filePath()).constData());
    }
}

}  // namespace

void RemoveStaleTemporaries(const QString& target, const QString& prefix) {
    const QFileInfo info(target);
    const QString stem = temporaryStem(info.fileName(), prefix);
    removeStaleEntries(info.absolutePath(), [&stem](const QString& name) {
        return name.size() == stem.size() + 6 && name.startsWith(stem);
    });
}

void RemoveStaleTemporariesOfKind(const QString& target) {
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    if (suffix.isEmpty()) return;
    // ".<name>.<suffix>.~XXXXXX": the temporary of an atomic save of a file of this kind.
    const QString tail = QLatin1Char('.') + suffix + kTemporaryMark;
    removeStaleEntries(info.absolutePath(), [&tail](const QString& name) {
        return name.size() > 1 + tail.size() + 6 && name.startsWith(QLatin1Char('.')) &&
               QStringView(name).chopped(6).endsWith(tail);
    });
}

namespace {

// The temporaries being written now, for an end signal to remove. A few places, since
// nothing stops a writer on another thread; a replace that finds none free goes unmarked.
struct PendingTemporary {
    std::atomic<int> state{0};  // 0 free, 1 being taken, 2 holds a path
    char path[PATH_MAX];
};
PendingTemporary g_pendingTemporaries[4];
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

// Marks a temporary as being written from its creation until it has taken the target's
// place or is gone.
class PendingMark {
  public:
    explicit PendingMark(const QByteArray& temporary) {
        if (temporary.size() >= PATH_MAX) return;
        for (PendingTemporary& p : g_pendingTemporaries) {
            int free = 0;
            if (!p.state.compare_exchange_strong(free, 1)) continue;
            std::memcpy(p.path, temporary.constData(), static_cast<size_t>(temporary.size()) + 1);
            p.state.store(2);
            slot_ = &p;
            return;
        }
    }
    ~PendingMark() {
        if (slot_) slot_->state.store(0);
    }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

  private:
    PendingTemporary* slot_ = nullptr;
};

// The checks of an atomic replace, and its temporary file beside the target (open, its
// name in tmpl). mode: the permissions the file is to keep; st: the replaced file's status.
int openReplacement(const QString& path, QByteArray& tmpl, mode_t& mode, bool& existed,
                    struct stat& st) {
    const QString folder = parentFolder(path);
    if (!FolderExists(folder))
        throw ComError(err::PathNotFound, errorDescription(err::PathNotFound), path);
    if (FolderExists(path))
        throw ComError(err::PermissionDenied, errorDescription(err::PermissionDenied), path);

    mode = 0666;
    existed = statOf(path, st);
    if (existed) {
        // A file the user may not write stays protected, as on the original platform.
        if (::access(native(path).constData(), W_OK) != 0)
            throw ComError(err::PermissionDenied, errorDescription(err::PermissionDenied), path);
        mode = st.st_mode & 07777;
    }

    tmpl = native(folder + QLatin1Char('/') +
                  temporaryStem(QFileInfo(path).fileName(), QStringLiteral(".")) +
                  QLatin1String("XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) raiseErrno(errno, path, false);
    // Held until it has taken the target's place, so that the cleanup of another save in this
    // folder (another station's, another user's) leaves it however old it looks.
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &hold);
    return fd;
}

// Whether the symbolic link `path` was made by the user the program runs as or by the
// administrator (who links a shared form into an operator's forms folder, and could change
// any file anyway).
bool trustedLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           (st.st_uid == ::geteuid() || st.st_uid == 0);
}

// The file a replace is to change: a symbolic link names a file elsewhere (a form kept in a
// shared folder), and putting the new file in the link's place would leave that file as it
// was and cut the link. Only the user's own links and the administrator's are followed: one
// that another user put into a folder the program writes would make it overwrite a file of
// that user's choosing, so such a link is replaced by the file, as any file is.
QString replacedFile(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops) {
        if (!trustedLink(info.filePath())) return path;
        info.setFile(info.symLinkTarget());
    }
    return info.isSymLink() ? path : info.filePath();
}

}  // namespace

void RemovePendingTemporaries() noexcept {
    for (PendingTemporary& p : g_pendingTemporaries)
        if (p.state.load() == 2) ::unlink(p.path);
}

void CheckWriteFileAtomic(const QString& link) {
    const QString path = replacedFile(link);
    QByteArray tmpl;
    mode_t mode = 0;
    bool existed = false;
    struct stat old {};
    const int fd = openReplacement(path, tmpl, mode, existed, old);
    const PendingMark pending(tmpl);
    ::close(fd);
    ::unlink(tmpl.constData());
}

namespace {

// Puts the finished temporary in the new file's place unless something has that name:
// false when it has. A file system without the no-replace rename takes a link, which fails
// on a taken name as well; one without links is left to the plain rename.
bool renameNoReplace(const char* from, const char* to, int& error) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error == EEXIST) return false;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return false;
    if (::link(from, to) == 0) {
        ::unlink(from);
        return true;
    }
    error = errno;
    if (error == EEXIST) return false;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) return false;
    if (::rename(from, to) == 0) return true;
    error = errno;
    return false;
}

bool writeFileAtomic(const QString& link, const QByteArray& bytes, bool onlyNew) {
    const QString path = replacedFile(link);
    RemoveStaleTemporaries(path, QStringLiteral("."));
    QByteArray tmpl;
    mode_t mode = 0;
    bool existed = false;
    struct stat old {};
    const int fd = openReplacement(path, tmpl, mode, existed, old);
    const PendingMark pending(tmpl);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        raiseErrno(e, path);
    }
    if (existed) {
        // The new file keeps the group of the one it replaces (and its owner when run as the
        // administrator): in a folder shared by a group, a file another operator saved would
        // otherwise go to that operator's own group, and the others could no longer write it.
        // A group the user is not in cannot be given; the file then stays in the user's own.
        const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
        [[maybe_unused]] const int kept = ::fchown(fd, owner, old.st_gid);
        ::fchmod(fd, mode);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, mode & ~mask);
    }
    // Closed (its hold given up) only once it has taken the target's place.
    int e = 0;
    const bool placed = onlyNew ? renameNoReplace(tmpl.constData(), native(path).constData(), e)
                                : ::rename(tmpl.constData(), native(path).constData()) == 0;
    if (!placed) {
        if (!onlyNew) e = errno;
        ::unlink(tmpl.constData());
        ::close(fd);
        if (onlyNew && e == EEXIST) return false;
        raiseErrno(e, path);
    }
    ::close(fd);
    syncFolder(parentFolder(path));
    return true;
}

}  // namespace

void WriteFileAtomic(const QString& link, const QByteArray& bytes) {
    writeFileAtomic(link, bytes, false);
}

bool WriteNewFileAtomic(const QString& link, const QByteArray& bytes) {
    return writeFileAtomic(link, bytes, true);
}

bool RenameToNewName(const QString& from, const QString& to) {
    int e = 0;
    if (renameNoReplace(native(from).constData(), native(to).constData(), e)) {
        syncFolder(parentFolder(to));
        return true;
    }
    if (e == EEXIST) return false;
    raiseErrno(e, to);
}

void AppendToFile(const QString& link, const QByteArray& bytes, AppendSync sync) {
    // Links are followed as a save follows them: the logs and the run file lie in the shared
    // public documents, where another user's link would have the lines added to a file of that
    // user's choosing.
    const QString path = replacedFile(link);
    if (!FolderExists(parentFolder(path)))
        throw ComError(err::PathNotFound, errorDescription(err::PathNotFound), path);
    bool existed = EntryExists(path);
    // The open never waits: a pipe in the file's place without a reader would hold it, and
    // with it an unattended run, for good; it fails instead. Once open, the write waits as
    // always (a reader there takes the whole line).
    constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    int fd = ::open(native(path).constData(), kFlags, 0666);
    if (fd < 0 && errno == ELOOP) {
        // A link not to be followed: a file of our own takes its place.
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT) raiseErrno(errno, path);
        existed = false;
        fd = ::open(native(path).constData(), kFlags | O_EXCL, 0666);
    }
    if (fd < 0) raiseErrno(errno, path, false);
    if (const int flags = ::fcntl(fd, F_GETFL); flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    // The bytes are appended whole or not at all: a write that fails halfway (a full disk)
    // cuts the file back to where it ended, so no half record stays behind.
    if (!writeAll(fd, bytes) || (sync == AppendSync::Disk && ::fsync(fd) != 0)) {
        const int e = errno;
        if (sized && ::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
        ::close(fd);
        raiseErrno(e, path);
    }
    if (::close(fd) != 0) raiseErrno(errno, path);
    if (!existed && sync == AppendSync::Disk) syncFolder(parentFolder(path));
}

QString ProgramFolder() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return QDir::currentPath();
    return parentFolder(QFile::decodeName(QByteArray(buffer, n)));
}

MountInfo MountOf(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return {};
    QString existing = QDir::cleanPath(path);
    while (!EntryExists(existing) && existing != QLatin1String("/"))
        existing = parentFolder(existing);
    QStorageInfo info(existing);
    if (!info.isValid()) return {};
    return {info.rootPath(), info.name()};
}

}  // namespace platform
