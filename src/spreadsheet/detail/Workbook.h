#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "spreadsheet/detail/Package.h"
#include "spreadsheet/detail/SharedStrings.h"
#include "spreadsheet/detail/Sheet.h"
#include "spreadsheet/detail/Styles.h"

namespace spreadsheet::detail {

class AppCore;

struct DefinedName {
    QString name;
    SheetImpl* scope = nullptr;  // nullptr: the whole workbook
    int rawScope = -1;           // a scope index that named no sheet, kept as it was
    QString formula;
    std::vector<std::pair<std::string, std::string>> attrs;  // hidden, comment ...
};

enum class FileFormat { Xlsx, Xlsm, Xltx, Xltm };

// One open workbook: its package, the workbook part, sheets, names, styles and strings.
class WorkbookImpl {
  public:
    static std::shared_ptr<WorkbookImpl> open(AppCore* app, const QString& path);
    static std::shared_ptr<WorkbookImpl> create(AppCore* app, const QString& name);

    AppCore* app = nullptr;
    QString fullName;  // path, or "BookN" before the first save
    QString name;
    bool hasPath = false;
    FileFormat format = FileFormat::Xlsx;
    bool date1904 = false;
    bool saved = true;  // no changes since the last open or save

    std::vector<std::shared_ptr<SheetImpl>> sheets;
    SheetImpl* active = nullptr;

    Package& package() { return *pkg_; }
    StyleSheet& styles();
    SharedStrings& sst();
    Relationships& relsOf(const std::string& part);
    bool hasRels(const std::string& part) const;
    ContentTypes& contentTypes() { return types_; }

    // Something changed; formulas: a formula was added, removed or rewritten.
    void touched(bool formulas);

    // Sheets (indexes into sheets, worksheets and chart sheets alike)
    std::vector<SheetImpl*> worksheets() const;
    SheetImpl* worksheetByName(const QString& name) const;
    int indexOf(const SheetImpl* s) const;
    void activate(SheetImpl* s);
    SheetImpl* addSheet(SheetImpl* before);
    SheetImpl* copySheet(SheetImpl* src, SheetImpl* after);
    void deleteSheet(SheetImpl* s);
    void renameSheet(SheetImpl* s, const QString& newName);
    // "", "hidden" or "veryHidden"; raises 1004 for hiding the last visible sheet. A hidden
    // active sheet passes the activation on, as a deleted one does.
    void setSheetState(SheetImpl* s, const std::string& state);
    // A sheet of this name other than `except`, worksheets and chart sheets alike.
    bool nameTaken(const QString& name, const SheetImpl* except) const;
    // Raises 1004 when the name is not allowed for s.
    void checkSheetName(const SheetImpl* s, const QString& name) const;
    // Raises 1004 when no sheet but s is visible: hiding or deleting it would leave none.
    void checkAnotherStaysVisible(const SheetImpl* s) const;

    // `newFileOnly`: as SaveAsOptions::newFileOnly.
    void save(const QString& path, FileFormat format, bool newFileOnly = false);
    // Removes the notes (and threaded comments) of the cells in rect.
    void clearComments(SheetImpl* s, const CellRect& rect);

    const std::vector<DefinedName>& definedNames() const { return names_; }

  private:
    // Gives a new sheet the next sheet id, its own part, the workbook's relationship to it
    // and its content type.
    void registerWorksheetPart(SheetImpl& sheet);
    WorkbookImpl() = default;
    void loadWorkbookPart();
    std::string newPartName(const std::string& dir, const std::string& base,
                            const std::string& ext) const;
    // fromSheet/toSheet: the sheet the part belongs to and its copy, whose names the
    // references of a copied chart follow.
    std::string copyPart(const std::string& srcPart, int depth, const QString& fromSheet,
                         const QString& toSheet);
    // Rewrites the sheet references of every chart that may mention hint.
    void rewriteCharts(const std::function<bool(std::string&)>& fn, const QString& hint);
    void renumberVml(std::string& vml);
    // Gives a copied table a name of its own; the old and new name go to tableRenames_.
    void retitleTable(std::string& xml, const std::string& part);
    // Gives the columns of the tables on a changed sheet the names their header cells show.
    void syncTableHeaders(SheetImpl* s);
    // Applies fn to the formulas stored in table parts but `except` (calculated columns,
    // totals) that may mention hint; a part this layer cannot read is passed over.
    void rewriteTableFormulas(const std::function<bool(std::string&)>& fn, const QString& hint,
                              const std::string& except);
    void writeWorkbookPart();
    void collectGarbage();
    // Applies fn to the formulas of names, sheets and charts that may mention hint.
    void rewriteEverywhere(const std::function<bool(std::string&)>& fn, const QString& hint);
    pugi::xml_node workbookChild(std::string_view local, bool create);

    std::unique_ptr<Package> pkg_;
    ContentTypes types_;
    std::string wbPart_;
    pugi::xml_document wbDoc_;
    std::string wbPrefix_, relPrefix_;
    std::map<std::string, Relationships> rels_;
    StyleSheet styles_;
    bool stylesLoaded_ = false;
    std::string stylesPart_;
    SharedStrings sst_;
    bool sstLoaded_ = false;
    std::string sstPart_;
    std::vector<DefinedName> names_;
    bool wbDirty_ = false;
    bool formulasChanged_ = false;
    bool sheetsRemoved_ = false;
    int vmlBlock_ = -1;
    std::map<std::string, std::string> copySources_;         // parts rewritten for every copy
    std::optional<std::vector<std::string>> chartParts_;     // found on first use
    std::vector<std::pair<QString, QString>> tableRenames_;  // of the sheet being copied
    std::map<int, int> vmlBlocks_;  // old to new shape-id block, of the sheet being copied
    bool tablesScanned_ = false;
    unsigned maxTableId_ = 0;
    std::set<QString> tableNames_;  // lower case
    mutable std::map<std::string, int> partCounters_;
    // Worksheets by case-folded name, so that a lookup does not walk a workbook of many
    // pages. Kept up to date by adding, copying and renaming; built afresh otherwise. Not
    // used while two worksheets share a name (only a damaged file has that).
    mutable QHash<QString, SheetImpl*> nameIndex_;
    mutable bool nameIndexValid_ = false;
    void forgetNameIndex() { nameIndexValid_ = false; }
    void indexName(SheetImpl* s);
};

}  // namespace spreadsheet::detail
