#pragma once

#include <QString>

#include "platform/ComError.h"

namespace platform {

// The run-time error numbers that the program's error handlers report, with the
// descriptions users know from them. Stand-ins raise these so that a handler's
// message "Error <number> (<description>) ..." reads the same whatever failed.
namespace err {
inline constexpr long InvalidCall = 5;
inline constexpr long Overflow = 6;
inline constexpr long OutOfMemory = 7;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long TypeMismatch = 13;
inline constexpr long BadFileNameOrNumber = 52;
inline constexpr long FileNotFound = 53;
inline constexpr long FileAlreadyExists = 58;
inline constexpr long DiskFull = 61;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathFileAccessError = 75;
inline constexpr long PathNotFound = 76;
inline constexpr long ObjectRequired = 424;
// A file dialog closed with Cancel while its cancel-error mode is on.
inline constexpr long CancelError = 32755;
// Registry stand-in: a value or key that does not exist, and a path with an unknown root.
inline constexpr long RegistryNotFound = -2147024894;  // 0x80070002
inline constexpr long RegistryBadRoot = -2147024893;   // 0x80070003
}  // namespace err

// The usual description of a run-time error number ("Type mismatch" for 13 ...);
// "Application-defined or object-defined error" for numbers without one.
QString errorDescription(long number);

// A ComError with the number and its usual description.
inline ComError runtimeError(long number) { return ComError(number, errorDescription(number)); }

// The error for a file that could not be written because its disk is full: 61 with the
// file's name in the description ("Disk full: /data/limits.xml"), so the operator knows
// which disk to free.
inline ComError diskFullError(const QString& path) {
    return ComError(err::DiskFull, errorDescription(err::DiskFull) + QStringLiteral(": ") + path,
                    path);
}

// Maps an errno value from a failed file operation to the run-time error that the
// file functions raise for it (ENOENT -> 53 or 76, EACCES -> 70, ENOSPC -> 61 ...).
long errorNumberFromErrno(int errnoValue, bool pathMissing = false);

}  // namespace platform
