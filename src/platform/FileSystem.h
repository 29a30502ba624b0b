#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>

namespace platform {

// File functions with the failure cases of the scripting file-system object: each
// raises a ComError with the run-time error number a handler would see (53 file not
// found, 58 file already exists, 70 permission denied, 76 path not found, 61 disk
// full ...; a full disk names the file in the description). Paths use "/" as the
// separator.

// True when a file (not a folder) exists at the path; never raises.
bool FileExists(const QString& path);
// True when a folder exists at the path; never raises.
bool FolderExists(const QString& path);
// True when anything (file, folder, other entry) exists at the path; never raises.
bool EntryExists(const QString& path);

// Copies a file. A destination that ends in "/" or names an existing folder receives
// the file under its own name. Raises 53 when the source is missing, 58 when the
// destination exists and overwrite is false, 76 when the destination folder is
// missing, 70 when access is refused. The copy replaces the destination atomically.
void CopyFile(const QString& source, const QString& destination, bool overwrite = true);

// Deletes a file. Raises 53 when there is none; without force, raises 70 for a file
// the user may not write (a read-only file); 70 when the folder refuses the deletion.
void DeleteFile(const QString& path, bool force = false);

// Creates one folder. Raises 58 when something exists at the path, 76 when the folder
// above it is missing, 70 when access is refused.
void CreateFolder(const QString& path);

// Size of a file in bytes; raises 53 when there is no file.
qint64 FileLength(const QString& path);

// The whole content of a file; raises 53 / 76 / 70. A pipe or a device is read too, but one
// that keeps its reader waiting for seconds, or gives more than any file of the program's
// could hold (/dev/zero), raises 75.
QByteArray ReadAllBytes(const QString& path);

// The whole content of a file, read and raising as ReadAllBytes: as text when every byte is
// ASCII (widened while it is read, so that a large file is not held as bytes and as text at
// once), else as its bytes.
std::variant<QString, QByteArray> ReadAllAscii(const QString& path);

// The first bytes of a file, at most maxBytes; raises as ReadAllBytes.
QByteArray ReadFileHead(const QString& path, qsizetype maxBytes);

// The file's lines, decoded as its byte-order mark says (none: the ANSI code page); raises as
// ReadAllBytes.
QStringList ReadTextLines(const QString& path);

// The last bytes of a file, at most maxBytes (maxBytes + 1 when the start is moved back to an
// even offset), without reading the rest: a file that only grows is judged by its end. Sets
// *length to the file's whole length; raises as ReadAllBytes, except for the length limit.
QByteArray ReadFileTail(const QString& path, qsizetype maxBytes, qint64* length = nullptr);

// Replaces the file's content as a whole: the bytes go to a temporary file in the same
// folder, which then takes the file's place, so a failed write leaves the old file as
// it was. The new content and its place in the folder are on the disk before it returns, so
// a power failure afterwards keeps it. Temporary files of this target left by an
// interrupted save are removed first. A symbolic link of the user's own or the
// administrator's is followed: the file it names takes the new content, and the link stays;
// another user's link is replaced by the file.
// Raises 76 when the folder is missing, 70 for a file the user may not write
// or a folder that refuses the new file, 61 on a full disk.
void WriteFileAtomic(const QString& path, const QByteArray& bytes);
// The same for a file that is to be new (a result file named free a moment ago): the file
// takes the name only while nothing else has it. Returns false, with nothing written, when
// another program or station has taken the name meanwhile; the caller picks another name.
// Where the file system cannot tell (no such rename, no links), the name is replaced as by
// WriteFileAtomic.
bool WriteNewFileAtomic(const QString& path, const QByteArray& bytes);
// Gives the file `from` the name `to` (in the same file system) only while nothing has that
// name, by the same rule: false, the file left as it was, when something has it. Raises as
// WriteFileAtomic does when the file cannot be renamed at all.
bool RenameToNewName(const QString& from, const QString& to);
// Whether a process holds a lock (fcntl, any kind) on the file, asked without taking one, so
// the holder's own locking never fails over the question; `unopenable` when the file cannot
// be opened for the question.
bool FileLockHeld(const QString& path, bool unopenable);
// Removes the temporary files of the replaces under way (WriteFileAtomic), for a signal that
// ends the process at once: a script that stops the program in the middle of an output must
// not leave a half-written file beside the user's. Safe inside a signal handler.
void RemovePendingTemporaries() noexcept;
// Raises what WriteFileAtomic would raise before writing (76, 70), without changing the
// file: for a caller that writes later and must refuse a change now.
void CheckWriteFileAtomic(const QString& path);

// `text` less its last character: both units of a character of two (an emoji), whose half
// alone is no character.
void ChopLastCharacter(QString& text);

// `middle` shortened, a whole character at a time from its end, until head + middle + tail
// fits the file system's limit of a name (255 bytes); the shortened middle.
QString FitNameLimit(const QString& head, const QString& middle, const QString& tail);

// `path` when nothing is there, else the first free of "<name> (2)<extension>" up to
// "<name> (999)<extension>" in its folder, the name shortened before the number to what a
// file name holds; raises 58 when all are taken. For names that tell runs apart only to the
// second, so that a further run within it does not replace or lose the earlier one's file.
QString FirstFreeNumberedPath(const QString& path);

// Removes the temporary files that an atomic save of `target` left beside it when it was
// killed halfway: files in its folder named <prefix><target's file name>.~XXXXXX (six
// characters), untouched for a minute or more, so a save running at the same time keeps
// its own. Never raises.
void RemoveStaleTemporaries(const QString& target, const QString& prefix);

// The same for the temporaries of every file of the kind of `target` (its extension) in its
// folder: files that a run names after its date and time are never saved under the same name
// again, so the next save of that name never comes to remove what a killed save left.
void RemoveStaleTemporariesOfKind(const QString& target);

// How far an append goes before it returns. A record others read and rely on (the run file)
// waits for the disk; a log line waits only for the write, which already reports a full disk:
// a flush per line would make a traced import wait for the disk on every field.
enum class AppendSync { Disk, Write };

// Appends the bytes to the file, creating it when missing. The bytes are appended whole or
// not at all. A symbolic link is followed as a save follows it: another user's link is
// replaced by a new file, and the file it named stays as it was. Raises 76 / 70 / 61; 75 for a pipe
// in the file's place that has no reader (the append never waits for one to come).
void AppendToFile(const QString& path, const QByteArray& bytes, AppendSync sync = AppendSync::Disk);

// The folder that holds the running program file, without a trailing "/".
QString ProgramFolder();

// The mount point that holds the path (its nearest existing folder above when the path
// itself does not exist) and that file system's label ("" when it has none). Both are
// empty for a relative or empty path.
struct MountInfo {
    QString mountPoint;
    QString label;
};
MountInfo MountOf(const QString& path);

}  // namespace platform
