#pragma once

// The rows of the live sheet: what each executed or added host command appends below the
// row written last. No window here; the live-sheet window calls these handlers for its
// events and owns the buttons.

#include <QString>
#include <QtGlobal>
#include <optional>

#include "automation/Object.h"
#include "automation/Variant.h"
#include "spreadsheet/Spreadsheet.h"

namespace livesheet {

// Separators between the type text and the features in a type row.
inline const QString kExecutedSeparator = QStringLiteral(" ---> ");
inline const QString kAddedSeparator = QStringLiteral(" from ");

// The type text joined with the stored features: all three, the first two or the first
// one when those are not blank (blank: empty after trimming); otherwise empty. The
// features are joined as stored.
QString JoinTypeText(const QString& typeText, const QString& separator, const QString& e1,
                     const QString& e2, const QString& e3);

// The type text of an executed dimension command for its own type codes (temperatures,
// key-in, size, caliper, thickness gage); nullopt for every other code.
std::optional<QString> ExecutedTypeText(qint32 typeCode);

// A host value as a number rounded to `decimals` places (half away from zero, as a number
// format rounds): numbers and booleans as they are, texts with "." or "," as the decimal
// separator (digits grouped in threes by the other one), the same under every locale.
// nullopt for Empty and for a text that is no number.
std::optional<double> RoundedHostNumber(const automation::Variant& value, int decimals);

class LiveSheetRows {
  public:
    // The sheet rows go to; Nothing before the first load (every write then fails quietly).
    spreadsheet::Worksheet xlSheetOnline;
    // The sheet row written last; 1 after the header row.
    qint16 intZeile = 1;
    // The features of the last name row; kept from one load of the window to the next.
    QString strElement1, strElement2, strElement3;

    // The sheet is full (the row counter cannot advance); rows are then no longer written.
    // Follows the counter, so the next load's sheet, which starts it again, takes rows.
    bool full() const { return intZeile >= kLastRow; }
    static constexpr qint16 kLastRow = 32767;
    // A host call failed during the last handler run (the host may have gone).
    bool hostCallFailed() const { return hostCallFailed_; }

    // An executed command: marked dimension commands (not 1299) and feature control
    // frames get their rows; then column A is fitted and B:H take the number format.
    // Failing host or sheet calls are skipped, the rest goes on.
    void ObjectExecuted(const automation::Object& command);
    // An added command: every dimension command, by the simpler rules of the added event.
    void ObjectAdded(const automation::Object& command);

  private:
    void writeNameRow(const automation::Object& command);
    void writeTypeCell(const QString& typeText, const QString& separator);
    void writeNumber(int column, const automation::Variant& value, int decimals,
                     bool negate = false, bool absolute = false);
    void writeGeoTol(const automation::Object& command);
    void writeFrame(const automation::Object& command, qint32 typeCode);
    // Column A fitted and B:H in the number format, as if the whole columns were done again
    // after every event. Rows are only ever added and cells never change, so column A is
    // fitted again only when a text wider than any before came (cells of one font grow
    // wider with their text), and the format goes to the columns once. An event then costs
    // the same however many rows came before.
    void finish();
    // A text written into column A.
    void noteColumnA(const QString& text);
    bool advance();
    // Runs one step; a failure of a host or sheet call skips that step only.
    template <typename F>
    void step(F&& f);

    bool hostCallFailed_ = false;
    // The sheet the fitting and formatting below belong to.
    spreadsheet::Worksheet formattedSheet_;
    bool columnsFormatted_ = false;
    qsizetype widestA_ = -1;  // longest line of column A when it was last fitted; -1 never
    qsizetype newA_ = 0;      // longest line written into column A since then
};

}  // namespace livesheet
