#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <vector>

// Builds small report-form workbooks in code, the way a desktop spreadsheet program stores
// them, and inspects saved packages.
namespace spreadsheet::testing {

struct TemplateOptions {
    bool macros = false;  // an .xlsm with a macro project
};

// A two-sheet form: "Master" with a logo, a merged title, a print area and titles, a note,
// a conditional format, a data validation, a table, widths, header and footer, a shared
// formula; "Data" with formulas that refer to Master. Returns the bytes of each part.
std::map<std::string, std::string> templateParts(const TemplateOptions& options = {});
void writeTemplate(const QString& path, const TemplateOptions& options = {});

// Writes a zip with the given parts.
void writeZip(const QString& path, const std::map<std::string, std::string>& parts);
// All parts of a zip, uncompressed.
std::map<std::string, std::string> readZip(const QString& path);

// The bytes of the zip at `path` with the unpacked size of one part set to `claimed` in its
// local header and central directory, as a damaged or hostile file may have it.
QByteArray withClaimedPartSize(const QString& path, const std::string& part, quint32 claimed);

// Problems of a saved package: relationship targets that do not exist, parts without a
// content type, overrides for missing parts, parts that are not well-formed XML, duplicate
// relationship ids, duplicate sheet names, names scoped to missing sheets, prefixes that no
// namespace declaration binds.
std::vector<std::string> packageProblems(const QString& path);

// The parts a template sheet copy must not change.
extern const char* const kLogoPart;

}  // namespace spreadsheet::testing
