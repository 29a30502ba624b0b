#include "resultfiles/HeaderDataFile.h"

#include <QHash>
#include <QList>
#include <exception>

#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/FlexGrid.h"
#include "platform/TextCodec.h"

namespace resultfiles {

QString HeaderDataPath() { return core::AddBackslash(core::dataFolder()) + HeaderDataFileName; }

bool HeaderDataFileNonEmpty(const QString& path) {
    try {
        return platform::FileExists(path) && platform::FileLength(path) > 0;
    } catch (const platform::ComError&) {
        return false;
    }
}

QStringList ReadHeaderDataNames(const QString& path) { return platform::ReadTextLines(path); }

HeaderDataFileSnapshot::HeaderDataFileSnapshot(const QString& path) : path_(path) {
    try {
        kept_ = platform::FileExists(path_);
        if (kept_) bytes_ = platform::ReadAllBytes(path_);
        known_ = true;
    } catch (const std::exception&) {
    }
}

void HeaderDataFileSnapshot::restore() const {
    if (!known_) return;
    if (kept_)
        platform::WriteFileAtomic(path_, bytes_);
    else if (platform::FileExists(path_))
        platform::DeleteFile(path_, true);
}

QString HeaderDataLine(QString name) {
    name.replace(QLatin1String("\r\n"), QLatin1String(" "));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

void WriteHeaderDataNames(const QString& path, const QStringList& names) {
    QString text;
    for (const QString& name : names) text += HeaderDataLine(name) + QLatin1String("\r\n");
    // A name in another script than the code page's would come back as "?" and never meet
    // its value again.
    platform::WriteFileAtomic(path, platform::TextCodec::encodeAnsiKeepingText(text));
}

QString HeaderGridName(const QString& name) { return QLatin1Char(' ') + name; }

namespace {

QString withoutBlanksAround(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QList<QStringList> HeaderRowsForNames(const QList<QStringList>& rows, const QStringList& names,
                                      int columns) {
    QHash<QString, QList<const QStringList*>> rowsByName;
    for (const QStringList& row : rows) rowsByName[withoutBlanksAround(row.value(0))].append(&row);
    QList<QStringList> result;
    result.reserve(names.size());
    for (const QString& name : names) {
        QList<const QStringList*>& same = rowsByName[withoutBlanksAround(name)];
        const QStringList* old = same.isEmpty() ? nullptr : same.takeFirst();
        QStringList row{HeaderGridName(name)};
        for (int column = 1; column < columns; ++column)
            row << (old ? old->value(column) : QString());
        result.append(row);
    }
    return result;
}

void SetHeaderGridNames(platform::FlexGrid& grid, const QStringList& names) {
    const int columns = grid.Cols();
    QList<QStringList> rows;
    for (int row = 1; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column) cells << grid.TextMatrix(row, column);
        rows.append(cells);
    }
    rows = HeaderRowsForNames(rows, names, columns);
    grid.setRows(static_cast<int>(rows.size()) + 1);
    for (int row = 1; row <= rows.size(); ++row)
        for (int column = 0; column < columns; ++column)
            grid.setTextMatrix(row, column, rows.at(row - 1).value(column));
}

}  // namespace resultfiles
