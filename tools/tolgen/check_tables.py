#!/usr/bin/env python3
"""Checks the shipped fit tolerance tables.

- They equal a fresh run of tolgen.py, byte for byte (nobody edited them by hand).
- Their layout is what the program's reader expects (ASCII, CR LF, two header lines,
  no commas or double quotes, 38 columns, contiguous size ranges).
- Every defined cell pair spans the standard tolerance of its grade and size (taken from
  h.tol), so the files agree with one another.
- A set of limit deviations agrees with the published ISO 286-2 tables.

Usage: check_tables.py [tables folder]   (default: resources/Tolerances of this repository)
Exit status 0 when every check passes.
"""

from decimal import Decimal, InvalidOperation
from pathlib import Path
import sys

sys.path.insert(0, str(Path(__file__).resolve().parent))
import tolgen  # noqa: E402

# (designation, nominal size in mm, upper, lower deviation in micrometres) from the
# published tables. Lower-case: shafts; upper-case: holes of the positions whose hole
# deviations mirror the shaft's (A to H, JS).
PUBLISHED = [
    ('H7', 8, 15, 0),
    ('h7', 8, 0, -15),
    ('h6', 8, 0, -9),
    ('g6', 8, -5, -14),
    ('js6', 8, 4.5, -4.5),
    ('H11', 10, 90, 0),
    ('a11', 10, -280, -370),
    ('c11', 20, -110, -240),
    ('m6', 25, 21, 8),
    ('js11', 30, 65, -65),
    ('k6', 30, 15, 2),
    ('p6', 30, 35, 22),
    ('r6', 30, 41, 28),
    ('u6', 30, 61, 48),
    ('j6', 30, 9, -4),
    ('f7', 30, -20, -41),
    ('F7', 30, 41, 20),
    ('e8', 30, -40, -73),
    ('d9', 30, -65, -117),
    ('n6', 40, 33, 17),
    ('k6', 50, 18, 2),
    ('s6', 60, 72, 53),
    ('h9', 100, 0, -87),
]

# Holes with a table of their own (<letters>_hole.tol), read as they stand.
PUBLISHED_OWN_HOLES = [
    ('J6', 2, 2, -4),
    ('J6', 30, 8, -5),
    ('J6', 400, 29, -7),
    ('J7', 30, 12, -9),
    ('J7', 100, 22, -13),
    ('J7', 500, 43, -20),
    ('J8', 8, 12, -10),
    ('J8', 30, 20, -13),
    ('J8', 300, 55, -26),
]

# (grade, nominal size in mm, IT in micrometres) from the table of standard tolerances.
PUBLISHED_IT = [
    (1, 3, 0.8),
    (7, 100, 35),
    (11, 30, 130),
    (14, 500, 1550),
    (6, 3000, 135),
    (18, 2000, 23000),
]


def number(cell):
    try:
        return Decimal(cell.strip())
    except InvalidOperation:
        return None


def load(path):
    data = path.read_bytes()
    data.decode('ascii')
    assert b',' not in data and b'"' not in data, f'{path.name}: comma or double quote'
    assert data.endswith(b'\r\n'), f'{path.name}: last line without CR LF'
    lines = data[:-2].split(b'\r\n')
    assert all(b'\n' not in line and b'\r' not in line for line in lines), \
        f'{path.name}: line end other than CR LF'
    assert len(lines) > 2, f'{path.name}: no rows'
    rows = [line.decode('ascii').split('\t') for line in lines[2:]]
    previous = None
    for i, row in enumerate(rows):
        assert len(row) == 38, f'{path.name} row {i}: {len(row)} columns'
        lower, upper = number(row[0]), number(row[1])
        if i == 0:
            assert lower is None, f'{path.name}: first row has a lower bound'
        else:
            assert lower == previous, f'{path.name} row {i}: ranges not contiguous'
        assert upper is not None and upper > (lower or 0), f'{path.name} row {i}: bad range'
        previous = upper
    return rows


def find_row(rows, nominal):
    for row in rows:
        lower = number(row[0]) or Decimal(0)
        if lower < Decimal(str(nominal)) <= number(row[1]):
            return row
    return None


def shaft(tables, letters, grade, nominal):
    row = find_row(tables[letters], nominal)
    return number(row[2 * grade]), number(row[2 * grade + 1])


def main(argv):
    folder = Path(argv[1]) if len(argv) > 1 else \
        Path(__file__).resolve().parents[2] / 'resources' / 'Tolerances'
    failures = []

    expected = tolgen.render_all()
    present = {p.name for p in folder.glob('*.tol')}
    if present != set(expected):
        failures.append(f'table files differ: missing {sorted(set(expected) - present)}, '
                        f'extra {sorted(present - set(expected))}')
    for name, data in expected.items():
        path = folder / name
        if path.is_file() and path.read_bytes() != data:
            failures.append(f'{name} differs from a fresh generation (run tools/tolgen/tolgen.py)')

    tables = {}
    for name in sorted(present):
        try:
            tables[name[:-4]] = load(folder / name)
        except (AssertionError, UnicodeDecodeError) as error:
            failures.append(str(error))
    if failures:
        print('\n'.join(failures))
        return 1

    # Each cell pair spans IT of its grade; h.tol's lower deviations are -IT.
    for letters, rows in tables.items():
        for row in rows:
            size = number(row[1])
            for grade in tolgen.GRADES:
                upper, lower = number(row[2 * grade]), number(row[2 * grade + 1])
                if upper is None and lower is None:
                    continue
                it = -shaft(tables, 'h', grade, size)[1]
                if upper is None or lower is None or upper - lower != it:
                    failures.append(f'{letters}{grade} up to {size} mm: {upper}/{lower} '
                                    f'does not span IT {it}')

    for designation, nominal, upper, lower in PUBLISHED:
        letters = designation.rstrip('0123456789')
        grade = int(designation[len(letters):])
        es, ei = shaft(tables, letters.lower(), grade, nominal)
        got = (es, ei) if letters.islower() else (-ei, -es)
        if got != (Decimal(str(upper)), Decimal(str(lower))):
            failures.append(f'{designation} at {nominal} mm: {got[0]}/{got[1]}, '
                            f'published {upper}/{lower}')
    for designation, nominal, upper, lower in PUBLISHED_OWN_HOLES:
        letters = designation.rstrip('0123456789')
        grade = int(designation[len(letters):])
        got = shaft(tables, letters.lower() + '_hole', grade, nominal)
        if got != (Decimal(str(upper)), Decimal(str(lower))):
            failures.append(f'{designation} at {nominal} mm: {got[0]}/{got[1]}, '
                            f'published {upper}/{lower}')
    for grade, nominal, it in PUBLISHED_IT:
        got = -shaft(tables, 'h', grade, nominal)[1]
        if got != Decimal(str(it)):
            failures.append(f'IT{grade} at {nominal} mm: {got}, published {it}')

    if failures:
        print('\n'.join(failures))
        return 1
    print(f'{len(tables)} tables checked')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
