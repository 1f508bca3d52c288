"""The same bytes on one thread and on eight: every case folder of cases/ run both ways
(outputs, standard output and error, exit status), and tables large enough that the
writers' chunks and the projection's ranges are many, in every format."""
import os
import random
import shutil

import pytest

from e2e import read_bytes, write_table
from test_cases import Case, case_names


def run_in(command, folder, args, place):
    os.makedirs(folder)
    place(folder)
    result = command.run(args, cwd=folder)
    files = {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}
    return result.returncode, result.stdout, result.stderr, files


def same_both_ways(command, scratch, args, place, what):
    one = run_in(command, os.path.join(scratch, "one"), ["--threads", "1"] + args, place)
    eight = run_in(command, os.path.join(scratch, "eight"), ["--threads", "8"] + args, place)
    assert one[0] == eight[0], f"{what}: exit status {one[0]} on one thread, {eight[0]} on eight"
    assert one[1] == eight[1], f"{what}: standard output differs"
    assert one[2] == eight[2], f"{what}: standard error differs:\n{one[2]!r}\n{eight[2]!r}"
    assert sorted(one[3]) == sorted(eight[3]), f"{what}: files {sorted(one[3])} and {sorted(eight[3])}"
    for name in one[3]:
        assert one[3][name] == eight[3][name], f"{what}: {name} differs between one thread and eight"
    return one


@pytest.mark.parametrize("name", case_names())
def test_case_on_eight_threads(name, command, scratch):
    case = Case(name)
    same_both_ways(command, scratch, case.args, case.place_inputs, f"case {name}")


def crowd(path, rows, seed):
    """Authors and papers with a long tail, texts to escape, some values missing."""
    rng = random.Random(seed)
    authors = [f"author {i}" if i % 7 else f"a<{i}>&\"q\", {i}" for i in range(rows // 8)]
    papers = [f"paper {i}" for i in range(rows // 5)]
    table = []
    for r in range(rows):
        # Half the records by a few prolific authors, half by anyone.
        pick = int(rng.paretovariate(1.2)) - 1 if r % 2 else rng.randrange(len(authors))
        author = authors[min(pick, len(authors) - 1)]
        paper = papers[rng.randrange(len(papers))]
        value = "" if r % 11 == 0 else f"{rng.randrange(1, 50) / 4}"
        table.append([author, paper, value, f"{rng.randrange(1990, 2021)}-0{rng.randrange(1, 10)}-1{rng.randrange(10)}"])
    write_table(path, ["author", "paper", "score", "day"], table)


FORMATS = ["graphml", "gexf", "json", "csv", "dot", "net", "mtx", "html"]
# The results whose writing and walk are cut: the two-part graph, merged or not, with
# its node list, and the projections with what filters their edges.
RESULTS = [
    [],
    ["--edges", "merge", "--aggregate", "sum", "--nodes", "out.nodes.csv"],
    ["--time", "day"],
    ["--time", "day", "--edges", "merge", "--gexf-version", "1.3"],
    ["--project", "part1", "--nodes", "out.nodes.csv"],
    ["--project", "part2", "--weight", "newman", "--min-weight", "0.5"],
    ["--project", "part1", "--weight", "product", "--top-k", "3"],
    ["--project", "part1", "--shared", "2"],
    ["--project", "part1", "--backbone", "fixedcol", "--alpha", "0.9", "--correction", "fdr"],
    ["--project", "part1", "--backbone", "fixedrow", "--alpha", "0.5"],
]


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("result", RESULTS, ids=lambda r: " ".join(r) or "two parts")
def test_large_table_on_eight_threads(fmt, result, command, scratch, tmp_path_factory):
    if "--nodes" in result and fmt not in ("csv", "net", "mtx"):
        pytest.skip("the node list goes with the CSV, Pajek and Matrix Market formats")
    if "--gexf-version" in result and fmt != "gexf":
        pytest.skip("the GEXF version goes with GEXF")
    table = tmp_path_factory.getbasetemp() / "crowd.csv"
    if not table.exists():
        crowd(table, 30000, 7)

    def place(folder):
        shutil.copyfile(table, os.path.join(folder, "t.csv"))

    args = ["-q", "t.csv", "-o", f"out.{fmt}"] + result
    status, _, stderr, files = same_both_ways(command, scratch, args, place, " ".join(args))
    # The refusal of a format (the HTML view's size) is compared too; the runs that
    # succeed have written something to compare.
    if status == 0:
        assert len(files[f"out.{fmt}"]) > 1000, stderr
