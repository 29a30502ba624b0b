#!/usr/bin/env python3
"""Shows a filled report form as another reader sees it.

Without options: a text table of one page (the first page sheet: neither "Master" nor
"UniqueIDs"), with the figures LibreOffice computes and shows (formulas calculated, number
formats applied); without LibreOffice the stored values as openpyxl reads them.

With --json: every sheet as openpyxl reads it (values with their types, number formats,
merged ranges, borders, formulas) and, under "calculated", every sheet's cells as
LibreOffice shows them after loading, for tests.

Usage: show_report.py [--json] [--sheet NAME] [--soffice PATH] <workbook>
LibreOffice runs headless with a profile of its own in a temporary folder, so runs side by
side do not share one.
"""

import argparse
import csv
import datetime
import json
from pathlib import Path
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils import get_column_letter

# Comma separated, double quotes, UTF-8, from row 1, as shown, every sheet to a file.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def calculated(workbook, soffice, timeout=240):
    """Every sheet as LibreOffice shows it: {sheet name: rows of texts}."""
    with tempfile.TemporaryDirectory(prefix="show_report-") as folder:
        folder = Path(folder)
        source = folder / "report.xlsx"
        shutil.copyfile(workbook, source)
        profile = (folder / "profile").as_uri()
        result = subprocess.run(
            [soffice, "--headless", "--norestore", f"-env:UserInstallation={profile}",
             "--convert-to", CSV_FILTER, "--outdir", str(folder / "out"), str(source)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, check=False)
        sheets = {}
        for sheet in openpyxl.load_workbook(workbook, read_only=True).sheetnames:
            path = folder / "out" / f"report-{sheet}.csv"
            if path.exists():
                with open(path, newline="", encoding="utf-8") as f:
                    sheets[sheet] = list(csv.reader(f))
        if not sheets:
            raise RuntimeError("LibreOffice converted nothing: " +
                               result.stdout.decode(errors="replace"))
        return sheets


def value_of(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return {"date": value.isoformat()}
    return value


def side_of(border, edge):
    side = getattr(border, edge)
    return side.style if side is not None and side.style else None


def structure(workbook):
    """Every sheet as openpyxl reads it."""
    wb = openpyxl.load_workbook(workbook)
    out = {}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                edges = {e: side_of(cell.border, e) for e in ("left", "right", "top", "bottom")}
                edges = {e: s for e, s in edges.items() if s}
                if cell.value is None and not edges and cell.number_format == "General":
                    continue
                entry = {"format": cell.number_format}
                if cell.value is not None:
                    entry["value"] = value_of(cell.value)
                    entry["type"] = cell.data_type
                if edges:
                    entry["border"] = edges
                cells[cell.coordinate] = entry
        out[ws.title] = {
            "cells": cells,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        }
    return out


def page_of(names, wanted):
    if wanted:
        return wanted
    pages = [n for n in names if n.upper() != "MASTER" and n != "UniqueIDs"]
    return pages[0] if pages else names[0]


def table(rows):
    """Rows of texts as an aligned table with column letters and row numbers; empty rows and
    columns left out."""
    used = sorted({c for row in rows for c, text in enumerate(row) if text.strip()})
    lines = []
    widths = {c: max([len(get_column_letter(c + 1))] +
                     [len(row[c]) for row in rows if c < len(row)]) for c in used}
    lines.append(("    " + "  ".join(get_column_letter(c + 1).ljust(widths[c]) for c in used)).rstrip())
    for number, row in enumerate(rows, start=1):
        if not any(text.strip() for text in row):
            continue
        texts = [(row[c] if c < len(row) else "").ljust(widths[c]) for c in used]
        lines.append(f"{number:>3} " + "  ".join(texts).rstrip())
    return "\n".join(lines)


def stored_rows(workbook, sheet):
    ws = openpyxl.load_workbook(workbook)[sheet]
    return [["" if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("workbook")
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--sheet")
    parser.add_argument("--soffice", default=shutil.which("soffice"))
    args = parser.parse_args(argv[1:])

    if args.json:
        out = {"sheets": structure(args.workbook)}
        out["calculated"] = calculated(args.workbook, args.soffice) if args.soffice else None
        json.dump(out, sys.stdout)
        return 0

    names = openpyxl.load_workbook(args.workbook, read_only=True).sheetnames
    sheet = page_of(names, args.sheet)
    if args.soffice:
        rows = calculated(args.workbook, args.soffice).get(sheet, [])
        how = "as LibreOffice shows it"
    else:
        rows = stored_rows(args.workbook, sheet)
        how = "stored values (LibreOffice not found)"
    print(f'Sheet "{sheet}" of {Path(args.workbook).name}, {how}:')
    print(table(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
