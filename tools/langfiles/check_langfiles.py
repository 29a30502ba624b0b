#!/usr/bin/env python3
"""Checks resources/LanguageFiles/*.dll as the program's language loader will meet them.

Every file must decode in its language's code page without a byte-order mark, end every line
with CR LF, hold each of the 17 section headers exactly once and reach the highest
line that the program reads in each section; English and German must have the same
number of lines per section; every file must equal what build_langfiles.py makes of
its source; and LINES.md must describe exactly the lines that English.dll has.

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

# Lines whose text the program compares with what a control shows, to learn its
# state: equal texts would make two states look alike.
MUST_DIFFER = [
    ("[Language Strings For StatusBar]", (12, 13, 14)),
    ("[Language Strings For frm_ExcelOnline]", (4, 5)),
]
# Lines written into spreadsheet cells: a leading formula character would turn the
# heading into a formula.
SHEET_CELL_LINES = [("[Language Strings For frm_ExcelOnline]", range(9, 17))]


def loader_lines(data, encoding=bl.ENCODING):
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


def file_problems(data, encoding=bl.ENCODING):
    """Everything wrong with one language file's bytes; empty when it is sound."""
    problems = []
    if data.startswith(_BOMS):
        problems.append("starts with a byte-order mark; the file must be plain text in its code page")
    try:
        data.decode(encoding)
    except UnicodeDecodeError as err:
        problems.append(f"byte 0x{data[err.start]:02X} at offset {err.start} is not {bl.code_page_name(encoding)}")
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


def section_sizes(data, encoding=bl.ENCODING):
    return {h: len(s) for h, s in sections_of(loader_lines(data, encoding)).items()}


def line_table_numbers(markdown):
    """{field: [line numbers]} from LINES.md: '## `field`' headings, '| n |' rows."""
    tables = {}
    current = None
    for line in markdown.splitlines():
        heading = re.match(r"^## `(\w+)`", line)
        if heading:
            current = tables.setdefault(heading.group(1), [])
            continue
        row = re.match(r"^\| (\d+) \|", line)
        if row and current is not None:
            current.append(int(row.group(1)))
    return tables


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
        results.append((f"{language}.dll",
                        file_problems(files[language], bl.encoding_of(language))))
        try:
            fresh = bl.build_bytes(root, language) == files[language]
            stale = [] if fresh else [f"{path.name} differs from its source; "
                                      f"run tools/langfiles/build_langfiles.py"]
        except bl.SourceError as err:
            stale = [str(err)]
        results.append((f"{language}.dll up to date", stale))

    if "English" in files and "German" in files:
        en, de = section_sizes(files["English"]), section_sizes(files["German"])
        results.append(("English and German sizes", [
            f"{h}: English {en.get(h)} lines, German {de.get(h)}"
            for h in bl.HEADERS if en.get(h) != de.get(h)]))

    table = bl.source_path(root, "English").with_name("LINES.md")
    if "English" in files and table.exists():
        listed = line_table_numbers(table.read_text(encoding="utf-8"))
        sizes = section_sizes(files["English"])
        results.append(("LINES.md", [
            f"LINES.md lists lines {listed.get(field)} for {field}, the file has 2 to "
            f"{sizes.get(header)}"
            for field, header, _ in bl.SECTIONS
            if listed.get(field) != list(range(2, sizes.get(header, 1) + 1))]))
    else:
        results.append(("LINES.md", [f"{table} is missing"]))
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
