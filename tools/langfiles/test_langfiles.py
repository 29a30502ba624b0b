"""Shows that the generator and the checker catch the faults they are there for.

Each case starts from the real English source or file and breaks one thing.
"""

import tempfile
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
    while end < len(lines) and lines[end].decode("cp1252") not in bl.HIGHEST_LINE_READ:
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


class CodePages(unittest.TestCase):
    def test_each_language_has_its_code_page(self):
        for language in bl.LANGUAGES:
            with self.subTest(language):
                self.assertEqual(bl.encoding_of(language),
                                 "cp1250" if language in ("Czech", "Hungary", "Polish")
                                 else "cp1252")

    def test_a_central_european_text_is_written_and_checked_in_windows_1250(self):
        text = ENGLISH_SOURCE.replace("12\tReady", "12\tKész Őr Připraven")
        with self.assertRaises(bl.SourceError) as caught:
            bl.parse_source(text, "Hungary.txt")
        self.assertIn("has no Windows-1252 code", str(caught.exception))
        data = bl.render(bl.parse_source(text, "Hungary.txt", "cp1250"), "cp1250")
        self.assertIn(b"K\xe9sz \xd5r P\xf8ipraven\r\n", data)
        self.assertEqual(cl.file_problems(data, "cp1250"), [])
        status = cl.sections_of(cl.loader_lines(data, "cp1250"))[STATUS]
        self.assertEqual(status[11], "Kész Őr Připraven")
        # 0x83 is a letter in Windows-1252 but undefined in Windows-1250.
        broken = replace_line(ENGLISH, STATUS, 12, b"R\x83dy")
        self.assertEqual(cl.file_problems(broken, "cp1252"), [])
        self.assertTrue(any("is not Windows-1250" in p
                            for p in cl.file_problems(broken, "cp1250")))

    def test_the_build_writes_each_file_in_its_code_page(self):
        with tempfile.TemporaryDirectory() as root:
            sources = Path(root) / "tools" / "langfiles"
            sources.mkdir(parents=True)
            texts = {language: "12\tReady" for language in bl.LANGUAGES}
            texts.update({"Polish": "12\tGotowe żółć é", "French": "12\tPrêt"})
            for language, text in texts.items():
                (sources / f"{language}.txt").write_text(
                    ENGLISH_SOURCE.replace("12\tReady", text), encoding="utf-8")
            self.assertEqual(bl.main(["--root", root]), 0)
            files = Path(root) / "resources" / "LanguageFiles"
            self.assertIn(b"Gotowe \xbf\xf3\xb3\xe6 \xe9\r\n", (files / "Polish.dll").read_bytes())
            self.assertIn(b"Pr\xeat\r\n", (files / "French.dll").read_bytes())
            self.assertEqual(bl.main(["--root", root, "--check"]), 0)
            # A language without its source is refused: it would show English.
            (sources / "Czech.txt").unlink()
            self.assertEqual(bl.main(["--root", root, "--check"]), 2)


class AgainstEnglish(unittest.TestCase):
    """translation_problems on English's own sections with one line changed."""

    ENGLISH_SECTIONS = cl.sections_of(cl.loader_lines(ENGLISH))
    READ = cl.read_lines((HERE / "LINES.md").read_text(encoding="utf-8"))

    def changed(self, header, number, text):
        sections = {h: list(lines) for h, lines in self.ENGLISH_SECTIONS.items()}
        if text is None:
            del sections[header][number - 1]
        else:
            sections[header][number - 1] = text
        return sections

    def translated(self, **changes):
        """English with every line but the placeholders made different, then changes."""
        sections = {h: [h] + [t if t == "-" else t + " (x)" for t in lines[1:]]
                    for h, lines in self.ENGLISH_SECTIONS.items()}
        for (header, number), text in changes.get("lines", {}).items():
            sections[header][number - 1] = text
        return sections

    def test_a_full_translation_passes(self):
        self.assertEqual(cl.translation_problems(self.translated(), self.ENGLISH_SECTIONS,
                                                 self.READ, set()), [])
        self.assertEqual(cl.translation_problems(self.ENGLISH_SECTIONS, self.ENGLISH_SECTIONS,
                                                 self.READ, None), [])

    def test_faults_against_english_are_reported(self):
        batch = "[Language Strings For frm_BatchFileEditor]"
        cases = [
            ("a line fewer than English", {(MESSAGES, 55): None},
             "MessageBoxen: 54 lines, English has 55"),
            ("a line that is read but empty", {(STATUS, 12): ""},
             "StatusBar line 12 is read by the program but has no text"),
            ("a line that is read holding only blanks", {(STATUS, 4): "  "},
             "StatusBar line 4 is read by the program but has no text"),
            ("a placeholder given a text", {(MESSAGES, 4): "Vide"},
             "MessageBoxen line 4 is a placeholder in English"),
            ("a start option translated", {(batch, 13): "Alle Merkmale (/alle)"},
             "lost '(/a)'"),
            ("a sheet name translated", {(MESSAGES, 30): 'Kein Blatt "Vorlage".'},
             "lost '\"Master\"'"),
            ("a file name translated", {("[Language Strings For frm_HeaderDataSetup]", 14):
                                        "Liste in Kopfdaten.cfg schreiben"},
             "lost 'HeaderData.cfg'"),
            ("a line left in English", {(STATUS, 13): "Event mode ON"},
             "StatusBar line 13 reads as in English: 'Event mode ON'"),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                sections = self.translated()
                for (header, number), text in lines.items():
                    if text is None:
                        del sections[header][number - 1]
                    else:
                        sections[header][number - 1] = text
                problems = cl.translation_problems(sections, self.ENGLISH_SECTIONS, self.READ,
                                                   set())
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_allowed_texts_may_read_as_in_english(self):
        sections = self.translated(lines={(STATUS, 13): "Event mode ON"})
        self.assertEqual(cl.translation_problems(sections, self.ENGLISH_SECTIONS, self.READ,
                                                 {"Event mode ON"}), [])

    def test_the_allowed_list_is_read_per_language_with_common_entries(self):
        allowed = cl.allowed_same_texts("# note\n*\tOK\nFrench\tDate\n\nItalian\t&File\n")
        self.assertEqual(allowed["French"], {"OK", "Date"})
        self.assertEqual(allowed["Italian"], {"OK", "&File"})
        self.assertEqual(allowed["Czech"], {"OK"})
        with self.assertRaises(ValueError):
            cl.allowed_same_texts("French Date\n")

    def test_lines_read_come_from_the_line_table(self):
        self.assertIn(12, self.READ["StatusBar"])
        self.assertNotIn(7, self.READ["StatusBar"])
        self.assertNotIn(4, self.READ["MessageBoxen"])
        self.assertIn(5, self.READ["MessageBoxen"])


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
