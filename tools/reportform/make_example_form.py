#!/usr/bin/env python3
"""Builds the example report form Example_Report_Rows.xlsx.

The workbook holds the sheet "Master" laid out for the example report description
Example_Report_Rows.cfg (characteristics in rows 12 to 40, measured values of five runs in
the columns F to J): the part-program and page cells, the header-data cells Order,
Operator and Machine, the date and time rows of the runs, the characteristic table with its
headings and borders, number formats, merged title and label cells, and formulas that count
the filled values.

The output is the same bytes on every run (fixed document dates and zip entry times), so
the committed copy can be compared with a fresh one.

Usage: make_example_form.py [output file]
       (default: resources/Examples/Example_Report_Rows.xlsx of this repository)
"""

import datetime
import io
from pathlib import Path
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_OUTPUT = ROOT / "resources" / "Examples" / "Example_Report_Rows.xlsx"

# Where the example description puts things (Example_Report_Rows.cfg).
FIRST_ROW, LAST_ROW = 12, 40
RUN_COLUMNS = ["F", "G", "H", "I", "J"]
HEADINGS = {
    "A": "Symbol",
    "B": "Characteristic",
    "C": "Nominal",
    "D": "Upper tol.",
    "E": "Lower tol.",
    "K": "Deviation",
    "L": "Out of tol.",
}
WIDTHS = {"A": 8, "B": 18, "C": 11, "D": 11, "E": 11, "K": 11, "L": 11}
FIXED_TIME = datetime.datetime(2024, 1, 1, 0, 0, 0)

THIN = Side(style="thin")
MEDIUM = Side(style="medium")
GRID = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
HEADING_FILL = PatternFill("solid", fgColor="D9D9D9")
BOLD = Font(bold=True)


def label(ws, cells, text, bold=False, align="left"):
    """A label, merged over `cells` when that names a range."""
    first = cells.split(":")[0]
    if ":" in cells:
        ws.merge_cells(cells)
    ws[first] = text
    ws[first].font = Font(bold=bold)
    ws[first].alignment = Alignment(horizontal=align, vertical="center")


def underline(ws, cells):
    """A merged value area with a thin line below it."""
    ws.merge_cells(cells)
    first, last = cells.split(":")
    row = int("".join(ch for ch in first if ch.isdigit()))
    for col in range(ws[first].column, ws[last].column + 1):
        ws.cell(row=row, column=col).border = Border(bottom=THIN)
    ws[first].alignment = Alignment(horizontal="left", vertical="center")


def build():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Master"
    wb.properties.creator = "Mensarix"
    wb.properties.title = "Example report form"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME

    for column, width in WIDTHS.items():
        ws.column_dimensions[column].width = width
    for column in RUN_COLUMNS:
        ws.column_dimensions[column].width = 12

    # Title.
    ws.merge_cells("A1:L1")
    ws["A1"] = "Inspection report"
    ws["A1"].font = Font(bold=True, size=16)
    ws["A1"].alignment = Alignment(horizontal="center", vertical="center")
    ws.row_dimensions[1].height = 28

    # Part program (row 2 to 4, column C) and page cells (J2, J3).
    for row, text in ((2, "Part program"), (3, "Drawing number"), (4, "Revision")):
        label(ws, f"A{row}:B{row}", text, bold=True)
        underline(ws, f"C{row}:H{row}")
    label(ws, "I2", "Page", bold=True, align="right")
    label(ws, "I3", "Pages", bold=True, align="right")
    for cell in ("J2", "J3"):
        ws[cell].number_format = "0"
        ws[cell].alignment = Alignment(horizontal="center")
        ws[cell].border = Border(bottom=THIN)

    # Header data: the names of the description, values in column C.
    for row, text in ((5, "Order"), (6, "Operator"), (7, "Machine")):
        label(ws, f"A{row}:B{row}", text, bold=True)
        underline(ws, f"C{row}:H{row}")

    # Date and time of each run above its measured-value column.
    label(ws, "E9", "Date", bold=True, align="right")
    label(ws, "E10", "Time", bold=True, align="right")
    for column in RUN_COLUMNS:
        ws[f"{column}9"].number_format = "yyyy-mm-dd"
        ws[f"{column}10"].number_format = "hh:mm:ss"
        for row in (9, 10):
            ws[f"{column}{row}"].alignment = Alignment(horizontal="center")
            ws[f"{column}{row}"].border = GRID

    # The characteristic table: headings, then one bordered row per characteristic.
    headings = dict(HEADINGS)
    for number, column in enumerate(RUN_COLUMNS, start=1):
        headings[column] = f"Run {number}"
    for column, text in headings.items():
        cell = ws[f"{column}11"]
        cell.value = text
        cell.font = BOLD
        cell.fill = HEADING_FILL
        cell.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)
        cell.border = Border(left=THIN, right=THIN, top=MEDIUM, bottom=MEDIUM)
    for row in range(FIRST_ROW, LAST_ROW + 1):
        for column in "ABCDEFGHIJKL":
            cell = ws[f"{column}{row}"]
            cell.border = GRID
            if column in "CDEFGHIJKL":
                cell.number_format = "0.000"
            if column == "A":
                cell.alignment = Alignment(horizontal="center")

    # Counts of what a run filled in.
    summary = LAST_ROW + 1
    label(ws, f"A{summary}:E{summary}", "Measured values", bold=True, align="right")
    for column in RUN_COLUMNS:
        cell = ws[f"{column}{summary}"]
        cell.value = f"=COUNT({column}{FIRST_ROW}:{column}{LAST_ROW})"
        cell.number_format = "0"
        cell.font = BOLD
        cell.alignment = Alignment(horizontal="center")
        cell.border = Border(left=THIN, right=THIN, top=MEDIUM, bottom=THIN)
    label(ws, f"A{summary + 1}:E{summary + 1}", "Characteristics", bold=True, align="right")
    count = ws[f"F{summary + 1}"]
    count.value = f"=COUNTA(B{FIRST_ROW}:B{LAST_ROW})"
    count.number_format = "0"
    count.font = BOLD
    count.alignment = Alignment(horizontal="center")

    # Print: landscape on one page width, the form's area, headings repeated.
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.print_area = f"A1:L{summary + 1}"
    ws.print_title_rows = "11:11"
    ws.oddFooter.left.text = "Example report form"
    ws.oddFooter.right.text = "&P / &N"
    ws.freeze_panes = f"A{FIRST_ROW}"
    return wb


def deterministic(data):
    """The same zip with fixed entry times, so every build gives the same bytes."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            entry = zipfile.ZipInfo(info.filename, date_time=FIXED_TIME.timetuple()[:6])
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            target.writestr(entry, source.read(info.filename))
    return out.getvalue()


def generate():
    """The workbook's bytes."""
    buffer = io.BytesIO()
    build().save(buffer)
    return deterministic(buffer.getvalue())


def main(argv):
    output = Path(argv[1]) if len(argv) > 1 else DEFAULT_OUTPUT
    output.write_bytes(generate())
    print(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
