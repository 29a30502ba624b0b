#!/usr/bin/env python3
"""Checks that the shipped example report form equals a fresh run of make_example_form.py,
part by part, so that nobody edits it by hand and it cannot drift from its generator.

Usage: check_example_form.py [shipped workbook]
       (default: resources/Examples/Example_Report_Rows.xlsx of this repository)
Exit status 0 when they agree.
"""

import io
from pathlib import Path
import sys
import zipfile

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_example_form  # noqa: E402


def parts(data):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


def main(argv):
    shipped_path = Path(argv[1]) if len(argv) > 1 else make_example_form.DEFAULT_OUTPUT
    if not shipped_path.is_file():
        print(f"{shipped_path}: missing; run make_example_form.py")
        return 1
    shipped = parts(shipped_path.read_bytes())
    fresh = parts(make_example_form.generate())
    problems = [f"only in the shipped form: {n}" for n in sorted(shipped.keys() - fresh.keys())]
    problems += [f"missing from the shipped form: {n}" for n in sorted(fresh.keys() - shipped.keys())]
    problems += [f"differs from a fresh generation: {n}"
                 for n in sorted(shipped.keys() & fresh.keys()) if shipped[n] != fresh[n]]
    for problem in problems:
        print(f"{shipped_path}: {problem}")
    if problems:
        print("Rebuild it with tools/reportform/make_example_form.py")
        return 1
    print(f"{shipped_path}: equals a fresh generation")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
