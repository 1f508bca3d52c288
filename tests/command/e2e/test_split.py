"""--split and --trim beyond the case folders (split-*): separators of several characters,
empty values, what --trim strips, and the summary without --split.

papers.csv: "Smith; Jones",p1 / Smith,"p2;p3" / "Jones ;Lee","p3;p4" (years 2001-2003)."""
import csv
import io
import os

from e2e import fixture


def test_separator_of_several_characters_and_empty_values(command):
    # "; " splits "Smith; Jones" but not "Jones ;Lee"; an empty value between two
    # separators is a record of its own, and a row without a separator stays one record.
    data = b'a,b\n"x; y","p"\n"x; ; z",q\n"w;v",r\n'
    result = command.run(["-", "-f", "csv", "--split", "a=; "], stdin=data)
    assert result.returncode == 0, result.stderr
    rows = list(csv.reader(io.StringIO(result.stdout.decode())))
    assert [r[:2] for r in rows[1:]] == [["x", "p"], ["y", "p"], ["x", "q"], ["", "q"], ["z", "q"], ["w;v", "r"]]
    assert "3 rows read as 6 records; 5 + 3 nodes" in result.stderr.decode()


def test_trim_strips_white_space_only(command):
    data = b'a,b\n" x\t;\xc2\xa0y ;z",p\n'
    result = command.run(["-", "-f", "csv", "--split", "a=;", "--trim", "-q"], stdin=data)
    assert result.returncode == 0, result.stderr
    rows = list(csv.reader(io.StringIO(result.stdout.decode())))
    # A no-break space is not white space to --trim.
    assert [r[0] for r in rows[1:]] == ["x", "\u00a0y", "z"]


def test_summary_without_split_names_no_records(command, scratch):
    result = command.convert([fixture("papers.csv"), "-o", os.path.join(scratch, "p.csv")])
    assert "dyadform: 3 rows read; 3 + 3 nodes (author, paper), 3 edges" in result.stderr.decode()
