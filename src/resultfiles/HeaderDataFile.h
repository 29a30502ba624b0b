#pragma once

// HeaderData.cfg: the names of the header data, one per line in grid order (line 1 is row 1
// of FlexGridKopfdaten), in the ANSI code page, every line ended by CR LF. An empty line is
// an empty name; an empty list is a file of 0 bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class FlexGrid;
}

namespace resultfiles {

inline const QString HeaderDataFileName = QStringLiteral("HeaderData.cfg");

// The most header-data names the settings can count (AnzahlDerKopfdatenZeilen, 16 bits).
constexpr qsizetype MaxHeaderDataNames = 32767;

// <data folder>/HeaderData.cfg
QString HeaderDataPath();

// True when the file exists and is not empty (the names dialog treats an empty file as a
// missing one).
bool HeaderDataFileNonEmpty(const QString& path);

// The names of the file, each line up to its line end with its blanks; a 0-byte file gives
// no names. Raises the file error (53 not found, 70 no access ...).
QStringList ReadHeaderDataNames(const QString& path);

// HeaderData.cfg at `path` as it is when made: its bytes, or that there is no file, to be put
// back by restore(). A file that cannot be read then is not known, and restore() leaves it.
class HeaderDataFileSnapshot {
  public:
    explicit HeaderDataFileSnapshot(const QString& path);
    bool known() const { return known_; }
    // The bytes written back, or a file made since removed. Raises the file error.
    void restore() const;

  private:
    QString path_;
    bool known_ = false;
    bool kept_ = false;
    QByteArray bytes_;
};

// A name as one line of the file: a line break (CR LF, CR or LF) becomes a blank.
QString HeaderDataLine(QString name);

// Writes the file whole: through a temporary file that then replaces it, so a failed write
// leaves the old file. A line break inside a name becomes a blank, so that every name stays
// one line. Raises the file error (76 folder missing, 70 no access, 61 disk full ...).
void WriteHeaderDataNames(const QString& path, const QStringList& names);

// A name as the grids show it in column 0: one blank in front.
QString HeaderGridName(const QString& name);

// The rows of a header grid from row 1 on, each with its `columns` cells from column 0, once
// its names are `names`: row k holds name k as the grid shows it, and the other cells go with
// their name. A name kept or moved keeps its value and cells, a new name starts empty, so that
// removing or reordering names never leaves a value beside another name. Names are compared
// without the blanks around them, as the readers compare them; a name listed twice takes the
// rows of that name in their order.
QList<QStringList> HeaderRowsForNames(const QList<QStringList>& rows, const QStringList& names,
                                      int columns);

// The same on a grid whose row 0 is its heading.
void SetHeaderGridNames(platform::FlexGrid& grid, const QStringList& names);

}  // namespace resultfiles
