#pragma once

#include <QDateTime>
#include <QString>

// Number formats: the built-in codes, date detection, serial dates and a display formatter
// for the sheet window and column fitting.
namespace spreadsheet::detail {

// The en-US code of a built-in format id, or an empty string.
QString builtinFormatCode(int id);
// The built-in id of a code, or -1.
int builtinFormatId(const QString& code);
// True when the code shows a date or a time.
bool isDateTimeFormat(const QString& code);

// Serial day numbers as the file stores them (the 1900 system counts the non-existent
// 29 February 1900, the 1904 system starts at 1 January 1904).
double toSerial(const QDateTime& dt, bool date1904);
QDateTime fromSerial(double serial, bool date1904);

// The characters a number is shown with: the format codes are written with "." and ",", a
// window shows the machine's own (a German "1.234,5000" for "#,##0.0000").
struct NumberSeparators {
    QString decimal = QStringLiteral(".");
    QString group = QStringLiteral(",");
};

// The text a cell shows for a number under a format code, its digits written with
// `separators` (the codes' own "." and "," when none are given); literal text of the code and
// dates and times are never changed.
QString formatNumber(double value, const QString& code, bool date1904,
                     const NumberSeparators* separators = nullptr);
// The general representation used for formula text: up to 15 significant digits.
QString generalNumberText(double value);

}  // namespace spreadsheet::detail
