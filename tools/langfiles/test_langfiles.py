"""Shows that the generator and the checker catch the faults they are there for.

Each case starts from the real English source or file and breaks one thing.
"""

import unittest
from pathlib import Path

import build_langfiles as bl
import check_langfiles as cl

HERE = Path(__file__).resolve().parent
ENGLISH_SOURCE = (HERE / "English.txt").read_text(encoding="utf-8")
ENGLISH = bl.render(bl.parse_source(ENGLISH_SOURCE, "English.txt"))


def replace_line(data, header, number, text):
    """data with line `number` of section `header` replaced by `text` (bytes)."""
    lines = data.split(b"\r\n")
    start = lines.index(header.encode())
    lines[start + number - 1] = text
    return b"\r\n".join(lines)


def truncate_section(data, header, last):
    """data with the lines of section `header` after line `last` removed."""
    lines = data.split(b"\r\n")
    start = lines.index(header.encode())
    end = start + 1
    while end < len(lines) and lines[end].decode(bl.ENCODING) not in bl.HIGHEST_LINE_READ:
        end += 1
    return b"\r\n".join(lines[:start + last] + lines[end:])


STATUS = "[Language Strings For StatusBar]"
MESSAGES = "[Language Strings For MessageBoxen]"
ONLINE = "[Language Strings For frm_ExcelOnline]"


class FileChecks(unittest.TestCase):
    def test_generated_english_is_sound(self):
        self.assertEqual(cl.file_problems(ENGLISH), [])

    def test_faults_in_a_file_are_reported(self):
        cases = [
            ("UTF-8 byte-order mark", b"\xef\xbb\xbf" + ENGLISH, "byte-order mark"),
            ("byte undefined in Windows-1252", replace_line(ENGLISH, STATUS, 12, b"R\x81dy"),
             "not Windows-1252"),
            ("line ended by LF alone", ENGLISH.replace(b"Ready\r\n", b"Ready\n", 1), "lone CR or LF"),
            ("no CR LF after the last line", ENGLISH[:-2], "last line has no CR LF"),
            ("header with a trailing blank",
             ENGLISH.replace(b"[Version 2.1.0]\r\n", b"[Version 2.1.0] \r\n"), "letter case or blanks"),
            ("section given twice",
             ENGLISH + b"[Version 2.1.0]\r\nUse it\r\n", "appears 2 times"),
            ("text before the first header", b"Title\r\n" + ENGLISH, "before the first section header"),
            ("message section shorter than the lines read", truncate_section(ENGLISH, MESSAGES, 40),
             "but line 55 is read"),
            ("event-mode marker equal to the ready text", replace_line(ENGLISH, STATUS, 13, b"Ready"),
             "must differ"),
            ("pause captions alike", replace_line(ENGLISH, ONLINE, 5, b"Pause taking values"),
             "must differ"),
            ("sheet heading that Excel would take for a formula",
             replace_line(ENGLISH, ONLINE, 12, b"=Deviation"), "formula character"),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                problems = cl.file_problems(data)
                self.assertTrue(any(expected in p for p in problems), problems)


class SourceChecks(unittest.TestCase):
    def test_faults_in_a_source_are_refused(self):
        cases = [
            ("gap in the numbering", ENGLISH_SOURCE.replace("3\tVersion\n", "", 1), "expected 3"),
            ("unknown section header", ENGLISH_SOURCE.replace("[Version 2.1.0]", "[Version 2.1]"),
             "not one of the section headers"),
            ("character without a Windows-1252 code",
             ENGLISH_SOURCE.replace("12\tReady", "12\tKész Ő"), "has no Windows-1252 code"),
            ("CR LF in the source", ENGLISH_SOURCE.replace("\n", "\r\n"), "carriage return"),
            ("section too short for its readers",
             ENGLISH_SOURCE.replace("55\tThese commands", "#"), "line 55 is read"),
            ("section missing",
             ENGLISH_SOURCE.replace("[Version 2.0.2]\n2\tThe part program run was aborted in Talvex.\n"
                                    "3\tContinue with the values read so far? (No ends the program.)\n", ""),
             "sections missing: [Version 2.0.2]"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                with self.assertRaises(bl.SourceError) as caught:
                    bl.parse_source(text, "English.txt")
                self.assertIn(expected, str(caught.exception))

    def test_empty_text_and_umlauts_are_written_as_the_loader_reads_them(self):
        text = ENGLISH_SOURCE.replace("12\tReady", "12").replace("14\tEvent mode OFF",
                                                                 "14\tEreignismodus AUS ä")
        data = bl.render(bl.parse_source(text, "English.txt"))
        status = cl.sections_of(cl.loader_lines(data))[STATUS]
        self.assertEqual(status[11], "")
        self.assertEqual(status[13], "Ereignismodus AUS ä")
        self.assertIn(b"AUS \xe4\r\n", data)


class LineTable(unittest.TestCase):
    def test_rows_are_read_per_section(self):
        md = "## `StatusBar` — x\n\n| line | feeds |\n|---|---|\n| 2 | a |\n| 3 | b |\n" \
             "## `Version_2_1_0` — y\n| 2 | c |\n"
        self.assertEqual(cl.line_table_numbers(md), {"StatusBar": [2, 3], "Version_2_1_0": [2]})


if __name__ == "__main__":
    unittest.main()
