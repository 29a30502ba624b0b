#!/usr/bin/env python3
"""The benchmark's work done with openpyxl, for comparison.

Usage: openpyxl_bench.py <template.xlsx> <output.xlsx> <copies> <cells> [--serve]
Opens the template, copies its sheet "Master" <copies> times, writes <cells> cells spread
evenly over the copies, saves; prints {"seconds": ..., "cpu_seconds": ..., "peak_mb": ...} as
JSON. That is one cold run: the first in a fresh interpreter.
With --serve the interpreter stays: every line "run" on standard input does the work once
more and prints its JSON line, so that warm runs are timed in the same interpreter.
"""
import json
import resource
import sys
import time

import openpyxl


def make_values(copies, cells):
    per_page = cells // copies
    return [[("C%d" % (11 + i // 10)) if i % 10 == 0
             else round(p + (11 + i // 10) * 0.001 + (1 + i % 10) * 0.0001, 4)
             for i in range(per_page)] for p in range(copies)]


def run(template, output, values):
    per_page = len(values[0])
    base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    cpu = time.process_time()
    start = time.perf_counter()
    wb = openpyxl.load_workbook(template)
    master = wb["Master"]
    pages = [wb.copy_worksheet(master) for _ in range(len(values))]
    for p, ws in enumerate(pages):
        row_values = values[p]
        for i in range(per_page):
            ws.cell(row=11 + i // 10, column=1 + i % 10).value = row_values[i]
    wb.save(output)
    seconds = time.perf_counter() - start
    cpu_seconds = time.process_time() - cpu
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    return {"seconds": seconds, "cpu_seconds": cpu_seconds, "peak_mb": (peak - base) / 1024.0}


def main(template, output, copies, cells, serve):
    # the values are made before the clock starts, as in the C++ benchmark
    values = make_values(copies, cells)
    if not serve:
        json.dump(run(template, output, values), sys.stdout)
        return
    for line in sys.stdin:
        if line.strip() != "run":
            break
        print(json.dumps(run(template, output, values)), flush=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), "--serve" in sys.argv[5:])
