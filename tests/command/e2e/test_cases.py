"""The scripted cases: one folder of cases/ per run of the command, compared byte for byte.

A case folder holds:

- `args`: the command's arguments, one a line, taken exactly as written (no shell, no
  quoting; an empty line is an empty argument). The command runs in a scratch folder, so
  the arguments name the input and the outputs by plain file names.
- its input: any `input.*` file of the folder is copied into the scratch folder under its
  name; a file named `input` names, on its one line, a shared table of data/ to copy there
  under the table's own name. A case may have neither (a missing input).
- what it expects: `expected.X` for each output `out.X` the run writes (and no other file
  may be written); `expected.stdout` (otherwise standard output must be empty);
  `expected.stderr` where the case checks standard error; `expected.status` (the exit
  status; 0 when absent).

A refused run (a non-zero status) is also run a second time over an existing `-o` file,
which must be left byte for byte as it was.

--update rewrites the expected files of the folders from the command's current output:
every output, standard output when there is some, the status when it is not 0, and
standard error where the case checks it or the run is refused.
"""
import difflib
import os
import shutil

import pytest

from e2e import CASES, DATA, read_bytes

PREVIOUS = b"<previous run's output>\n"
# The files of a folder that say what a run must give beside its outputs.
CHECKS = ("expected.stdout", "expected.stderr", "expected.status")


class Case:
    def __init__(self, name):
        self.name = name
        self.folder = os.path.join(CASES, name)
        text = read_bytes(os.path.join(self.folder, "args")).decode("utf-8")
        self.args = text.split("\n")
        if self.args[-1] == "":
            self.args.pop()  # the break that ends the last line starts no argument
        self.inputs = {}  # name in the scratch folder -> file to copy
        for entry in sorted(os.listdir(self.folder)):
            if entry == "input":
                shared = read_bytes(os.path.join(self.folder, entry)).decode("utf-8").strip()
                self.inputs[shared] = os.path.join(DATA, shared)
            elif entry.startswith("input."):
                self.inputs[entry] = os.path.join(self.folder, entry)

    def path(self, name):
        return os.path.join(self.folder, name)

    def expected(self, name):
        path = self.path(name)
        return read_bytes(path) if os.path.exists(path) else None

    def expected_outputs(self):
        return sorted(e[len("expected."):] for e in os.listdir(self.folder)
                      if e.startswith("expected.") and e not in CHECKS)

    def place_inputs(self, scratch):
        for name, source in self.inputs.items():
            shutil.copyfile(source, os.path.join(scratch, name))

    def output_argument(self):
        """The file named by -o, when it is a plain name in the scratch folder."""
        for option, value in zip(self.args, self.args[1:]):
            if option in ("-o", "--output") and os.path.basename(value) == value:
                return value
        return None


def case_names():
    return sorted(e for e in os.listdir(CASES) if os.path.isdir(os.path.join(CASES, e)))


def visible(line):
    """A line of an output with its control characters and noncharacters spelt out, so
    that a diff shows them instead of acting on the terminal."""
    def shown(c):
        code = ord(c)
        if c == "\t" or (code >= 0x20 and code != 0x7f and not 0x80 <= code <= 0x9f and code not in (0xfffe, 0xffff)):
            return c
        return f"\\x{code:02x}" if code < 0x100 else f"\\u{code:04x}"
    return "".join(map(shown, line))


def lines(data):
    pieces = data.split(b"\n")
    shown = [visible(p.decode("utf-8", "replace")) for p in pieces]
    if pieces[-1] == b"":
        return [s + "\n" for s in shown[:-1]]
    return [s + "\n" for s in shown[:-1]] + [shown[-1] + "  (no line break at the end)\n"]


def difference(what, want, got):
    diff = "".join(difflib.unified_diff(lines(want), lines(got), fromfile=f"{what} (expected)",
                                        tofile=f"{what} (the command's)"))
    return f"{what} differs:\n{diff}"


def written(scratch, inputs):
    return sorted(e for e in os.listdir(scratch) if e not in inputs)


def update_case(case, result, scratch):
    produced = written(scratch, case.inputs)
    for name in case.expected_outputs():
        if f"out.{name}" not in produced:
            os.remove(case.path(f"expected.{name}"))
    for name in produced:
        assert name.startswith("out."), f"the run wrote {name}; outputs are named out.X to be compared"
        shutil.copyfile(os.path.join(scratch, name), case.path("expected." + name[len("out."):]))

    def rewrite(name, data, keep):
        if keep:
            with open(case.path(name), "wb") as f:
                f.write(data)
        elif os.path.exists(case.path(name)):
            os.remove(case.path(name))

    rewrite("expected.stdout", result.stdout, bool(result.stdout))
    rewrite("expected.status", f"{result.returncode}\n".encode(), result.returncode != 0)
    rewrite("expected.stderr", result.stderr,
            result.returncode != 0 or os.path.exists(case.path("expected.stderr")))


def check_case(case, result, scratch, shown):
    problems = []
    status_text = case.expected("expected.status")
    status = int(status_text) if status_text is not None else 0
    if result.returncode != status:
        problems.append(f"exit status {result.returncode}, expected {status}; standard error:\n"
                        + result.stderr.decode("utf-8", "replace"))
    stdout = case.expected("expected.stdout") or b""
    if result.stdout != stdout:
        problems.append(difference("standard output", stdout, result.stdout))
    stderr = case.expected("expected.stderr")
    if stderr is not None and result.stderr != stderr:
        problems.append(difference("standard error", stderr, result.stderr))
    want = [f"out.{name}" for name in case.expected_outputs()]
    produced = written(scratch, case.inputs)
    for name in sorted(set(want) - set(produced)):
        problems.append(f"{name} was not written")
    for name in sorted(set(produced) - set(want)):
        problems.append(f"{name} was written, but the case has no expected.{name[len('out.'):]}"
                        if name.startswith("out.") else f"{name} was left in the folder")
    for name in sorted(set(want) & set(produced)):
        expected = case.expected("expected." + name[len("out."):])
        got = read_bytes(os.path.join(scratch, name))
        if got != expected:
            problems.append(difference(name, expected, got))
    if problems:
        pytest.fail(f"case {case.name}: dyadform {shown}\n\n" + "\n\n".join(problems)
                    + "\n\n(--update rewrites the expected files from the current output)", pytrace=False)


def check_existing_output_kept(case, command, scratch, shown):
    """A refused run over an existing output leaves it as it was and writes nothing else."""
    target = case.output_argument()
    if target is None:
        return
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    case.place_inputs(scratch)
    with open(os.path.join(scratch, target), "wb") as f:
        f.write(PREVIOUS)
    result = command.run(case.args, cwd=scratch)
    assert result.returncode != 0, f"case {case.name}: over an existing {target}, dyadform {shown} succeeded"
    assert read_bytes(os.path.join(scratch, target)) == PREVIOUS, f"case {case.name}: the existing {target} changed"
    assert written(scratch, case.inputs) == [target], f"case {case.name}: files left beside the existing {target}"


@pytest.mark.parametrize("name", case_names())
def test_case(name, command, scratch, update):
    case = Case(name)
    case.place_inputs(scratch)
    result = command.run(case.args, cwd=scratch)
    shown = " ".join(a if a and " " not in a else repr(a) for a in case.args)
    if update:
        update_case(case, result, scratch)
        return
    check_case(case, result, scratch, shown)
    if result.returncode != 0:
        check_existing_output_kept(case, command, scratch, shown)
