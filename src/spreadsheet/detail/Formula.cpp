#include "spreadsheet/detail/Formula.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "spreadsheet/detail/CellRef.h"

namespace spreadsheet::detail {

namespace {

bool isTokenChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?' ||
           u >= 0x80;
}

// Reads a reference or name token; in R1C1 notation "[...]" after R or C belongs to it.
size_t readToken(std::string_view f, size_t i, RefStyle style) {
    while (i < f.size()) {
        char c = f[i];
        if (isTokenChar(c)) {
            ++i;
        } else if (c == '[' && style == RefStyle::R1C1 && i > 0 &&
                   (f[i - 1] == 'R' || f[i - 1] == 'r' || f[i - 1] == 'C' || f[i - 1] == 'c')) {
            size_t close = f.find(']', i);
            if (close == std::string_view::npos) return i;
            i = close + 1;
        } else {
            break;
        }
    }
    return i;
}

// Copies a bracketed block "[...]" with nesting; returns the index after it or npos.
size_t skipBrackets(std::string_view f, size_t i) {
    int depth = 0;
    for (; i < f.size(); ++i) {
        if (f[i] == '[')
            ++depth;
        else if (f[i] == ']' && --depth == 0)
            return i + 1;
        else if (f[i] == '\'' && i + 1 < f.size())
            ++i;  // escaped character in a table ref
    }
    return std::string_view::npos;
}

bool startsToken(char c) { return isTokenChar(c); }

// A cell address ("B2", "$B$2"): never a sheet name unless quoted.
bool looksLikeCell(std::string_view t);

}  // namespace

bool rewriteFormula(std::string_view f, RefStyle style, const RefRewriter& fn, std::string& out) {
    out.clear();
    out.reserve(f.size() + 8);
    int parens = 0;
    bool externalPending = false;
    size_t i = 0;

    auto handleRef = [&](std::string_view prefix, size_t start) -> bool {
        size_t end = readToken(f, start, style);
        FormulaRef ref;
        ref.prefix = prefix;
        ref.external = externalPending;
        externalPending = false;
        ref.first = f.substr(start, end - start);
        size_t next = end;
        if (end < f.size() && f[end] == ':' && end + 1 < f.size() && startsToken(f[end + 1])) {
            size_t end2 = readToken(f, end + 1, style);
            // "A1:B2" but not "A1:Sheet2!B2" style or a function after the colon
            if (end2 >= f.size() || (f[end2] != '!' && f[end2] != '(')) {
                ref.second = f.substr(end + 1, end2 - end - 1);
                ref.range = true;
                next = end2;
            }
        }
        std::string replacement;
        if (!ref.first.empty() && fn(ref, replacement)) {
            out += replacement;
        } else {
            out.append(prefix);
            out.append(f.substr(start, next - start));
        }
        i = next;
        return true;
    };

    while (i < f.size()) {
        char c = f[i];
        if (c == '"') {
            size_t j = i + 1;
            for (;;) {
                j = f.find('"', j);
                if (j == std::string_view::npos) return false;
                if (j + 1 < f.size() && f[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                break;
            }
            out.append(f.substr(i, j - i + 1));
            i = j + 1;
        } else if (c == '\'') {
            size_t j = i + 1;
            for (;;) {
                j = f.find('\'', j);
                if (j == std::string_view::npos) return false;
                if (j + 1 < f.size() && f[j + 1] == '\'') {
                    j += 2;
                    continue;
                }
                break;
            }
            if (j + 1 < f.size() && f[j + 1] == '!') {
                std::string_view prefix = f.substr(i, j + 2 - i);
                size_t start = j + 2;
                if (start < f.size() && startsToken(f[start])) {
                    handleRef(prefix, start);
                } else {
                    out.append(prefix);
                    i = start;
                }
            } else {
                out.append(f.substr(i, j - i + 1));
                i = j + 1;
            }
        } else if (c == '[') {
            size_t j = skipBrackets(f, i);
            if (j == std::string_view::npos) return false;
            out.append(f.substr(i, j - i));
            // "[1]Sheet1!A1": the sheet that follows belongs to another workbook
            externalPending = j < f.size() && (f[j] == '\'' || startsToken(f[j]));
            i = j;
        } else if (c == '{') {
            size_t j = i + 1;
            while (j < f.size() && f[j] != '}') {
                if (f[j] == '"') {
                    size_t k = f.find('"', j + 1);
                    if (k == std::string_view::npos) return false;
                    j = k;
                }
                ++j;
            }
            if (j >= f.size()) return false;
            out.append(f.substr(i, j - i + 1));
            i = j + 1;
        } else if (c == '#') {
            size_t j = i + 1;
            while (j < f.size() &&
                   (std::isalnum(static_cast<unsigned char>(f[j])) || f[j] == '/' || f[j] == '_'))
                ++j;
            if (j < f.size() && (f[j] == '!' || f[j] == '?')) ++j;
            out.append(f.substr(i, j - i));
            i = j;
        } else if (startsToken(c)) {
            size_t end = readToken(f, i, style);
            // "Sheet1:Sheet3!A1": a reference through several sheets has one prefix
            if (end + 1 < f.size() && f[end] == ':' && startsToken(f[end + 1])) {
                size_t last = readToken(f, end + 1, style);
                if (last < f.size() && f[last] == '!' && !looksLikeCell(f.substr(i, end - i)))
                    end = last;
            }
            if (end < f.size() && f[end] == '(') {
                out.append(f.substr(i, end - i));
                externalPending = false;
                i = end;
            } else if (end < f.size() && f[end] == '!') {
                std::string_view prefix = f.substr(i, end + 1 - i);
                size_t start = end + 1;
                if (start < f.size() && startsToken(f[start])) {
                    handleRef(prefix, start);
                } else {
                    out.append(prefix);
                    i = start;
                }
            } else if (end < f.size() && f[end] == '[' && style == RefStyle::A1) {
                // a table name and its brackets
                size_t j = skipBrackets(f, end);
                if (j == std::string_view::npos) return false;
                FormulaRef ref;
                ref.first = f.substr(i, end - i);
                ref.second = f.substr(end, j - end);
                ref.table = true;
                std::string replacement;
                if (fn(ref, replacement)) {
                    out += replacement;
                    i = j;
                } else {
                    out.append(ref.first);  // the brackets are copied as they are
                    i = end;
                }
                externalPending = false;
            } else {
                handleRef({}, i);
            }
        } else {
            if (c == '(') ++parens;
            if (c == ')' && --parens < 0) return false;
            out += c;
            ++i;
        }
    }
    return parens == 0;
}

namespace {

struct Axis {
    bool present = false;
    bool absolute = false;
    int value = 0;  // row/column number when absolute, offset otherwise
};

bool parseA1Token(std::string_view t, Axis& row, Axis& col) {
    size_t i = 0;
    bool firstAbs = i < t.size() && t[i] == '$';
    if (firstAbs) ++i;
    size_t ls = i;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
    std::string_view letters = t.substr(ls, i - ls);
    bool rowAbs = letters.empty() ? firstAbs : false;
    if (!letters.empty() && i < t.size() && t[i] == '$') {
        rowAbs = true;
        ++i;
    }
    size_t ds = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    std::string_view digits = t.substr(ds, i - ds);
    if (i != t.size() || (letters.empty() && digits.empty())) return false;
    if (!letters.empty() && digits.empty() && rowAbs) return false;
    if (!letters.empty()) {
        int c = columnNumber(letters);
        if (c == 0) return false;
        col = {true, firstAbs, c};
    }
    if (!digits.empty()) {
        if (digits.size() > 7) return false;
        int r = std::atoi(std::string(digits).c_str());
        if (r < 1 || r > kMaxRow) return false;
        row = {true, rowAbs, r};
    }
    return true;
}

bool looksLikeCell(std::string_view t) {
    Axis r, c;
    return parseA1Token(t, r, c) && r.present && c.present;
}

bool parseR1C1Axis(std::string_view t, size_t& i, char letter, Axis& axis) {
    if (i >= t.size() || std::toupper(static_cast<unsigned char>(t[i])) != letter) return true;
    ++i;
    axis.present = true;
    if (i < t.size() && t[i] == '[') {
        size_t close = t.find(']', i);
        if (close == std::string_view::npos) return false;
        std::string num(t.substr(i + 1, close - i - 1));
        if (num.empty()) return false;
        char* endp = nullptr;
        long v = std::strtol(num.c_str(), &endp, 10);
        if (*endp) return false;
        axis.absolute = false;
        axis.value = static_cast<int>(v);
        i = close + 1;
    } else if (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        size_t s = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        if (i - s > 7) return false;
        axis.absolute = true;
        axis.value = std::atoi(std::string(t.substr(s, i - s)).c_str());
    } else {
        axis.absolute = false;
        axis.value = 0;
    }
    return true;
}

bool parseR1C1Token(std::string_view t, Axis& row, Axis& col) {
    size_t i = 0;
    if (!parseR1C1Axis(t, i, 'R', row)) return false;
    if (!parseR1C1Axis(t, i, 'C', col)) return false;
    return i == t.size() && (row.present || col.present);
}

std::string r1c1Axis(char letter, const Axis& a, int base) {
    std::string s(1, letter);
    if (a.absolute) return s + std::to_string(a.value);
    int d = a.value - base;
    if (d != 0) s += "[" + std::to_string(d) + "]";
    return s;
}

// A1 text of one side; false when it falls off the sheet.
bool a1Axis(const Axis& a, bool isRow, int base, std::string& out) {
    int v = a.absolute ? a.value : base + a.value;
    if (v < 1 || v > (isRow ? kMaxRow : kMaxCol)) return false;
    if (a.absolute) out += '$';
    out += isRow ? std::to_string(v) : columnLetters(v);
    return true;
}

std::string toR1C1(const Axis& row, const Axis& col, int r0, int c0) {
    std::string s;
    if (row.present) s += r1c1Axis('R', row, r0);
    if (col.present) s += r1c1Axis('C', col, c0);
    return s;
}

bool toA1(const Axis& row, const Axis& col, int r0, int c0, std::string& out) {
    if (col.present && !a1Axis(col, false, c0, out)) return false;
    if (row.present && !a1Axis(row, true, r0, out)) return false;
    return true;
}

}  // namespace

std::optional<std::string> r1c1ToA1(std::string_view formula, int row, int col) {
    std::string out;
    auto fn = [&](const FormulaRef& ref, std::string& rep) -> bool {
        Axis r1, c1, r2, c2;
        if (!parseR1C1Token(ref.first, r1, c1)) return false;
        if (ref.range && !parseR1C1Token(ref.second, r2, c2)) return false;
        bool cell1 = r1.present && c1.present;
        std::string a;
        bool ok = true;
        if (!ref.range) {
            if (cell1) {
                ok = toA1(r1, c1, row, col, a);
            } else {
                // a whole row "R2" or column "C3" on its own
                std::string side;
                ok = toA1(r1, c1, row, col, side);
                a = side + ":" + side;
            }
        } else {
            bool cell2 = r2.present && c2.present;
            if (cell1 != cell2 || r1.present != r2.present) return false;
            std::string s1, s2;
            ok = toA1(r1, c1, row, col, s1) && toA1(r2, c2, row, col, s2);
            a = s1 + ":" + s2;
        }
        rep = std::string(ref.prefix) + (ok ? a : std::string("#REF!"));
        return true;
    };
    if (!rewriteFormula(formula, RefStyle::R1C1, fn, out)) return std::nullopt;
    return out;
}

std::string a1ToR1C1(std::string_view formula, int row, int col) {
    std::string out;
    auto fn = [&](const FormulaRef& ref, std::string& rep) -> bool {
        if (ref.table) return false;
        Axis r1, c1, r2, c2;
        if (!parseA1Token(ref.first, r1, c1)) return false;
        if (!ref.range) {
            if (!(r1.present && c1.present)) return false;
            rep = std::string(ref.prefix) + toR1C1(r1, c1, row, col);
            return true;
        }
        if (!parseA1Token(ref.second, r2, c2)) return false;
        if (r1.present != r2.present || c1.present != c2.present) return false;
        std::string a = toR1C1(r1, c1, row, col), b = toR1C1(r2, c2, row, col);
        // one whole row or column is written once: "C2" for $B:$B
        bool line = !(r1.present && c1.present);
        rep = std::string(ref.prefix) + (line && a == b ? a : a + ":" + b);
        return true;
    };
    if (!rewriteFormula(formula, RefStyle::A1, fn, out)) return std::string(formula);
    return out;
}

std::string shiftFormula(std::string_view formula, int fromRow, int fromCol, int toRow, int toCol) {
    std::string r1c1 = a1ToR1C1(formula, fromRow, fromCol);
    auto a = r1c1ToA1(r1c1, toRow, toCol);
    return a ? *a : std::string(formula);
}

namespace {
QString unquoteSheet(std::string_view prefix) {
    std::string_view p = prefix.substr(0, prefix.size() - 1);  // drop "!"
    if (p.size() >= 2 && p.front() == '\'' && p.back() == '\'') {
        std::string s(p.substr(1, p.size() - 2));
        std::string r;
        for (size_t i = 0; i < s.size(); ++i) {
            r += s[i];
            if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
        }
        return QString::fromStdString(r);
    }
    return QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size()));
}

bool needsQuotes(const QString& name) {
    if (name.isEmpty()) return true;
    if (name[0].isDigit()) return true;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'.')) return true;
    std::string s = name.toStdString();
    Axis r, c;
    if (parseA1Token(s, r, c) && r.present && c.present) return true;
    if (parseR1C1Token(s, r, c)) return true;
    QString u = name.toUpper();
    return u == QLatin1String("TRUE") || u == QLatin1String("FALSE");
}
}  // namespace

std::string sheetPrefix(const QString& sheetName) {
    if (!needsQuotes(sheetName)) return sheetName.toStdString() + "!";
    QString q = sheetName;
    q.replace(QLatin1String("'"), QLatin1String("''"));
    return "'" + q.toStdString() + "'!";
}

namespace {
// "First:Last!", quoted as one when either name needs it
std::string spanPrefix(const QString& first, const QString& last) {
    if (!needsQuotes(first) && !needsQuotes(last))
        return first.toStdString() + ":" + last.toStdString() + "!";
    QString q = first + u':' + last;
    q.replace(QLatin1String("'"), QLatin1String("''"));
    return "'" + q.toStdString() + "'!";
}

// A rewrite of stored (A1) formula text; text that is not a formula is kept as it is.
bool rewriteA1(std::string_view formula, const RefRewriter& fn, std::string& out) {
    if (rewriteFormula(formula, RefStyle::A1, fn, out)) return true;
    out.assign(formula);
    return false;
}
}  // namespace

bool replaceTableReferences(std::string_view formula, const QString& oldName,
                            const QString* newName, std::string& out) {
    bool changed = false;
    auto fn = [&](const FormulaRef& ref, std::string& rep) -> bool {
        if (!ref.prefix.empty() || ref.external || ref.range) return false;
        if (QString::fromUtf8(ref.first.data(), static_cast<qsizetype>(ref.first.size()))
                .compare(oldName, Qt::CaseInsensitive) != 0)
            return false;
        if (newName) {
            rep = newName->toStdString();
            rep.append(ref.second);
        } else {
            rep = "#REF!";
        }
        changed = true;
        return true;
    };
    return rewriteA1(formula, fn, out) && changed;
}

std::string escapeTableColumn(const QString& name) {
    std::string out;
    for (char c : name.toStdString()) {
        if (c == '[' || c == ']' || c == '#' || c == '\'' || c == '@') out += '\'';
        out += c;
    }
    return out;
}

namespace {

QString unescapeTableColumn(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return QString::fromStdString(out);
}

// Whether a column name must stand in brackets of its own after a table name or "@".
bool needsOwnBrackets(const std::string& escaped) {
    for (char c : escaped)
        if (c != '\0' && std::strchr(" \t\r\n,:.[]#'\"{}$^&*+=-<>/@", c)) return true;
    return false;
}

// The new name of a column, escaped; empty when the column is not renamed.
std::string renamedColumn(std::string_view stored,
                          const std::vector<std::pair<QString, QString>>& renames) {
    if (stored.empty() || stored.front() == '#') return {};  // "#All", "#This Row" ...
    const QString name = unescapeTableColumn(stored);
    for (const auto& [from, to] : renames)
        if (name.compare(from, Qt::CaseInsensitive) == 0) return escapeTableColumn(to);
    return {};
}

// The end of a column specifier "[...]" that starts at i (just after its "]"); npos when
// it is not closed.
size_t endOfSpecifier(std::string_view s, size_t i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] == '\'')
            ++j;
        else if (s[j] == ']')
            return j + 1;
        else if (s[j] == '[')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// Rewrites the brackets after a table name ("[Value]", "[@Value]", "[[#This Row],[Value]]",
// "[[Lot]:[Value]]"); false when nothing changed.
bool renameColumnsIn(std::string_view brackets,
                     const std::vector<std::pair<QString, QString>>& renames, std::string& out) {
    if (brackets.size() < 2 || brackets.front() != '[' || brackets.back() != ']') return false;
    std::string_view inner = brackets.substr(1, brackets.size() - 2);
    bool nested = false;
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\'')
            ++i;
        else if (inner[i] == '[')
            nested = true;
    }
    if (!nested) {
        // one column, or "@" and one column
        const bool thisRow = !inner.empty() && inner.front() == '@';
        std::string renamed = renamedColumn(inner.substr(thisRow ? 1 : 0), renames);
        if (renamed.empty()) return false;
        out = thisRow ? "[@" : "[";
        out += needsOwnBrackets(renamed) ? "[" + renamed + "]" : renamed;
        out += ']';
        return true;
    }
    bool changed = false;
    std::string result = "[";
    for (size_t i = 0; i < inner.size();) {
        if (inner[i] != '[') {
            result += inner[i++];
            continue;
        }
        size_t end = endOfSpecifier(inner, i);
        if (end == std::string_view::npos) return false;
        std::string renamed = renamedColumn(inner.substr(i + 1, end - i - 2), renames);
        if (renamed.empty()) {
            result.append(inner.substr(i, end - i));
        } else {
            result += '[' + renamed + ']';
            changed = true;
        }
        i = end;
    }
    result += ']';
    if (changed) out = std::move(result);
    return changed;
}

}  // namespace

bool replaceTableColumnReferences(std::string_view formula, const QString& table,
                                  const std::vector<std::pair<QString, QString>>& renames,
                                  std::string& out) {
    bool changed = false;
    auto fn = [&](const FormulaRef& ref, std::string& rep) -> bool {
        if (!ref.table) return false;
        if (QString::fromUtf8(ref.first.data(), static_cast<qsizetype>(ref.first.size()))
                .compare(table, Qt::CaseInsensitive) != 0)
            return false;
        std::string brackets;
        if (!renameColumnsIn(ref.second, renames, brackets)) return false;
        rep.assign(ref.first);
        rep += brackets;
        changed = true;
        return true;
    };
    return rewriteA1(formula, fn, out) && changed;
}

bool replaceSheetReferences(std::string_view formula, const QString& oldName,
                            const QString* newName, std::string& out, bool keepSpans,
                            const SheetNeighbours* neighbours) {
    bool changed = false;
    auto fn = [&](const FormulaRef& ref, std::string& rep) -> bool {
        if (ref.prefix.empty() || ref.external) return false;
        const QString sheets = unquoteSheet(ref.prefix);
        // a sheet name cannot hold ":", so one marks a reference through several sheets
        const qsizetype colon = sheets.indexOf(u':');
        if (colon < 0) {
            if (sheets.compare(oldName, Qt::CaseInsensitive) != 0) return false;
            rep = newName ? sheetPrefix(*newName) : std::string("#REF!");
        } else {
            if (keepSpans) return false;
            QString first = sheets.left(colon), last = sheets.mid(colon + 1);
            const bool firstGone = first.compare(oldName, Qt::CaseInsensitive) == 0;
            const bool lastGone = last.compare(oldName, Qt::CaseInsensitive) == 0;
            if (!firstGone && !lastGone) return false;
            if (newName) {
                if (firstGone) first = *newName;
                if (lastGone) last = *newName;
            } else {
                // a deleted end moves to its neighbour inside the span
                if (firstGone) first = neighbours && !lastGone ? neighbours->after : QString();
                if (lastGone) last = neighbours && !firstGone ? neighbours->before : QString();
            }
            if (first.isEmpty() || last.isEmpty())
                rep = "#REF!";
            else if (first.compare(last, Qt::CaseInsensitive) == 0)
                rep = sheetPrefix(first);
            else
                rep = spanPrefix(first, last);
        }
        rep.append(ref.first);
        if (ref.range) {
            rep += ':';
            rep.append(ref.second);
        }
        changed = true;
        return true;
    };
    return rewriteA1(formula, fn, out) && changed;
}

}  // namespace spreadsheet::detail
