#!/usr/bin/env python3
"""Checks resources/LanguageFiles/*.dll as the program's language loader will meet them.

Every file must decode in its language's code page (Windows-1250 for Czech, Hungary and
Polish, Windows-1252 for the others) without a byte-order mark, end every line with
CR LF, hold each of the 17 section headers exactly once and have as many lines in each
section as English; every line that the program reads must have a text, every
placeholder of English must stay a placeholder, and the system's own words (start
options, file and sheet names, registry keys) must be kept as English has them. A
translation may read like English only where same_as_english.txt allows it. Every file
must equal what build_langfiles.py makes of its source, and LINES.md must describe
exactly the lines that English.dll has.

Usage: check_langfiles.py [--root REPO]. Exit status 0 when every check passes.
"""

import argparse
import re
import sys
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import build_langfiles as bl  # noqa: E402

_BOMS = (b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff")
PLACEHOLDER = "-"

# Lines whose text the program compares with what a control shows, to learn its
# state: equal texts would make two states look alike.
MUST_DIFFER = [
    ("[Language Strings For StatusBar]", (12, 13, 14)),
    ("[Language Strings For frm_ExcelOnline]", (4, 5)),
]
# Lines written into spreadsheet cells: a leading formula character would turn the
# heading into a formula.
SHEET_CELL_LINES = [("[Language Strings For frm_ExcelOnline]", range(9, 17))]

# Words of the system that no translation changes: start options, file, sheet and
# setting names, registry keys, file patterns, the host's name.
SYSTEM_WORDS = re.compile(r'\(/\w\)|"[^"]+"|\b[\w-]+\.(?:cfg|dll|xml|xlsx|csv|txt)\b|'
                          r"\*\.\w+|\(HKCU\)|\bTalvex\b|\[%\]|\[mm\]")

FIELD_OF = {header: field for field, header, _ in bl.SECTIONS}


def loader_lines(data, encoding="cp1252"):
    """The lines the loader stores: text split at CR LF, the piece after the last
    CR LF dropped. Undecodable bytes are replaced, so that the other checks still run."""
    text = data.decode(encoding, errors="replace")
    return text.split("\r\n")[:-1]


def sections_of(lines):
    """{header: its lines, header first} as the loader fills them."""
    sections = {}
    current = None
    for line in lines:
        if line in bl.HIGHEST_LINE_READ:
            current = [line]
            sections[line] = current
        elif current is not None:
            current.append(line)
    return sections


def file_problems(data, encoding="cp1252"):
    """Everything wrong with one language file's bytes on their own; empty when sound."""
    problems = []
    page = bl.code_page_name(encoding)
    if data.startswith(_BOMS):
        problems.append(f"starts with a byte-order mark; the file must be plain {page}")
    try:
        data.decode(encoding)
    except UnicodeDecodeError as err:
        problems.append(f"byte 0x{data[err.start]:02X} at offset {err.start} is not {page}")
    if not data.endswith(bl.LINE_END):
        problems.append("the last line has no CR LF; the loader would drop it")
    lines = loader_lines(data, encoding)
    for number, line in enumerate(lines, start=1):
        if "\r" in line or "\n" in line:
            problems.append(f"file line {number}: a lone CR or LF, not a CR LF line end")
    if lines and lines[0] not in bl.HIGHEST_LINE_READ:
        problems.append("text before the first section header; the loader ignores it")
    counts = Counter(line for line in lines if line in bl.HIGHEST_LINE_READ)
    for header in bl.HEADERS:
        if counts[header] != 1:
            problems.append(f"{header} appears {counts[header]} times, not once")
    known = {h.casefold() for h in bl.HEADERS}
    for number, line in enumerate(lines, start=1):
        if line not in bl.HIGHEST_LINE_READ and line.strip().casefold() in known:
            problems.append(f"file line {number}: {line!r} differs from its header in "
                            f"letter case or blanks and would be read as text")
    sections = sections_of(lines)
    for header, section in sections.items():
        needed = bl.HIGHEST_LINE_READ[header]
        if len(section) < needed:
            problems.append(f"{header} ends at line {len(section)}, but line {needed} is read")
    for header, numbers in MUST_DIFFER:
        section = sections.get(header, [])
        texts = [section[n - 1] for n in numbers if n <= len(section)]
        if len(set(texts)) != len(texts):
            problems.append(f"{header} lines {', '.join(map(str, numbers))} must differ")
    for header, numbers in SHEET_CELL_LINES:
        section = sections.get(header, [])
        for n in numbers:
            if n <= len(section) and section[n - 1][:1] in ("=", "+", "-", "@"):
                problems.append(f"{header} line {n} starts with a formula character")
    return problems


def translation_problems(sections, english, read, allowed_same=None):
    """What is wrong with a file's sections measured against English's.

    sections, english: {header: lines, header first}; read: {field: line numbers the
    program reads}; allowed_same: the texts that may equal English's on the same line,
    or None for English itself (nothing to compare)."""
    problems = []
    for header in bl.HEADERS:
        ours, theirs = sections.get(header, []), english.get(header, [])
        field = FIELD_OF[header]
        if len(ours) != len(theirs):
            problems.append(f"{field}: {len(ours)} lines, English has {len(theirs)}")
        for number in range(2, min(len(ours), len(theirs)) + 1):
            text, base = ours[number - 1], theirs[number - 1]
            where = f"{field} line {number}"
            if number in read.get(field, ()) and not text.strip():
                problems.append(f"{where} is read by the program but has no text")
            if base == PLACEHOLDER and number not in read.get(field, ()) \
                    and text != PLACEHOLDER:
                problems.append(f"{where} is a placeholder in English; it must stay "
                                f"{PLACEHOLDER!r}, not {text!r}")
            for word in SYSTEM_WORDS.findall(base):
                if word not in text:
                    problems.append(f"{where} lost {word!r}, a word of the system that "
                                    f"stays as it is: {text!r}")
            if allowed_same is not None and text == base and base != PLACEHOLDER \
                    and base not in allowed_same:
                problems.append(f"{where} reads as in English: {text!r} (translate it, or "
                                f"list the text in same_as_english.txt)")
    return problems


def section_sizes(data, encoding="cp1252"):
    return {h: len(s) for h, s in sections_of(loader_lines(data, encoding)).items()}


def line_table_numbers(markdown):
    """{field: [line numbers]} from LINES.md: '## `field`' headings, '| n |' rows."""
    return {field: [n for n, _ in rows] for field, rows in line_table_rows(markdown).items()}


def line_table_rows(markdown):
    """{field: [(line number, read by)]} from LINES.md's tables."""
    tables = {}
    current = None
    for line in markdown.splitlines():
        heading = re.match(r"^## `(\w+)`", line)
        if heading:
            current = tables.setdefault(heading.group(1), [])
            continue
        row = re.match(r"^\| (\d+) \|(.*)\|\s*$", line)
        if row and current is not None:
            current.append((int(row.group(1)), row.group(2).split("|")[-1].strip()))
    return tables


def read_lines(markdown):
    """{field: {line numbers some code reads}}: the rows of LINES.md not marked '-'."""
    return {field: {n for n, reader in rows if reader != "-"}
            for field, rows in line_table_rows(markdown).items()}


def allowed_same_texts(text):
    """{language: set of texts}: same_as_english.txt, '*' lines counted for every language."""
    common, per_language = set(), {}
    for number, line in enumerate(text.splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        language, sep, same = line.partition("\t")
        if not sep or not same:
            raise ValueError(f"same_as_english.txt:{number}: expected '<language><TAB><text>'")
        (common if language == "*" else per_language.setdefault(language, set())).add(same)
    return {language: common | per_language.get(language, set()) for language in bl.LANGUAGES}


def run_checks(root):
    """[(name, problems)] for every check."""
    results = []
    files = {}
    for language in bl.LANGUAGES:
        path = bl.target_path(root, language)
        if not path.exists():
            results.append((f"{language}.dll", [f"{path} is missing"]))
            continue
        files[language] = path.read_bytes()
        encoding = bl.encoding_of(language)
        results.append((f"{language}.dll ({bl.code_page_name(encoding)})",
                        file_problems(files[language], encoding)))
        try:
            fresh = bl.build_bytes(root, language) == files[language]
            stale = [] if fresh else [f"{path.name} differs from its source; "
                                      f"run tools/langfiles/build_langfiles.py"]
        except bl.SourceError as err:
            stale = [str(err)]
        results.append((f"{language}.dll up to date", stale))

    here = bl.source_path(root, "English").parent
    table = here / "LINES.md"
    same_file = here / "same_as_english.txt"
    if "English" in files and table.exists() and same_file.exists():
        markdown = table.read_text(encoding="utf-8")
        read = read_lines(markdown)
        try:
            allowed = allowed_same_texts(same_file.read_text(encoding="utf-8"))
        except ValueError as err:
            allowed = None
            results.append(("same_as_english.txt", [str(err)]))
        english = sections_of(loader_lines(files["English"]))
        for language, data in files.items():
            sections = sections_of(loader_lines(data, bl.encoding_of(language)))
            if language == "English":
                same = None  # nothing to compare English with
            else:
                same = allowed[language] if allowed else set()
            results.append((f"{language}.dll against English",
                            translation_problems(sections, english, read, same)))
        sizes = section_sizes(files["English"])
        listed = line_table_numbers(markdown)
        results.append(("LINES.md", [
            f"LINES.md lists lines {listed.get(field)} for {field}, the file has 2 to "
            f"{sizes.get(header)}"
            for field, header, _ in bl.SECTIONS
            if listed.get(field) != list(range(2, sizes.get(header, 1) + 1))]))
    else:
        results.append(("LINES.md and same_as_english.txt",
                        [f"{p} is missing" for p in (table, same_file) if not p.exists()]
                        or ["English.dll is missing"]))
    return results


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parents[2])
    args = parser.parse_args(argv)
    results = run_checks(Path(args.root))
    for name, problems in results:
        print(f"{'ok  ' if not problems else 'FAIL'} {name}")
        for problem in problems:
            print(f"     {problem}")
    failed = sum(1 for _, problems in results if problems)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
