#include "platform/IniFile.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

// One parsed line: a section header, a key, or anything else (kept verbatim).
struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;   // section or key name
    QString value;  // key value, already unquoted
};

Line parseLine(const QString& text) {
    Line line;
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) return line;
    if (text[i] == QLatin1Char('[')) {
        qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) close = text.size();
        line.kind = Line::Section;
        line.name = trimBlanks(QStringView(text).mid(i + 1, close - i - 1));
        return line;
    }
    if (text[i] == QLatin1Char(';')) return line;
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0) return line;
    line.name = trimBlanks(QStringView(text).mid(i, eq - i));
    if (line.name.isEmpty()) return line;
    line.kind = Line::Key;
    QString value = trimBlanks(QStringView(text).mid(eq + 1));
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q)
            value = value.mid(1, value.size() - 2);
    }
    line.value = value;
    return line;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The file's lines, or nothing when it cannot be read.
std::optional<QStringList> loadLines(const QString& path) {
    if (!FileExists(path)) return std::nullopt;
    try {
        return ReadTextLines(path);
    } catch (const ComError&) {
        return std::nullopt;
    }
}

// A name as the lookups compare it: without regard to letter case.
QString folded(const QString& name) { return name.toCaseFolded(); }

// A file as the readers see it: every line parsed, and the first header of each section and
// the first line of each key in it found by name, so that a read of many keys (a read-all
// of thousands of header cells) does not walk the lines once per key.
struct ParsedLines {
    std::vector<Line> lines;
    QHash<QString, qsizetype> sections;                  // folded name -> first header
    QHash<qsizetype, QHash<QString, qsizetype>> keysOf;  // header -> folded key -> first line
};
using ParsedFile = std::optional<ParsedLines>;

ParsedFile parseFile(const QString& path) {
    const auto lines = loadLines(path);
    if (!lines) return std::nullopt;
    ParsedLines parsed;
    parsed.lines.reserve(static_cast<size_t>(lines->size()));
    qsizetype header = -1;  // of the current section when it is the first of its name
    for (const QString& text : *lines) {
        const qsizetype at = static_cast<qsizetype>(parsed.lines.size());
        parsed.lines.push_back(parseLine(text));
        const Line& l = parsed.lines.back();
        if (l.kind == Line::Section) {
            const QString name = folded(l.name);
            header = parsed.sections.contains(name) ? -1 : at;
            if (header >= 0) {
                parsed.sections.insert(name, at);
                parsed.keysOf.insert(at, {});
            }
        } else if (l.kind == Line::Key && header >= 0) {
            QHash<QString, qsizetype>& keys = parsed.keysOf[header];
            const QString name = folded(l.name);
            if (!keys.contains(name)) keys.insert(name, at);  // the first of its name counts
        }
    }
    return parsed;
}

struct ReadCaches {
    int depth = 0;
    std::map<QString, std::shared_ptr<const ParsedFile>> files;
};

ReadCaches& readCaches() {
    static ReadCaches c;
    return c;
}

std::shared_ptr<const ParsedFile> parsedFile(const QString& path) {
    ReadCaches& c = readCaches();
    if (c.depth == 0) return std::make_shared<const ParsedFile>(parseFile(path));
    auto& held = c.files[path];
    if (!held) held = std::make_shared<const ParsedFile>(parseFile(path));
    return held;
}

void forgetParsed(const QString& path) { readCaches().files.erase(path); }

// Index of the first header of the section among parsed lines, or -1.
qsizetype findParsedSection(const ParsedLines& parsed, const QString& section) {
    return parsed.sections.value(folded(trimBlanks(section)), -1);
}

// The lines of a file about to be rewritten, and the byte-order mark it came with.
struct Content {
    QStringList lines;
    Bom bom = Bom::None;
};

Content loadLinesForWrite(const QString& path) {
    if (!EntryExists(path)) return {};
    const QByteArray bytes = ReadAllBytes(path);
    return {splitLines(TextCodec::decodeByBom(bytes)), TextCodec::detectBom(bytes)};
}

// A file that came with a byte-order mark is written back in its own Unicode encoding, so
// no text is lost to the ANSI code page; others are written in the ANSI code page, unless
// it cannot hold their text (a folder named in another script would read back as question
// marks): such a file goes over to UTF-8 with its mark, which every reading takes and every
// later write keeps.
void save(const QString& path, const Content& content) {
    forgetParsed(path);
    const QString text = joinLinesCrLf(content.lines);
    if (content.bom == Bom::None) {
        WriteFileAtomic(path, TextCodec::encodeAnsiKeepingText(text));
        return;
    }
    WriteFileAtomic(path,
                    TextCodec::bomBytes(content.bom) + TextCodec::encodeByBom(text, content.bom));
}

// Index of the first header of the section, or -1.
qsizetype findSection(const QStringList& lines, const QString& section) {
    const QString wanted = trimBlanks(section);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line l = parseLine(lines[i]);
        if (l.kind == Line::Section && sameName(l.name, wanted)) return i;
    }
    return -1;
}

// One past the last line of the section that starts at header index h.
qsizetype sectionEnd(const QStringList& lines, qsizetype h) {
    qsizetype i = h + 1;
    while (i < lines.size() && parseLine(lines[i]).kind != Line::Section) ++i;
    return i;
}

// The text after "=" for a value. Reading drops the blanks around a value and one pair of
// enclosing quotes: a value of blanks only (a blank or a tab as the ASCII separator) or one
// in quotes of its own would come back empty or without them, so it is written in double
// quotes, which that reading removes again. Blanks around other text go on being dropped
// on reading, as the program's readers of the file expect (a header cell " 7 " is row 7),
// unless the writer asks to keep them.
QString iniValueText(const QString& value, KeepBlanks keep) {
    if (value.isEmpty()) return value;
    const bool blanksOnly = trimBlanks(value).isEmpty();
    const bool padded =
        keep == KeepBlanks::Yes && (isBlank(value.front()) || isBlank(value.back()));
    const QChar q = value.front();
    const bool quoted =
        value.size() >= 2 && value.back() == q && (q == QLatin1Char('"') || q == QLatin1Char('\''));
    return blanksOnly || padded || quoted ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// The key's line: a line break in the value would end the line there and make the rest
// a line of its own (another key, even another section), so such a value is refused.
QString keyLine(const QString& key, const QString& value, KeepBlanks keep) {
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw ComError(err::InvalidCall, errorDescription(err::InvalidCall) +
                                             QStringLiteral(": the value of \"") + key +
                                             QStringLiteral("\" holds a line break"));
    return key + QLatin1Char('=') + iniValueText(value, keep);
}

// Applies one write to the lines; true when the file is to be written (a key set or
// removed; a missing key removed, or a section missing for a removal, writes nothing).
bool applyWrite(QStringList& lines, const QString& section, const QString& key,
                const std::optional<QString>& value, KeepBlanks keep = KeepBlanks::No) {
    const QString wantedKey = trimBlanks(key);
    qsizetype h = findSection(lines, section);
    if (h < 0) {
        if (!value) return false;
        if (!lines.isEmpty() && !trimBlanks(lines.back()).isEmpty()) lines.append(QString());
        lines.append(QLatin1Char('[') + trimBlanks(section) + QLatin1Char(']'));
        lines.append(keyLine(wantedKey, *value, keep));
        return true;
    }
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i) {
        const Line l = parseLine(lines[i]);
        if (l.kind != Line::Key || !sameName(l.name, wantedKey)) continue;
        if (value)
            lines[i] = keyLine(l.name, *value, keep);
        else
            lines.removeAt(i);
        return true;
    }
    if (!value) return false;
    // A new key goes after the section's last non-blank line, before blank separators.
    qsizetype at = end;
    while (at > h + 1 && trimBlanks(lines[at - 1]).isEmpty()) --at;
    lines.insert(at, keyLine(wantedKey, *value, keep));
    return true;
}

}  // namespace

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const auto file = parsedFile(path_);
    if (!*file) return std::nullopt;
    const ParsedLines& parsed = **file;
    const qsizetype h = findParsedSection(parsed, section);
    if (h < 0) return std::nullopt;
    const auto keys = parsed.keysOf.constFind(h);
    if (keys == parsed.keysOf.constEnd()) return std::nullopt;
    const qsizetype at = keys->value(folded(trimBlanks(key)), -1);
    if (at < 0) return std::nullopt;
    return parsed.lines[static_cast<size_t>(at)].value;
}

QString IniFile::read(const QString& section, const QString& key,
                      const QString& defaultValue) const {
    auto v = value(section, key);
    return v ? *v : defaultValue;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList names;
    const auto file = parsedFile(path_);
    if (!*file) return names;
    const std::vector<Line>& lines = (*file)->lines;
    const qsizetype h = findParsedSection(**file, section);
    if (h < 0) return names;
    for (size_t i = static_cast<size_t>(h) + 1; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section) break;
        if (lines[i].kind == Line::Key) names.append(lines[i].name);
    }
    return names;
}

QStringList IniFile::sections() const {
    QStringList names;
    const auto file = parsedFile(path_);
    if (!*file) return names;
    for (const Line& l : (*file)->lines) {
        if (l.kind != Line::Section) continue;
        bool seen = false;
        for (const QString& n : names) seen = seen || sameName(n, l.name);
        if (!seen) names.append(l.name);
    }
    return names;
}

void IniFile::write(const QString& section, const QString& key, const std::optional<QString>& value,
                    KeepBlanks keep) {
    Content content = loadLinesForWrite(path_);
    if (applyWrite(content.lines, section, key, value, keep)) save(path_, content);
}

void IniFile::deleteSection(const QString& section) {
    Content content = loadLinesForWrite(path_);
    QStringList& lines = content.lines;
    const qsizetype h = findSection(lines, section);
    if (h < 0) return;
    const qsizetype end = sectionEnd(lines, h);
    lines.erase(lines.begin() + h, lines.begin() + end);
    save(path_, content);
}

IniReadCache::IniReadCache() { ++readCaches().depth; }

IniReadCache::~IniReadCache() {
    if (--readCaches().depth == 0) readCaches().files.clear();
}

// IniEdit's lines, block by block: the lines before the first section header, then each
// section from its header on. Each block finds its key lines by name; the first block of
// each section name is the one reads and writes go to.
struct IniEdit::Lines {
    struct Entry {
        QString text;
        Line line;
    };
    struct Block {
        std::vector<Entry> entries;                // a section's header comes first
        QHash<QString, std::vector<size_t>> keys;  // folded name -> its key lines, in order

        void index() {
            keys.clear();
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].line.kind == Line::Key)
                    keys[folded(entries[i].line.name)].push_back(i);
        }
    };
    std::vector<Block> blocks{Block{}};
    QHash<QString, size_t> sections;  // folded name -> first block of that section

    void append(const QString& text) {
        Entry e{text, parseLine(text)};
        if (e.line.kind == Line::Section) {
            blocks.emplace_back();
            const QString name = folded(e.line.name);
            if (!sections.contains(name)) sections.insert(name, blocks.size() - 1);
        }
        Block& b = blocks.back();
        if (e.line.kind == Line::Key) b.keys[folded(e.line.name)].push_back(b.entries.size());
        b.entries.push_back(std::move(e));
    }

    Block* section(const QString& name) {
        const auto it = sections.constFind(folded(trimBlanks(name)));
        return it == sections.constEnd() ? nullptr : &blocks[*it];
    }

    QStringList lines() const {
        QStringList all;
        for (const Block& b : blocks)
            for (const Entry& e : b.entries) all.append(e.text);
        return all;
    }
};

IniEdit::IniEdit(QString path) : path_(std::move(path)), lines_(std::make_unique<Lines>()) {
    Content content = loadLinesForWrite(path_);
    for (const QString& text : content.lines) lines_->append(text);
    bom_ = content.bom;
}

IniEdit::~IniEdit() = default;

// The same steps as applyWrite, on the blocks.
void IniEdit::write(const QString& section, const QString& key, const std::optional<QString>& value,
                    KeepBlanks keep) {
    const QString wantedKey = trimBlanks(key);
    Lines::Block* b = lines_->section(section);
    if (!b) {
        if (!value) return;
        const QString line = keyLine(wantedKey, *value, keep);
        const Lines::Block& last = lines_->blocks.back();
        if (!last.entries.empty() && !trimBlanks(last.entries.back().text).isEmpty())
            lines_->append(QString());
        lines_->append(QLatin1Char('[') + trimBlanks(section) + QLatin1Char(']'));
        lines_->append(line);
        changed_ = true;
        return;
    }
    const auto found = b->keys.find(folded(wantedKey));
    if (found != b->keys.end() && !found->empty()) {
        const size_t at = found->front();
        if (value) {
            Lines::Entry& e = b->entries[at];
            e.text = keyLine(e.line.name, *value, keep);
            e.line = parseLine(e.text);
        } else {
            b->entries.erase(b->entries.begin() + static_cast<std::ptrdiff_t>(at));
            b->index();
        }
        changed_ = true;
        return;
    }
    if (!value) return;
    // A new key goes after the section's last non-blank line, before blank separators; the
    // lines it moves down are blank, so no key line changes its place.
    const QString line = keyLine(wantedKey, *value, keep);
    size_t at = b->entries.size();
    while (at > 1 && trimBlanks(b->entries[at - 1].text).isEmpty()) --at;
    b->entries.insert(b->entries.begin() + static_cast<std::ptrdiff_t>(at),
                      Lines::Entry{line, parseLine(line)});
    b->keys[folded(wantedKey)].push_back(at);
    changed_ = true;
}

QStringList IniEdit::keys(const QString& section) const {
    QStringList names;
    if (const Lines::Block* b = lines_->section(section))
        for (const Lines::Entry& e : b->entries)
            if (e.line.kind == Line::Key) names.append(e.line.name);
    return names;
}

void IniEdit::removeKeysIf(const QString& section,
                           const std::function<bool(const QString&)>& test) {
    Lines::Block* b = lines_->section(section);
    if (!b) return;
    const auto removed = std::remove_if(
        b->entries.begin(), b->entries.end(),
        [&test](const Lines::Entry& e) { return e.line.kind == Line::Key && test(e.line.name); });
    if (removed == b->entries.end()) return;
    b->entries.erase(removed, b->entries.end());
    b->index();
    changed_ = true;
}

void IniEdit::save() {
    if (!changed_) return;
    platform::save(path_, Content{lines_->lines(), bom_});
    changed_ = false;
}

}  // namespace platform
