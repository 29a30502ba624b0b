// Preloaded into a process (LD_PRELOAD), makes its disk "full": writes to files below
// $FULLDISK_DIR succeed for $FULLDISK_BYTES bytes in all, then fail with ENOSPC. A write
// that crosses the limit is cut short, as a real disk does. With $FULLDISK_WRITES instead,
// that many writes succeed whatever their size, and the next ones fail. With
// $FULLDISK_FSYNC=fail, flushing a file below the folder fails with EIO. It also counts the
// files renamed into the folder since the folder itself was last flushed: a replace that is
// to survive a power failure flushes the folder after its rename. With $FULLDISK_SIGNAL=<n>,
// the write that reaches the limit raises signal n instead, in the middle of the file: a
// script stops the program while it writes.

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

// Looked up by the writer to know that the shim is in place.
__attribute__((visibility("default"))) int mensarix_full_disk_shim = 1;

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

long long g_budget = -1;  // bytes left; -1 until read from the environment
long long g_writes = -1;  // whole writes left; -1 when counted in bytes

int g_unsyncedRenames = 0;

bool below(const char* path) {
    const char* dir = getenv("FULLDISK_DIR");
    return dir && *dir && strncmp(path, dir, strlen(dir)) == 0;
}

bool watched(int fd) {
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return below(target);
}

}  // namespace

__attribute__((visibility("default"))) int mensarix_full_disk_unsynced_renames() {
    return g_unsyncedRenames;
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
    using RenameFn = int (*)(const char*, const char*);
    static RenameFn real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    char resolved[PATH_MAX];
    if (result == 0 && realpath(to, resolved) && below(resolved)) ++g_unsyncedRenames;
    return result;
}

__attribute__((visibility("default"))) int fsync(int fd) {
    using FsyncFn = int (*)(int);
    static FsyncFn real = reinterpret_cast<FsyncFn>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (watched(fd) && fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            g_unsyncedRenames = 0;
        } else if (const char* mode = getenv("FULLDISK_FSYNC"); mode && !strcmp(mode, "fail")) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd);
}

// Copies inside the kernel into the folder fail as on a full disk, so that a copy goes on with
// writes, which count against the budget (or reports the failure).
__attribute__((visibility("default"))) ssize_t copy_file_range(int in, off64_t* inOffset, int out,
                                                               off64_t* outOffset, size_t size,
                                                               unsigned flags) {
    using CopyFn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    static CopyFn real = reinterpret_cast<CopyFn>(dlsym(RTLD_NEXT, "copy_file_range"));
    if (size > 0 && watched(out)) {
        errno = ENOSPC;
        return -1;
    }
    return real(in, inOffset, out, outOffset, size, flags);
}

__attribute__((visibility("default"))) ssize_t sendfile(int out, int in, off_t* offset,
                                                        size_t size) {
    using SendFn = ssize_t (*)(int, int, off_t*, size_t);
    static SendFn real = reinterpret_cast<SendFn>(dlsym(RTLD_NEXT, "sendfile"));
    if (size > 0 && watched(out)) {
        errno = ENOSPC;
        return -1;
    }
    return real(out, in, offset, size);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* buffer, size_t size) {
    static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    if (size > 0 && watched(fd)) {
        if (g_budget < 0) {
            const char* text = getenv("FULLDISK_BYTES");
            const char* writes = getenv("FULLDISK_WRITES");
            g_budget = text ? atoll(text) : writes ? LLONG_MAX : 0;
            if (writes) g_writes = atoll(writes);
        }
        const char* signal = getenv("FULLDISK_SIGNAL");
        if (signal && *signal && static_cast<long long>(size) >= g_budget) {
            if (g_budget > 0) real(fd, buffer, static_cast<size_t>(g_budget));
            raise(atoi(signal));
        }
        if (g_writes == 0 || g_budget == 0) {
            errno = ENOSPC;
            return -1;
        }
        if (static_cast<long long>(size) > g_budget) size = static_cast<size_t>(g_budget);
        const ssize_t written = real(fd, buffer, size);
        if (written > 0) g_budget -= written;
        if (written > 0 && g_writes > 0) --g_writes;
        return written;
    }
    return real(fd, buffer, size);
}

}  // extern "C"
