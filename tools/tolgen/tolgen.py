#!/usr/bin/env python3
"""Generates the ISO 286 fit tolerance tables resources/Tolerances/<letters>.tol.

One file per tolerance position (a, b, c, cd, ..., js, ..., zc). Each file is plain ASCII
with CR LF line ends: two header lines, then one row per nominal size range, tab-separated.
Column 0 is the lower bound of the range in mm (exclusive; empty in the first row, which
starts above 0), column 1 the upper bound (inclusive). For tolerance grade g (1 to 18),
column 2g holds the upper and column 2g+1 the lower deviation of the shaft in micrometres.
The grades IT01 and IT0 have no columns: in this layout their columns would be 0 and 1.
A cell is empty where ISO 286 defines no value for that position, size and grade; the
reader counts an empty cell as 0.

The values are the standard's tabulated (rounded) ones: the standard tolerance grades
IT1 to IT18 and the fundamental deviations of every shaft position for nominal sizes up to
3150 mm. Hole positions share the file of their letter; the reader derives the hole's
deviations from the shaft's, except for the holes whose deviations the standard gives on
their own (J6 to J8): these stand in "<letters>_hole.tol" (same layout, columns ES and EI).

Usage: tolgen.py [output folder]   (default: resources/Tolerances of this repository)
"""

from decimal import Decimal
from pathlib import Path
import sys

# Upper bounds (mm) of the main nominal size ranges and of the intermediate ranges.
MAIN_BOUNDS = [3, 6, 10, 18, 30, 50, 80, 120, 180, 250, 315, 400, 500,
               630, 800, 1000, 1250, 1600, 2000, 2500, 3150]
FINE_BOUNDS = [3, 6, 10, 14, 18, 24, 30, 40, 50, 65, 80, 100, 120, 140, 160, 180,
               200, 225, 250, 280, 315, 355, 400, 450, 500,
               560, 630, 710, 800, 900, 1000, 1120, 1250, 1400, 1600, 1800, 2000,
               2240, 2500, 2800, 3150]

GRADES = range(1, 19)

# Standard tolerance grades IT1 to IT18 in micrometres, one line per main size range.
IT_TABLE = """
0.8  1.2  2    3    4    6    10   14   25   40   60   100  140  250  400  600   1000  1400
1    1.5  2.5  4    5    8    12   18   30   48   75   120  180  300  480  750   1200  1800
1    1.5  2.5  4    6    9    15   22   36   58   90   150  220  360  580  900   1500  2200
1.2  2    3    5    8    11   18   27   43   70   110  180  270  430  700  1100  1800  2700
1.5  2.5  4    6    9    13   21   33   52   84   130  210  330  520  840  1300  2100  3300
1.5  2.5  4    7    11   16   25   39   62   100  160  250  390  620  1000 1600  2500  3900
2    3    5    8    13   19   30   46   74   120  190  300  460  740  1200 1900  3000  4600
2.5  4    6    10   15   22   35   54   87   140  220  350  540  870  1400 2200  3500  5400
3.5  5    8    12   18   25   40   63   100  160  250  400  630  1000 1600 2500  4000  6300
4.5  7    10   14   20   29   46   72   115  185  290  460  720  1150 1850 2900  4600  7200
6    8    12   16   23   32   52   81   130  210  320  520  810  1300 2100 3200  5200  8100
7    9    13   18   25   36   57   89   140  230  360  570  890  1400 2300 3600  5700  8900
8    10   15   20   27   40   63   97   155  250  400  630  970  1550 2500 4000  6300  9700
9    11   16   22   32   44   70   110  175  280  440  700  1100 1750 2800 4400  7000  11000
10   13   18   25   36   50   80   125  200  320  500  800  1250 2000 3200 5000  8000  12500
11   15   21   28   40   56   90   140  230  360  560  900  1400 2300 3600 5600  9000  14000
13   18   24   33   47   66   105  165  260  420  660  1050 1650 2600 4200 6600  10500 16500
15   21   29   39   55   78   125  195  310  500  780  1250 1950 3100 5000 7800  12500 19500
18   25   35   46   65   92   150  230  370  600  920  1500 2300 3700 6000 9200  15000 23000
22   30   41   55   78   110  175  280  440  700  1100 1750 2800 4400 7000 11000 17500 28000
26   36   50   68   96   135  210  330  540  860  1350 2100 3300 5400 8600 13500 21000 33000
"""

# Fundamental deviations in micrometres. Positions a to h give the upper deviation es
# (as magnitudes, all negative), positions k to zc the lower deviation ei. A list is
# either one value per main range (length 21 or shorter: undefined above) or one value
# per intermediate range (FINE_BOUNDS); None marks a size the standard leaves undefined.
_ = None
UPPER = {  # es = -value
    'a': ('fine', [270, 270, 280, 290, 290, 300, 300, 310, 320, 340, 360, 380, 410, 460,
                   520, 580, 660, 740, 820, 920, 1050, 1200, 1350, 1500, 1650]),
    'b': ('fine', [140, 140, 150, 150, 150, 160, 160, 170, 180, 190, 200, 220, 240, 260,
                   280, 310, 340, 380, 420, 480, 540, 600, 680, 760, 840]),
    'c': ('fine', [60, 70, 80, 95, 95, 110, 110, 120, 130, 140, 150, 170, 180, 200, 210,
                   230, 240, 260, 280, 300, 330, 360, 400, 440, 480]),
    'cd': ('main', [34, 46, 56, 70, 85, 100]),
    'd': ('main', [20, 30, 40, 50, 65, 80, 100, 120, 145, 170, 190, 210, 230,
                   260, 290, 320, 350, 390, 430, 480, 520]),
    'e': ('main', [14, 20, 25, 32, 40, 50, 60, 72, 85, 100, 110, 125, 135,
                   145, 160, 170, 195, 220, 240, 260, 290]),
    'ef': ('main', [10, 14, 18, 23, 28, 35]),
    'f': ('main', [6, 10, 13, 16, 20, 25, 30, 36, 43, 50, 56, 62, 68,
                   76, 80, 86, 98, 110, 120, 130, 145]),
    'fg': ('main', [4, 6, 8, 10, 12, 15]),
    'g': ('main', [2, 4, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20,
                   22, 24, 26, 28, 30, 32, 34, 38]),
    'h': ('main', [0] * 21),
}

LOWER = {  # ei = +value
    'm': ('main', [2, 4, 6, 7, 8, 9, 11, 13, 15, 17, 20, 21, 23,
                   26, 30, 34, 40, 48, 58, 68, 76]),
    'n': ('main', [4, 8, 10, 12, 15, 17, 20, 23, 27, 31, 34, 37, 40,
                   44, 50, 56, 66, 78, 92, 110, 135]),
    'p': ('main', [6, 12, 15, 18, 22, 26, 32, 37, 43, 50, 56, 62, 68,
                   78, 88, 100, 120, 140, 170, 195, 240]),
    'r': ('fine', [10, 15, 19, 23, 23, 28, 28, 34, 34, 41, 43, 51, 54, 63, 65, 68, 77, 80,
                   84, 94, 98, 108, 114, 126, 132,
                   150, 155, 175, 185, 210, 220, 250, 260, 300, 330, 370, 400, 440, 460,
                   550, 580]),
    's': ('fine', [14, 19, 23, 28, 28, 35, 35, 43, 43, 53, 59, 71, 79, 92, 100, 108, 122,
                   130, 140, 158, 170, 190, 208, 232, 252,
                   280, 310, 340, 380, 430, 470, 520, 580, 640, 720, 820, 920, 1000, 1100,
                   1250, 1350]),
    't': ('fine', [_, _, _, _, _, _, 41, 48, 54, 66, 75, 91, 104, 122, 134, 146, 166, 180,
                   196, 218, 240, 268, 294, 330, 360,
                   400, 450, 500, 560, 620, 680, 780, 840, 960, 1050, 1200, 1350, 1500,
                   1650, 1900, 2100]),
    'u': ('fine', [18, 23, 28, 33, 33, 41, 48, 60, 70, 87, 102, 124, 144, 170, 190, 210,
                   236, 258, 284, 315, 350, 390, 435, 490, 540,
                   600, 660, 740, 840, 940, 1050, 1150, 1300, 1450, 1600, 1850, 2000, 2300,
                   2500, 2900, 3200]),
    'v': ('fine', [_, _, _, _, 39, 47, 55, 68, 81, 102, 120, 146, 172, 202, 228, 252, 284,
                   310, 340, 385, 425, 475, 530, 595, 660]),
    'x': ('fine', [20, 28, 34, 40, 45, 54, 64, 80, 97, 122, 146, 178, 210, 248, 280, 310,
                   350, 385, 425, 475, 525, 590, 660, 740, 820]),
    'y': ('fine', [_, _, _, _, _, 63, 75, 94, 114, 144, 174, 214, 254, 300, 340, 380, 425,
                   470, 520, 580, 650, 730, 820, 920, 1000]),
    'z': ('fine', [26, 35, 42, 50, 60, 73, 88, 112, 136, 172, 210, 258, 310, 365, 415, 465,
                   520, 575, 640, 710, 790, 900, 1000, 1100, 1250]),
    'za': ('fine', [32, 42, 52, 64, 77, 98, 118, 148, 180, 226, 274, 335, 400, 470, 535,
                    600, 670, 740, 820, 920, 1000, 1150, 1300, 1450, 1600]),
    'zb': ('fine', [40, 50, 67, 90, 108, 136, 160, 200, 242, 300, 360, 445, 525, 620, 700,
                    780, 880, 960, 1050, 1200, 1300, 1500, 1650, 1850, 2100]),
    'zc': ('fine', [60, 80, 97, 130, 150, 188, 218, 274, 325, 405, 480, 585, 690, 800, 900,
                    1000, 1150, 1250, 1350, 1550, 1700, 1900, 2100, 2400, 2600]),
}

# k: ei for grades IT4 to IT7 up to 500 mm; 0 for every other grade and above 500 mm.
K_IT4_TO_IT7 = [0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5]

# j: ei per main range up to 500 mm, only for the grades the standard lists.
J_LOWER = {
    5: [2, 2, 2, 3, 4, 5, 7, 9, 11, 13, 16, 18, 20],
    6: [2, 2, 2, 3, 4, 5, 7, 9, 11, 13, 16, 18, 20],
    7: [4, 4, 5, 6, 8, 10, 12, 15, 18, 21, 26, 28, 32],
    8: [6],
}

# J holes: ES per main range up to 500 mm for the grades the standard lists (EI = ES - IT).
# They are not the mirror of j, so they have a table of their own.
J_HOLE_UPPER = {
    6: [2, 5, 5, 6, 8, 10, 13, 16, 18, 22, 25, 29, 33],
    7: [4, 6, 8, 10, 12, 14, 18, 22, 26, 30, 36, 39, 43],
    8: [6, 10, 12, 15, 20, 24, 28, 34, 41, 47, 55, 60, 66],
}

# Positions whose holes have a table "<letters>_hole.tol" of their own.
HOLE_POSITIONS = ['j']

POSITIONS = ['a', 'b', 'c', 'cd', 'd', 'e', 'ef', 'f', 'fg', 'g', 'h', 'j', 'js', 'k',
             'm', 'n', 'p', 'r', 's', 't', 'u', 'v', 'x', 'y', 'z', 'za', 'zb', 'zc']


def _it_values():
    rows = [line.split() for line in IT_TABLE.strip().splitlines()]
    assert len(rows) == len(MAIN_BOUNDS) and all(len(r) == 18 for r in rows)
    return [{g: Decimal(v) for g, v in zip(GRADES, r)} for r in rows]


IT = _it_values()


def main_index(upper_bound):
    """Index of the main range that holds the intermediate range ending at upper_bound."""
    for i, bound in enumerate(MAIN_BOUNDS):
        if upper_bound <= bound:
            return i
    raise ValueError(upper_bound)


def _lookup(table, fine_index):
    kind, values = table
    index = fine_index if kind == 'fine' else main_index(FINE_BOUNDS[fine_index])
    if index >= len(values) or values[index] is None:
        return None
    return Decimal(values[index])


def deviations(position, fine_index, grade):
    """(upper, lower) shaft deviation in micrometres, or None where the standard has none."""
    main = main_index(FINE_BOUNDS[fine_index])
    it = IT[main][grade]
    if position in UPPER:
        magnitude = _lookup(UPPER[position], fine_index)
        if magnitude is None:
            return None
        es = -magnitude
        return es, es - it
    if position == 'js':
        return it / 2, -it / 2
    if position == 'j':
        values = J_LOWER.get(grade)
        if values is None or main >= len(values):
            return None
        ei = -Decimal(values[main])
        return ei + it, ei
    if position == 'k':
        ei = Decimal(0)
        if 4 <= grade <= 7 and main < len(K_IT4_TO_IT7):
            ei = Decimal(K_IT4_TO_IT7[main])
        return ei + it, ei
    ei = _lookup(LOWER[position], fine_index)
    if ei is None:
        return None
    return ei + it, ei


def hole_deviations(position, fine_index, grade):
    """(upper, lower) hole deviation in micrometres, or None where the standard has none."""
    assert position == 'j'
    main = main_index(FINE_BOUNDS[fine_index])
    values = J_HOLE_UPPER.get(grade)
    if values is None or main >= len(values):
        return None
    es = Decimal(values[main])
    return es, es - IT[main][grade]


def format_value(value):
    if value is None:
        return ''
    text = format(value.normalize(), 'f')
    return '0' if text in ('-0', '0') else text


def rows(position, hole=False):
    """Table rows (lists of cell texts): intermediate ranges of one main range are merged
    where the position's deviations do not differ between them."""
    result = []
    lower = None
    for i, upper in enumerate(FINE_BOUNDS):
        cells = []
        for grade in GRADES:
            dev = hole_deviations(position, i, grade) if hole else deviations(position, i, grade)
            cells += ['', ''] if dev is None else [format_value(dev[0]), format_value(dev[1])]
        same_main = result and main_index(result[-1][1]) == main_index(upper)
        if same_main and result[-1][2] == cells:
            result[-1][1] = upper
        else:
            result.append([lower, upper, cells])
        lower = upper
    return [['' if lo is None else str(lo), str(up)] + cells for lo, up, cells in result]


def render(position, hole=False):
    if hole:
        kind = 'hole upper deviation ES and lower deviation EI'
        letters, upper, lower = position.upper(), 'ES', 'EI'
    else:
        kind = 'shaft upper deviation es and lower deviation ei'
        letters, upper, lower = position, 'es', 'ei'
    title = (f'ISO 286 tolerance position {letters} ({kind}) in micrometres for '
             f'nominal sizes over/up to in mm; grades IT1 to IT18 (IT01 and IT0 not held); '
             f'an empty cell means ISO 286 defines no value there')
    names = ['over', 'up to']
    for grade in GRADES:
        names += [f'IT{grade} {upper}', f'IT{grade} {lower}']
    lines = [title, '\t'.join(names)] + ['\t'.join(r) for r in rows(position, hole)]
    text = ''.join(line + '\r\n' for line in lines)
    assert ',' not in text and '"' not in text
    return text.encode('ascii')


def render_all():
    tables = {f'{p}.tol': render(p) for p in POSITIONS}
    tables.update({f'{p}_hole.tol': render(p, hole=True) for p in HOLE_POSITIONS})
    return tables


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else \
        Path(__file__).resolve().parents[2] / 'resources' / 'Tolerances'
    out.mkdir(parents=True, exist_ok=True)
    for name, data in render_all().items():
        (out / name).write_bytes(data)
    print(f'wrote {len(POSITIONS) + len(HOLE_POSITIONS)} tables to {out}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
