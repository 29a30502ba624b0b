/*
 * Holds a workbook's zip package in memory and saves it in one piece. A package is opened from a
 * file's bytes or built from named parts. Each part is an Entry that either points into the opened
 * archive or carries new data, and index_ finds entries by lowercased name. Reads unpack on demand
 * with size checks, while writes, copies and removals only change entries. Save builds a new
 * archive in memory, compressing large new parts in parallel with pooled compressors and copying
 * untouched ones still compressed, then replaces the file; rebase reopens the package on the saved
 * bytes. ContentTypes, Relationships and the path helpers read and write the package's XML lists
 * and convert relationship targets into part names and back.
 */
#include "spreadsheet/detail/Package.h"

#include <dlfcn.h>
#include <zip.h>
#include <zlib.h>

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pugixml.hpp>

#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "spreadsheet/XlConstants.h"
#include "spreadsheet/detail/Errors.h"
#include "spreadsheet/detail/Parallel.h"
#include "spreadsheet/detail/Xml.h"

namespace spreadsheet::detail {

namespace {
// Fast deflate: parts are XML and compress well even at low levels.
constexpr zip_uint32_t kCompressionLevel = 3;
// Parts this small are stored: a compressor's set-up costs more than the bytes it saves.
constexpr size_t kStoreBelow = 2048;
// The largest part a workbook may have unpacked. A report form's biggest part, a sheet with
// its cells, stays far below it (a full-page form is well under 1 MB); a part that claims or
// unpacks to more is taken for damage, not read into memory.
constexpr uint64_t kMaxPartSize = uint64_t{256} * 1024 * 1024;
// Parts are unpacked in pieces of this size, so memory follows the bytes really there and
// not the size the archive claims.
constexpr zip_uint64_t kReadChunk = 64 * 1024;

// libzip is opened when the first workbook is read or written, not when the program starts:
// with the compression and encryption libraries it needs, it would be the largest part of
// what the dynamic loader binds before the main window can appear. Every libzip function used
// here is in this list and called through lz(): the program is not linked to the library.
// clang-format off
#define MENSARIX_ZIP_FUNCTIONS(X)                                                    \
    X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_set) \
    X(zip_error_strerror) X(zip_error_to_data) X(zip_fclose) X(zip_file_add)         \
    X(zip_fopen_index) X(zip_fread) X(zip_get_num_entries) X(zip_open_from_source)   \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create)     \
    X(zip_source_close) X(zip_source_free) X(zip_source_function) X(zip_source_keep) \
    X(zip_source_make_command_bitmap) X(zip_source_open) X(zip_source_read)          \
    X(zip_source_stat) X(zip_source_zip) X(zip_stat_index) X(zip_stat_init)          \
    X(zip_strerror)
// clang-format on

struct ZipLibrary {
// One function pointer per listed libzip function, typed from its declaration in zip.h and null
// until resolved.
#define MENSARIX_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    MENSARIX_ZIP_FUNCTIONS(MENSARIX_ZIP_POINTER)
#undef MENSARIX_ZIP_POINTER
};

// Opens the library and resolves every listed function by name, raising an application error
// naming the library if it cannot be loaded or lacks a function.
ZipLibrary loadZipLibrary() {
    // RTLD_NOW makes the loader bind the library's own symbols here, so a broken installation
    // fails at this call and not midway through a read; RTLD_LOCAL keeps its symbols out of the
    // global namespace.
    void* handle = ::dlopen(MENSARIX_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        raise(xl::ErrAppDefined, QStringLiteral("The workbook library %1 cannot be loaded (%2).")
                                     .arg(QLatin1StringView(MENSARIX_LIBZIP_SONAME),
                                          QString::fromLocal8Bit(why ? why : "not found")));
    }
    ZipLibrary lib;
    const char* missing = nullptr;
#define MENSARIX_ZIP_RESOLVE(name)                                           \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
    if (!lib.name && !missing) missing = #name;
    // Every name is looked up, but only the first missing one is reported.
    MENSARIX_ZIP_FUNCTIONS(MENSARIX_ZIP_RESOLVE)
#undef MENSARIX_ZIP_RESOLVE
    if (missing) {
        // Not kept: the next use opens it again.
        ::dlclose(handle);
        raise(xl::ErrAppDefined,
              QStringLiteral("The workbook library %1 has no function %2.")
                  .arg(QLatin1StringView(MENSARIX_LIBZIP_SONAME), QLatin1StringView(missing)));
    }
    // The handle stays open: the functions are used until the program ends.
    return lib;
}

// A failed load raises, and the next use tries again.
const ZipLibrary& lz() {
    // A function-local static is set up once even when several threads call at the same time; when
    // loadZipLibrary raises, the static stays unset and the next call runs it again.
    static const ZipLibrary lib = loadZipLibrary();
    return lib;
}

// Lowercases byte by byte, so part names compare without case for ASCII letters while other bytes
// of a UTF-8 name must match exactly.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every file and package failure is reported under the one application-defined error number.
[[noreturn]] void raiseFile(const QString& text) { raise(xl::ErrAppDefined, text); }

// A part compressed here and handed to the archive as it is. The archive would otherwise
// set up a compressor for every part, which costs more than compressing small sheets.
struct Deflated {
    // The raw deflate stream for the part.
    std::string bytes;
    // Unpacked size of the part, written to the archive's directory with the CRC.
    uint64_t size = 0;
    uint32_t crc = 0;
    // Read position of the stream, reset on each open so the archive can read the part more than
    // once.
    uint64_t pos = 0;
    // Filled by the source callback when libzip sends an unsupported command, and passed back to
    // libzip on ZIP_SOURCE_ERROR.
    zip_error_t error;
};

// Source callback that libzip drives with commands. It serves the already-deflated bytes and, on
// stat, reports deflate as the method with the compressed size, unpacked size and CRC, so the
// archive takes the bytes as they are.
zip_int64_t deflatedSource(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            d->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Clamped to what is left, so a read at the end returns 0 and libzip sees end of data.
            uint64_t n = std::min<uint64_t>(len, d->bytes.size() - d->pos);
            std::memcpy(data, d->bytes.data() + d->pos, n);
            d->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            lz().zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_MTIME;
            st->size = d->size;
            st->comp_size = d->bytes.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = d->crc;
            st->mtime = std::time(nullptr);
            // The stat answer's size tells libzip the stat structure was filled.
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return lz().zip_error_to_data(&d->error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Declares the commands this source handles; a source without seek or write support is
            // read once from start to end.
            return lz().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                       ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                       ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            // Other commands fail with "operation not supported", which libzip can then fetch
            // through ZIP_SOURCE_ERROR.
            lz().zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// One raw-deflate stream reused for every part of a save.
class Deflater {
  public:
    Deflater() {
        std::memset(&z_, 0, sizeof z_);
        // Negative window bits give raw deflate without a zlib header or trailer, the form zip
        // entries store; a failed init leaves ok_ false and every compress call fails.
        ok_ = deflateInit2(&z_, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
              Z_OK;
    }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    // Resets and reuses the one stream. The output buffer is sized by deflateBound, so a single
    // Z_FINISH call always finishes; anything else returns false and the caller falls back. The
    // CRC is taken over the unpacked input, as zip requires.
    bool compress(const std::string& in, Deflated& out) {
        if (!ok_ || deflateReset(&z_) != Z_OK) return false;
        out.bytes.resize(deflateBound(&z_, in.size()));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
        z_.avail_out = static_cast<uInt>(out.bytes.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        // The buffer was sized for the worst case; it is cut to what was written and its spare
        // capacity freed, since the bytes stay in memory until the archive is closed.
        out.bytes.resize(z_.total_out);
        out.bytes.shrink_to_fit();
        out.size = in.size();
        out.crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size())));
        // Each part gets a fresh error record for its source callback.
        lz().zip_error_init(&out.error);
        return true;
    }

  private:
    z_stream z_;
    bool ok_ = false;
};

// Compressors are kept between saves: setting one up costs more than many compressions.
std::mutex deflaterMutex;
// Idle compressors shared by all saves; only used under deflaterMutex.
std::vector<std::unique_ptr<Deflater>>& idleDeflaters() {
    static std::vector<std::unique_ptr<Deflater>> pool;
    return pool;
}

// Hands out an idle compressor or makes a new one, so parallel tasks never share a stream.
std::unique_ptr<Deflater> takeDeflater() {
    std::lock_guard<std::mutex> lock(deflaterMutex);
    auto& pool = idleDeflaters();
    if (pool.empty()) return std::make_unique<Deflater>();
    std::unique_ptr<Deflater> d = std::move(pool.back());
    pool.pop_back();
    return d;
}

// Puts the compressor back for later saves; the pool grows to the largest number used at once and
// is never trimmed.
void returnDeflater(std::unique_ptr<Deflater> d) {
    std::lock_guard<std::mutex> lock(deflaterMutex);
    idleDeflaters().push_back(std::move(d));
}
}  // namespace

// zip_discard closes the archive without writing anything back; the source bytes it reads live in
// source_.
Package::~Package() {
    if (zip_) lz().zip_discard(zip_);
}

// Checks in order: the path exists, is not a folder, can be read, and begins like a zip archive.
// Each failure raises with the file's name before libzip sees the bytes.
std::unique_ptr<Package> Package::fromFile(const QString& path) {
    QFileInfo fi(path);
    if (!fi.exists())
        raiseFile(QStringLiteral("'%1' could not be found. Check the spelling of the file name "
                                 "and verify that the file location is correct.")
                      .arg(path));
    if (fi.isDir()) raiseFile(QStringLiteral("'%1' is a folder, not a workbook.").arg(path));
    // Read as every other file is: a pipe or a device in the form's place is refused, not
    // waited for or read without end.
    QByteArray bytes;
    // A read failure from the platform layer is raised again as a workbook error that names the
    // path.
    try {
        bytes = platform::ReadAllBytes(path);
    } catch (const platform::ComError& e) {
        raiseFile(QStringLiteral("'%1' cannot be read: %2").arg(path, e.description()));
    }
    static const char ole2[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // Input that starts with this fixed eight-byte signature is refused with a message to save the
    // workbook as .xlsx instead.
    if (bytes.startsWith(QByteArray(ole2, 8)))
        raiseFile(QStringLiteral("'%1' is a binary workbook (the .xls format of older versions) "
                                 "or a password-protected one; only .xlsx and .xlsm workbooks "
                                 "can be opened. Save it as .xlsx and try again.")
                      .arg(fi.fileName()));
    // Every zip archive begins with the bytes "PK"; anything else is refused as a wrong format.
    if (!bytes.startsWith("PK"))
        raiseFile(QStringLiteral("The file format or extension of '%1' is not valid: it is not an "
                                 ".xlsx or .xlsm workbook.")
                      .arg(fi.fileName()));
    // Made with new, as the constructor is not public.
    std::unique_ptr<Package> p(new Package);
    p->openSource(std::move(bytes), fi.fileName());
    return p;
}

// Builds a package with no source archive: every part carries its own data, so reads and saves
// never touch zip_. A repeated name, compared without case, replaces the earlier data.
std::unique_ptr<Package> Package::fromParts(
    const std::vector<std::pair<std::string, std::string>>& parts) {
    std::unique_ptr<Package> p(new Package);
    for (const auto& [name, data] : parts) p->write(name, data);
    return p;
}

// Opens the bytes as a read-only archive and builds the entry list. The libzip buffer source does
// not copy or own its memory (free flag 0), so the bytes are kept in source_ for as long as zip_
// reads them.
void Package::openSource(QByteArray bytes, const QString& displayName) {
    zip_error_t err;
    lz().zip_error_init(&err);
    source_ = std::move(bytes);
    zip_source_t* src = lz().zip_source_buffer_create(
        source_.constData(), static_cast<zip_uint64_t>(source_.size()), 0, &err);
    zip_t* z = src ? lz().zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (!z) {
        // The archive did not open and so never took over the source, which is freed here.
        if (src) lz().zip_source_free(src);
        QString why = QString::fromUtf8(lz().zip_error_strerror(&err));
        lz().zip_error_fini(&err);
        raiseFile(
            QStringLiteral("'%1' is damaged and cannot be opened (%2).").arg(displayName, why));
    }
    lz().zip_error_fini(&err);
    zip_ = z;
    entries_.clear();
    index_.clear();
    zip_int64_t n = lz().zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry whose stat fails is left out and cannot be read or saved.
        if (lz().zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        Entry e;
        e.name = st.name;
        e.srcIndex = i;
        // An entry with no recorded size gets 0; read then accepts only an empty part for it.
        e.srcSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.srcStored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        // Refused here, with the file's name: read later, the part failed inside a report
        // run whose page errors are passed over, and the operator saw an unrelated error.
        const QString part = QString::fromStdString(e.name);
        // Discards the half-built archive before raising, so no open archive is left behind on
        // failure.
        const auto refuse = [&](const QString& why) {
            lz().zip_discard(zip_);
            zip_ = nullptr;
            raiseFile(
                QStringLiteral("'%1' is damaged and cannot be opened (%2).").arg(displayName, why));
        };
        // The claimed size is checked at open time; read checks again against the bytes actually
        // unpacked.
        if (e.srcSize > kMaxPartSize)
            refuse(QStringLiteral("its part '%1' unpacks to more than %2 MB")
                       .arg(part)
                       .arg(kMaxPartSize / (1024 * 1024)));
        // Part names are compared without case: of two, one would be read and the other
        // saved, so pages were made from a sheet other than the one the form shows.
        if (index_.count(lower(e.name)))
            refuse(QStringLiteral("it holds the part '%1' twice").arg(part));
        // The entry's position in entries_ is stored under its lowercased name; positions never
        // change because entries are only appended or marked removed.
        index_[lower(e.name)] = entries_.size();
        entries_.push_back(std::move(e));
    }
}

// Looks up by lowercased name. Removed entries stay in the list and index, so they are filtered
// here; write can revive them.
const Package::Entry* Package::entry(const std::string& part) const {
    auto it = index_.find(lower(part));
    if (it == index_.end()) return nullptr;
    const Entry& e = entries_[it->second];
    return e.removed ? nullptr : &e;
}

// Shares the const lookup and only removes const from its result.
Package::Entry* Package::entry(const std::string& part) {
    return const_cast<Entry*>(static_cast<const Package*>(this)->entry(part));
}

bool Package::exists(const std::string& part) const { return entry(part) != nullptr; }

// Returns the name as the archive spells it, so callers can match a part whose name differs only
// in case.
std::string Package::find(const std::string& part) const {
    const Entry* e = entry(part);
    return e ? e->name : std::string();
}

// A changed part returns its held data. Otherwise the part is unpacked from the source archive in
// pieces and must come to exactly its recorded size.
std::string Package::read(const std::string& part) const {
    const Entry* e = entry(part);
    if (!e)
        raiseFile(QStringLiteral("The workbook is damaged: part '%1' is missing.")
                      .arg(QString::fromStdString(part)));
    if (e->data) return *e->data;
    const auto damaged = [&] {
        raiseFile(QStringLiteral("The workbook is damaged: part '%1' cannot be read.")
                      .arg(QString::fromStdString(part)));
    };
    // Not reached for entries from openSource, which refuses these, but copy can give an entry the
    // same claim.
    if (e->srcSize > kMaxPartSize) damaged();
    zip_file_t* f = lz().zip_fopen_index(zip_, static_cast<zip_uint64_t>(e->srcIndex), 0);
    if (!f) damaged();
    std::string out;
    out.reserve(static_cast<size_t>(std::min<uint64_t>(e->srcSize, kReadChunk)));
    for (;;) {
        const size_t have = out.size();
        // The buffer grows one piece at a time; a stream that passes its recorded size fails at
        // that piece, so at most one extra piece is ever allocated.
        out.resize(have + kReadChunk);
        const zip_int64_t got = lz().zip_fread(f, out.data() + have, kReadChunk);
        if (got < 0 || have + static_cast<uint64_t>(got) > e->srcSize) {
            lz().zip_fclose(f);
            damaged();
        }
        out.resize(have + static_cast<size_t>(got));
        // libzip returns 0 at the end of the stream; the last resize has already dropped the
        // unused piece.
        if (got == 0) break;
    }
    lz().zip_fclose(f);
    // A stream shorter than its recorded size is damage too.
    if (out.size() != e->srcSize) damaged();
    return out;
}

// Sets the data of a part, reviving a removed one. An existing entry keeps its first spelling of
// the name and its source index, but save uses the data and ignores the source. A new name is
// appended at the end.
void Package::write(const std::string& part, std::string data) {
    auto it = index_.find(lower(part));
    if (it != index_.end()) {
        Entry& e = entries_[it->second];
        e.removed = false;
        e.data = std::move(data);
        return;
    }
    Entry e;
    e.name = part;
    e.data = std::move(data);
    index_[lower(part)] = entries_.size();
    entries_.push_back(std::move(e));
}

// Copies a part under another name. Changed data is copied. An unchanged part becomes a new entry
// that points at the same source entry, so save copies its compressed bytes without unpacking
// them. An existing entry under the target name is replaced whole, keeping its position.
void Package::copy(const std::string& from, const std::string& to) {
    const Entry* src = entry(from);
    if (!src)
        raiseFile(QStringLiteral("The workbook is damaged: part '%1' is missing.")
                      .arg(QString::fromStdString(from)));
    if (src->data) {
        write(to, *src->data);
        return;
    }
    Entry e;
    e.name = to;
    e.srcIndex = src->srcIndex;
    e.srcSize = src->srcSize;
    e.srcStored = src->srcStored;
    auto it = index_.find(lower(to));
    if (it != index_.end()) {
        entries_[it->second] = std::move(e);
        return;
    }
    index_[lower(to)] = entries_.size();
    entries_.push_back(std::move(e));
}

// Marks the part removed and drops its data; a missing part is ignored. The entry keeps its index
// slot, so a later write under the same name brings it back.
void Package::remove(const std::string& part) {
    Entry* e = entry(part);
    if (!e) return;
    e->removed = true;
    e->data.reset();
}

// True only for a part that exists and carries data set by write, copy or fromParts.
bool Package::isModified(const std::string& part) const {
    const Entry* e = entry(part);
    return e && e->data.has_value();
}

// Names in insertion order, which is also the order save writes them.
std::vector<std::string> Package::partNames() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        if (!e.removed) names.push_back(e.name);
    return names;
}

// Counts held data at its current size and untouched parts at their recorded size.
uint64_t Package::unpackedSize() const {
    uint64_t total = 0;
    for (const Entry& e : entries_)
        if (!e.removed) total += e.data ? e.data->size() : e.srcSize;
    return total;
}

// Checks the target, builds the whole archive in memory, and writes it to disk in one replacement.
// It returns the archive bytes. With newFileOnly, an existing name raises FileAlreadyExists, both
// before building and if the name appears while writing.
QByteArray Package::save(const QString& path, bool newFileOnly) const {
    QFileInfo target(path);
    QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir())
        raiseFile(
            QStringLiteral("Cannot save '%1': the folder '%2' does not exist.").arg(path, dir));
    if (target.isDir()) raiseFile(QStringLiteral("Cannot save '%1': it is a folder.").arg(path));
    const auto nameTaken = [&] {
        raise(platform::err::FileAlreadyExists,
              QStringLiteral("Cannot save '%1': the name is taken.").arg(path));
    };
    // Checked here so no archive is built in vain; WriteNewFileAtomic checks again when the file
    // is put in place.
    if (newFileOnly && platform::EntryExists(path)) nameTaken();
    // A file without any write permission is one its owner marked read-only; the super-user
    // may write it all the same, but it is not this program's to replace.
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Refused both when the process cannot write the file and when no write bit is set at all.
    if (target.exists() && (!target.isWritable() || !(target.permissions() & anyWrite)))
        raiseFile(QStringLiteral("Cannot save '%1': the file is read-only.").arg(path));
    auto fail = [&](const QString& why) {
        raiseFile(QStringLiteral("Cannot save '%1': %2").arg(path, why));
    };

    // The archive is built in memory and written in one piece.
    zip_error_t err;
    lz().zip_error_init(&err);
    // An empty, growable memory buffer that receives the archive.
    zip_source_t* mem = lz().zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* out = mem ? lz().zip_open_from_source(mem, ZIP_TRUNCATE, &err) : nullptr;
    if (!out) {
        QString why = QString::fromUtf8(lz().zip_error_strerror(&err));
        lz().zip_error_fini(&err);
        if (mem) lz().zip_source_free(mem);
        fail(why);
    }
    lz().zip_error_fini(&err);
    // Adds a reference so zip_close does not free the buffer with the archive; memGuard drops it
    // when save returns or raises.
    lz().zip_source_keep(mem);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> memGuard(mem, lz().zip_source_free);

    // Larger new parts are compressed first, several at a time.
    std::vector<const Entry*> big;
    // Collected in entry order so the second loop can pair them with their results through
    // nextBig.
    for (const Entry& e : entries_)
        if (!e.removed && e.data && e.data->size() >= kStoreBelow) big.push_back(&e);
    // Each result must stay alive until zip_close, which is when libzip reads the sources.
    std::vector<std::unique_ptr<Deflated>> deflated(big.size());  // alive until closed
    std::atomic<bool> compressed{true};
    // Each task takes its own compressor. A part that fails to compress leaves a null slot, and
    // below it is handed over uncompressed for libzip to compress itself.
    parallelFor(big.size(), [&](size_t i) {
        std::unique_ptr<Deflater> deflater = takeDeflater();
        auto d = std::make_unique<Deflated>();
        if (deflater->compress(*big[i]->data, *d))
            deflated[i] = std::move(d);
        else
            compressed = false;
        returnDeflater(std::move(deflater));
    });
    size_t nextBig = 0;
    for (const Entry& e : entries_) {
        if (e.removed) continue;
        zip_source_t* src = nullptr;
        bool store = false;
        if (e.data && e.data->size() < kStoreBelow) {
            // The buffer source points at the entry's data without copying; the data stays
            // unchanged until zip_close because save is const.
            src = lz().zip_source_buffer(out, e.data->data(), e.data->size(), 0);
            store = true;
        } else if (e.data) {
            Deflated* d = deflated[nextBig++].get();
            src = d ? lz().zip_source_function(out, deflatedSource, d)
                    : lz().zip_source_buffer(out, e.data->data(), e.data->size(), 0);
        } else {
            // whole entry, copied without decompressing (a stored one stays stored)
            src = lz().zip_source_zip(out, zip_, static_cast<zip_uint64_t>(e.srcIndex),
                                      ZIP_FL_COMPRESSED, 0, -1);
            store = e.srcStored;
        }
        zip_int64_t idx = src ? lz().zip_file_add(out, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        // A source that was not added still belongs to the caller and is freed before raising; the
        // unfinished archive is discarded.
        if (idx < 0) {
            if (src) lz().zip_source_free(src);
            QString why = QString::fromUtf8(lz().zip_strerror(out));
            lz().zip_discard(out);
            fail(why);
        }
        // Parts below kStoreBelow, and untouched ones that were stored, are marked as stored.
        if (store)
            lz().zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    // All sources are read and written into the memory buffer here; on failure the archive is
    // discarded so the buffer is left unused.
    if (lz().zip_close(out) != 0) {
        QString why = QString::fromUtf8(lz().zip_strerror(out));
        lz().zip_discard(out);
        fail(why);
    }
    QByteArray bytes;
    zip_stat_t st;
    // The finished archive is read back from the memory source in one read of its full size.
    if (lz().zip_source_stat(mem, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        lz().zip_source_open(mem) != 0)
        fail(QStringLiteral("the archive could not be built"));
    bytes.resize(static_cast<qsizetype>(st.size));
    zip_int64_t got = lz().zip_source_read(mem, bytes.data(), st.size);
    lz().zip_source_close(mem);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        fail(QStringLiteral("the archive could not be built"));

    // A complete new file replaces the target in one step: written beside it under a
    // temporary name, then renamed over it (the rename is atomic on one file system), or
    // for a new file only put in place while nothing has its name. A full disk keeps its
    // own error, with the file's name.
    bool placed = true;
    // newFileOnly uses WriteNewFileAtomic, which reports through placed whether the name was still
    // free.
    try {
        if (newFileOnly)
            placed = platform::WriteNewFileAtomic(target.absoluteFilePath(), bytes);
        else
            platform::WriteFileAtomic(target.absoluteFilePath(), bytes);
    } catch (const platform::ComError& e) {
        // A full disk is raised again under its own number and text, not wrapped as a save error.
        if (e.number() == platform::err::DiskFull) raise(e.number(), e.description());
        fail(e.description());
    }
    // Another file took the name between the first check and the write.
    if (!placed) nameTaken();
    return bytes;
}

// Reopens the package on a saved archive, so every part then points at the saved bytes and held
// data is dropped. On failure the old archive, bytes and entries are put back and nothing is
// raised.
void Package::rebase(QByteArray saved) {
    zip_t* old = zip_;
    // Holding another reference to the old bytes keeps them alive after openSource replaces
    // source_, as the old archive still reads them until it is discarded.
    QByteArray oldSource = source_;
    std::vector<Entry> oldEntries = std::move(entries_);
    auto oldIndex = std::move(index_);
    zip_ = nullptr;
    try {
        openSource(std::move(saved), QString());
        if (old) lz().zip_discard(old);
    } catch (...) {
        zip_ = old;
        source_ = oldSource;
        entries_ = std::move(oldEntries);
        index_ = std::move(oldIndex);
    }
}

// ---------------------------------------------------------------------------------------

void ContentTypes::load(const std::string& xml) {
    // Reads Default and Override elements by local name. Extensions are lowercased, part names
    // kept as written; other elements are ignored.
    pugi::xml_document doc;
    parseXml(doc, xml, "[Content_Types].xml");
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (localName(n) == "Default")
            defaults_.emplace_back(lower(n.attribute("Extension").value()),
                                   n.attribute("ContentType").value());
        else if (localName(n) == "Override")
            overrides_.emplace_back(n.attribute("PartName").value(),
                                    n.attribute("ContentType").value());
    }
    // Builds the lookup for the loaded overrides, and the list now matches the file, so it is not
    // dirty.
    reindex();
    dirty = false;
}

// Maps each lowercased part name to its position; rebuilt in full after an erase because later
// positions shift.
void ContentTypes::reindex() {
    overrideIndex_.clear();
    for (size_t i = 0; i < overrides_.size(); ++i) overrideIndex_[lower(overrides_[i].first)] = i;
}

// Writes all defaults, then all overrides, in stored order, with attribute values escaped.
std::string ContentTypes::serialize() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [ext, type] : defaults_) {
        out += "<Default Extension=\"";
        appendEscapedAttr(out, ext);
        out += "\" ContentType=\"";
        appendEscapedAttr(out, type);
        out += "\"/>";
    }
    for (const auto& [part, type] : overrides_) {
        out += "<Override PartName=\"";
        appendEscapedAttr(out, part);
        out += "\" ContentType=\"";
        appendEscapedAttr(out, type);
        out += "\"/>";
    }
    out += "</Types>";
    return out;
}

// Takes a part name without its leading slash. An override for "/" plus the name wins; otherwise
// the extension after the last dot picks a default. Example: "xl/workbook.xml" looks up
// "/xl/workbook.xml", then "xml"; a name without a dot and without an override gives an empty
// string.
std::string ContentTypes::typeOf(const std::string& part) const {
    auto it = overrideIndex_.find(lower("/" + part));
    if (it != overrideIndex_.end()) return overrides_[it->second].second;
    size_t dot = part.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = lower(part.substr(dot + 1));
    for (const auto& [e, type] : defaults_)
        if (e == ext) return type;
    return {};
}

// Adds or changes the override for a part; dirty is set only when something changes.
void ContentTypes::setOverride(const std::string& part, const std::string& type) {
    std::string key = lower("/" + part);
    auto it = overrideIndex_.find(key);
    if (it != overrideIndex_.end()) {
        if (overrides_[it->second].second != type) {
            overrides_[it->second].second = type;
            dirty = true;
        }
        return;
    }
    overrideIndex_[key] = overrides_.size();
    overrides_.emplace_back("/" + part, type);
    dirty = true;
}

// A part with no override is left alone and does not set dirty.
void ContentTypes::removeOverride(const std::string& part) {
    auto it = overrideIndex_.find(lower("/" + part));
    if (it == overrideIndex_.end()) return;
    overrides_.erase(overrides_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
    dirty = true;
}

// The first default for an extension stays; a second call with another type changes nothing.
void ContentTypes::ensureDefault(const std::string& ext, const std::string& type) {
    std::string e = lower(ext);
    for (const auto& d : defaults_)
        if (d.first == e) return;
    defaults_.emplace_back(e, type);
    dirty = true;
}

// ---------------------------------------------------------------------------------------

std::string Relationships::relsPartFor(const std::string& part) {
    // Puts the .rels file in a "_rels" folder beside the part: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels", and an empty name gives "_rels/.rels".
    size_t slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// Appends each Relationship element's id, type and target. Only an exact "External" TargetMode
// marks an external target.
void Relationships::load(const std::string& xml, const std::string& part) {
    pugi::xml_document doc;
    parseXml(doc, xml, part);
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (localName(n) != "Relationship") continue;
        Relationship r;
        r.id = n.attribute("Id").value();
        r.type = n.attribute("Type").value();
        r.target = n.attribute("Target").value();
        r.external = std::string(n.attribute("TargetMode").value()) == "External";
        rels_.push_back(std::move(r));
    }
    dirty = false;
}

std::string Relationships::serialize() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Relationship& r : rels_) {
        out += "<Relationship Id=\"";
        appendEscapedAttr(out, r.id);
        out += "\" Type=\"";
        appendEscapedAttr(out, r.type);
        out += "\" Target=\"";
        appendEscapedAttr(out, r.target);
        // TargetMode is written only for external targets.
        out += r.external ? "\" TargetMode=\"External\"/>" : "\"/>";
    }
    out += "</Relationships>";
    return out;
}

// First match in list order; a later duplicate id is never returned.
const Relationship* Relationships::byId(const std::string& id) const {
    for (const Relationship& r : rels_)
        if (r.id == id) return &r;
    return nullptr;
}

// Uses relTypeIs, so a match needs a "/" before the suffix.
const Relationship* Relationships::firstOfType(const std::string& typeSuffix) const {
    for (const Relationship& r : rels_)
        if (relTypeIs(r.type, typeSuffix.c_str())) return &r;
    return nullptr;
}

// Tries ids from the count plus one upwards until one is free. Example: with rId1 and rId3 held,
// "rId3" is taken, so the new one is "rId4". The new relationship is internal.
std::string Relationships::add(const std::string& type, const std::string& target) {
    int n = static_cast<int>(rels_.size()) + 1;
    std::string id;
    do {
        id = "rId" + std::to_string(n++);
    } while (byId(id));
    rels_.push_back({id, type, target, false});
    dirty = true;
    return id;
}

// Erases every relationship with the id; dirty is set only if one was found.
void Relationships::removeId(const std::string& id) {
    auto it = std::remove_if(rels_.begin(), rels_.end(),
                             [&](const Relationship& r) { return r.id == id; });
    if (it != rels_.end()) {
        rels_.erase(it, rels_.end());
        dirty = true;
    }
}

// Matches the suffix only right after a "/": ".../relationships/worksheet" matches "worksheet" but
// not "sheet".
bool relTypeIs(const std::string& type, const char* suffix) {
    std::string s = std::string("/") + suffix;
    return type.size() >= s.size() && type.compare(type.size() - s.size(), s.size(), s) == 0;
}

// The folder part of a name with its trailing slash, or an empty string for a name at the package
// root.
std::string directoryOf(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Turns a relationship target into a part name without a leading slash. The target is
// percent-decoded, a leading "/" makes it absolute, and otherwise it is joined to the source
// part's folder. Example: "../media/a.png" from "xl/drawings/d.xml" gives "xl/media/a.png"; a ".."
// above the root is dropped.
std::string resolveTarget(const std::string& sourcePart, const std::string& target) {
    std::string t = QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString();
    std::string path = t.starts_with('/') ? t.substr(1) : directoryOf(sourcePart) + t;
    std::vector<std::string> segs;
    size_t start = 0;
    // The <= lets the final segment after the last slash be read; empty and "." segments are
    // skipped, so doubled slashes collapse.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!segs.empty()) segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) out += '/';
        out += segs[i];
    }
    return out;
}

// Inverse of resolveTarget for internal parts. It keeps the common folder prefix up to the last
// shared slash and climbs out of the rest with "../". Example: from "xl/worksheets/sheet1.xml" to
// "xl/media/a.png" the common prefix is "xl/", giving "../media/a.png". No percent-encoding is
// applied.
std::string relativeTarget(const std::string& sourcePart, const std::string& targetPart) {
    std::string from = directoryOf(sourcePart);
    size_t common = 0;
    for (size_t i = 0; i < from.size() && i < targetPart.size() && from[i] == targetPart[i]; ++i)
        if (from[i] == '/') common = i + 1;
    std::string rest = from.substr(common);
    std::string up;
    for (char c : rest)
        if (c == '/') up += "../";
    return up + targetPart.substr(common);
}

}  // namespace spreadsheet::detail
