#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;
typedef struct zip zip_t;

// The OPC package of a workbook: its zip entries, content types and relationships.
// Entries that nobody replaced are copied to the saved file as they are (compressed bytes
// included); only replaced or added parts are written anew.
namespace spreadsheet::detail {

class Package {
  public:
    // Reads the whole file; raises 1004 for a missing, unreadable or non-zip file.
    static std::unique_ptr<Package> fromFile(const QString& path);
    // An in-memory package of complete parts (used for new workbooks).
    static std::unique_ptr<Package> fromParts(
        const std::vector<std::pair<std::string, std::string>>& parts);
    ~Package();

    bool exists(const std::string& part) const;
    // The stored name of a part found without regard to case; empty when missing.
    std::string find(const std::string& part) const;
    // The uncompressed content; raises 1004 when missing or unreadable.
    std::string read(const std::string& part) const;
    void write(const std::string& part, std::string data);
    void remove(const std::string& part);
    // A new part with the content of another; an unchanged part's stored (compressed) bytes
    // are reused, so the copy costs no compression.
    void copy(const std::string& from, const std::string& to);
    bool isModified(const std::string& part) const;
    std::vector<std::string> partNames() const;
    // Uncompressed size of every part together.
    uint64_t unpackedSize() const;

    // Writes the package to a temporary file beside the target and moves it over the
    // target only when it is complete; returns the bytes written. Raises 1004 on failure;
    // the target is unchanged then. `newFileOnly`: the target must not exist; raises 58 when
    // it does, also when something takes its name while the package is written.
    QByteArray save(const QString& path, bool newFileOnly = false) const;
    // Makes a just-saved archive the new source, so later saves copy its parts unchanged.
    void rebase(QByteArray saved);

  private:
    Package() = default;
    void openSource(QByteArray bytes, const QString& displayName);
    struct Entry {
        std::string name;
        int64_t srcIndex = -1;
        uint64_t srcSize = 0;
        bool srcStored = false;  // kept uncompressed in the source
        std::optional<std::string> data;
        bool removed = false;
    };
    const Entry* entry(const std::string& part) const;
    Entry* entry(const std::string& part);

    QByteArray source_;
    zip_t* zip_ = nullptr;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

// [Content_Types].xml
class ContentTypes {
  public:
    void load(const std::string& xml);
    std::string serialize() const;
    // Override by part name, else default by extension; empty when unknown.
    std::string typeOf(const std::string& part) const;
    void setOverride(const std::string& part, const std::string& type);
    void removeOverride(const std::string& part);
    void ensureDefault(const std::string& ext, const std::string& type);
    bool dirty = false;

  private:
    void reindex();
    std::vector<std::pair<std::string, std::string>> defaults_;   // ext (lower) -> type
    std::vector<std::pair<std::string, std::string>> overrides_;  // "/part" -> type
    std::unordered_map<std::string, size_t> overrideIndex_;       // lower "/part" -> index
};

struct Relationship {
    std::string id, type, target;
    bool external = false;
};

// One .rels part.
class Relationships {
  public:
    static std::string relsPartFor(const std::string& part);
    // `part` names the .rels part in the error of a damaged one.
    void load(const std::string& xml, const std::string& part);
    std::string serialize() const;
    const Relationship* byId(const std::string& id) const;
    const Relationship* firstOfType(const std::string& typeSuffix) const;
    std::vector<Relationship>& all() { return rels_; }
    const std::vector<Relationship>& all() const { return rels_; }
    std::string add(const std::string& type, const std::string& target);
    void removeId(const std::string& id);
    bool dirty = false;

  private:
    std::vector<Relationship> rels_;
};

// "…/relationships/worksheet" ends in "/worksheet".
bool relTypeIs(const std::string& type, const char* suffix);
// Resolves a relationship target against the source part; part names have no leading "/".
std::string resolveTarget(const std::string& sourcePart, const std::string& target);
// The relative target from sourcePart to targetPart.
std::string relativeTarget(const std::string& sourcePart, const std::string& targetPart);
// "xl/worksheets/sheet3.xml" -> "xl/worksheets/sheet", ".xml".
std::string directoryOf(const std::string& part);

}  // namespace spreadsheet::detail
