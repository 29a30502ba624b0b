#!/usr/bin/env python3
"""Writes the program's language files from their editable sources.

tools/langfiles/<Language>.txt (UTF-8, LF, numbered lines) becomes
resources/LanguageFiles/<Language>.dll: plain text in the language's own code
page (Windows-1250 for Czech, Hungary and Polish, Windows-1252 for the others)
with CR LF after every line, the last one included, which is what the program's
language loader reads. Every name of the language menu has its source; a missing
one is an error, so that no language silently shows English.

Usage: build_langfiles.py [--root REPO] [--check]
  --check  write nothing; list the files that differ from their sources and
           exit with 1 when there is one.
"""

import argparse
import os
import re
import sys
import tempfile
from pathlib import Path

LINE_END = b"\r\n"

# The names of the language menu; each is the base name of its file.
LANGUAGES = ["English", "French", "German", "Italian", "Portuguese", "Spanish",
             "Hungary", "Polish", "Czech"]

# The code page each file is stored in; the program reads it in the same one on any
# machine.
_CENTRAL_EUROPEAN = {"Czech", "Hungary", "Polish"}


def encoding_of(language):
    return "cp1250" if language in _CENTRAL_EUROPEAN else "cp1252"


def code_page_name(encoding):
    return "Windows-" + encoding[2:]

# (field of the line tables, exact header line, highest line number a reader
# uses). A section's line count includes its header, so a section that serves
# line n has at least n lines.
SECTIONS = [
    ("frm_About", "[Language Strings For frm_About]", 9),
    ("frm_AsciiFileSetup", "[Language Strings For frm_AsciiFileSetup]", 43),
    ("frm_OutputFileSetup", "[Language Strings For frm_OutputFileSetup]", 31),
    ("frm_BatchFileEditor", "[Language Strings For frm_BatchFileEditor]", 24),
    ("frm_ReportDesignSetup", "[Language Strings For frm_ReportDesignSetup]", 54),
    ("frm_WindowPositionSetup", "[Language Strings For frm_WindowPositionSetup]", 14),
    ("frm_MainWindow", "[Language Strings For frm_MainWindow]", 85),
    ("frm_HeaderDataSetup", "[Language Strings For frm_HeaderDataSetup]", 15),
    ("frm_ExcelOnline", "[Language Strings For frm_ExcelOnline]", 18),
    ("frm_SavePartProgram", "[Language Strings For frm_SavePartProgram]", 10),
    ("frm_SelectOutputFolder", "[Language Strings For frm_SelectOutputFolder]", 6),
    ("MessageBoxen", "[Language Strings For MessageBoxen]", 55),
    ("StatusBar", "[Language Strings For StatusBar]", 14),
    ("Version_2_0_2", "[Version 2.0.2]", 3),
    ("Version_2_1_0", "[Version 2.1.0]", 2),
    ("Version_4_3_1", "[Version 4.3.1]", 5),
    ("CheckingScrapLimit", "[Language Strings For Checking scrap limit]", 55),
]
HEADERS = [header for _, header, _ in SECTIONS]
HIGHEST_LINE_READ = {header: highest for _, header, highest in SECTIONS}

_TEXT_LINE = re.compile(r"^(\d+)(?:\t(.*))?$")


class SourceError(Exception):
    """A language source that cannot become a valid language file."""


def parse_source(text, name="source", encoding="cp1252"):
    """Returns [(header, [text of line 2, line 3, ...]), ...] in source order; every text
    must be writable in `encoding`."""
    if "\r" in text:
        raise SourceError(f"{name}: carriage return found; sources use LF line ends")
    sections = []
    current = None
    seen = set()
    for number, raw in enumerate(text.split("\n"), start=1):
        where = f"{name}:{number}"
        if raw == "" or raw.startswith("#"):
            continue
        if raw in HIGHEST_LINE_READ:
            if raw in seen:
                raise SourceError(f"{where}: section {raw} appears a second time")
            seen.add(raw)
            current = (raw, [])
            sections.append(current)
            continue
        if raw.startswith("["):
            raise SourceError(f"{where}: {raw!r} is not one of the section headers")
        match = _TEXT_LINE.match(raw)
        if not match:
            raise SourceError(f"{where}: expected '<line number><TAB><text>', got {raw!r}")
        if current is None:
            raise SourceError(f"{where}: text line before the first section header")
        header, texts = current
        expected = len(texts) + 2
        if int(match.group(1)) != expected:
            raise SourceError(f"{where}: line number {match.group(1)} in {header}, "
                              f"expected {expected}")
        line_text = match.group(2) or ""
        bad = [c for c in line_text if ord(c) < 0x20]
        if bad:
            raise SourceError(f"{where}: control character {bad[0]!r} in the text")
        try:
            line_text.encode(encoding)
        except UnicodeEncodeError as err:
            raise SourceError(f"{where}: {line_text[err.start]!r} has no "
                              f"{code_page_name(encoding)} code") from None
        texts.append(line_text)
    missing = [h for h in HEADERS if h not in seen]
    if missing:
        raise SourceError(f"{name}: sections missing: {', '.join(missing)}")
    for header, texts in sections:
        if len(texts) + 1 < HIGHEST_LINE_READ[header]:
            raise SourceError(f"{name}: {header} ends at line {len(texts) + 1}, but "
                              f"line {HIGHEST_LINE_READ[header]} is read")
    return sections


def render(sections, encoding="cp1252"):
    """The bytes of a language file for the parsed sections."""
    out = bytearray()
    for header, texts in sections:
        for line in [header] + texts:
            out += line.encode(encoding) + LINE_END
    return bytes(out)


def source_path(root, language):
    return Path(root) / "tools" / "langfiles" / f"{language}.txt"


def target_path(root, language):
    return Path(root) / "resources" / "LanguageFiles" / f"{language}.dll"


def build_bytes(root, language):
    """The expected content of <language>.dll, in the language's code page."""
    src = source_path(root, language)
    if not src.exists():
        raise SourceError(f"{src}: the source of {language} is missing")
    text = src.read_text(encoding="utf-8-sig")
    encoding = encoding_of(language)
    return render(parse_source(text, src.name, encoding), encoding)


def _write_replacing(path, data):
    # A half-written language file would stop the program at start-up, so the
    # new content goes to a temporary file that then replaces the old one.
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=path.name, suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        # mkstemp makes the file private; a language file is an ordinary one.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parents[2],
                        help="repository root (default: this script's repository)")
    parser.add_argument("--check", action="store_true",
                        help="only report files that differ from their sources")
    args = parser.parse_args(argv)
    stale = []
    try:
        for language in LANGUAGES:
            data = build_bytes(args.root, language)
            target = target_path(args.root, language)
            if target.exists() and target.read_bytes() == data:
                continue
            stale.append(target)
            if not args.check:
                _write_replacing(target, data)
    except SourceError as err:
        print(f"error: {err}", file=sys.stderr)
        return 2
    verb = "differs from its source" if args.check else "written"
    for target in stale:
        print(f"{target}: {verb}")
    return 1 if args.check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
