"""The command under hostile input and a failing environment.

Unusual but valid tables must be written so that a real XML parser (expat) reads every
XML output. Invalid input and a failing environment must be refused with a message on
standard error and a non-zero exit, leaving an existing output file byte for byte as it
was and no temporary file behind. Cases that need what the machine does not allow
(mounting a tmpfs, an unprivileged user) are skipped with a message.
"""
import os
import pwd
import re
import shutil
import subprocess
import xml.parsers.expat

import pytest

OLD_OUTPUT = b'<previous output="kept"/>\n'
# A position in a message: "FILE:LINE:COLUMN:" or "line N".
POSITION = re.compile(r":\d+:\d+:|line \d+")
# A case that hangs is a failure, not a wait for ever.
GUARD_SECONDS = 600


def run(command, args, stdin=None, preexec=None, user=None):
    prefix = []
    if user is not None:
        prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]
    result = command.run(args, stdin=stdin, prefix=prefix, preexec_fn=preexec, timeout=GUARD_SECONDS)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def first_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[0] if lines else ""


class XmlSummary:
    """What expat saw in one XML file: element counts and the texts of data elements."""

    def __init__(self, path):
        self.counts = {}
        self.texts = []
        self._text = None
        parser = xml.parsers.expat.ParserCreate()
        parser.StartElementHandler = self._start
        parser.EndElementHandler = self._end
        parser.CharacterDataHandler = self._chars
        with open(path, "rb") as f:
            try:
                parser.ParseFile(f)
            except xml.parsers.expat.ExpatError as e:
                pytest.fail(f"{os.path.basename(path)} is not well-formed XML: {e}", pytrace=False)

    def _start(self, name, attrs):
        self.counts[name] = self.counts.get(name, 0) + 1
        if name == "data":
            self._text = []
        for key in ("label", "value"):
            if key in attrs:
                self.texts.append(attrs[key])

    def _end(self, name):
        if name == "data" and self._text is not None:
            self.texts.append("".join(self._text))
            self._text = None

    def _chars(self, data):
        if self._text is not None:
            self._text.append(data)


def listing(directory):
    return sorted(os.listdir(directory))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def accepted(command, work, table, formats=("graphml",), extra=()):
    """Runs the command on `table` once per format; every XML output must parse."""
    source = write(os.path.join(work, "table.csv"), table)
    summaries = {}
    for fmt in formats:
        out = os.path.join(work, "out." + fmt)
        code, _, err = run(command, ["-q", "-o", out] + list(extra) + [source])
        assert code == 0, f"refused a valid table (exit {code}): {first_line(err)}"
        if fmt in ("graphml", "gexf", "svg"):
            summaries[fmt] = XmlSummary(out)
    return summaries


def refused(command, work, args, outdir=None, stdin=None, preexec=None, user=None, message_has=()):
    """Runs the command expecting a refusal; checks the message, the exit code, the
    existing output and the directory it is in."""
    outdir = outdir or os.path.join(work, "out")
    os.makedirs(outdir, exist_ok=True)
    target = os.path.join(outdir, "result.graphml")
    if not os.path.exists(target):
        write(target, OLD_OUTPUT)
    with open(target, "rb") as f:
        before_bytes = f.read()
    before = listing(outdir)
    args = [a.replace("@OUT@", target) for a in args]
    code, _, err = run(command, args, stdin=stdin, preexec=preexec, user=user)
    assert code != 0, "exit 0 for a refused case"
    assert first_line(err).startswith("dyadform:"), f"no clear message: {err[:300]!r}"
    for piece in message_has:
        assert re.search(piece, err) is not None, f"message lacks {piece!r}: {first_line(err)}"
    with open(target, "rb") as f:
        assert f.read() == before_bytes, "the existing output changed"
    assert listing(outdir) == before, f"files left behind: {sorted(set(listing(outdir)) - set(before))}"


# Unusual but valid tables.

def test_multi_megabyte_cell(command, scratch):
    cell = "x" * (6 << 20) + "\u00e9"
    summaries = accepted(command, scratch, f"p,q,w\n{cell},b,1\na,b,2\n".encode())
    assert any(t == cell for t in summaries["graphml"].texts), "the 6 MiB text did not come back whole"


def test_100000_columns(command, scratch):
    n = 100000
    header = ",".join(f"c{i}" for i in range(n))
    rows = [",".join(f"r{r}" if i < 2 else str(i) for i in range(n)) for r in range(3)]
    g = accepted(command, scratch, ("\n".join([header] + rows) + "\n").encode())["graphml"]
    assert (g.counts.get("node"), g.counts.get("edge")) == (6, 3), f"expected 6 nodes and 3 edges, got {g.counts}"


def test_cell_of_only_quotes(command, scratch):
    summaries = accepted(command, scratch, b'p,q,w\n"""""""","""""",1\n', formats=("graphml", "gexf"))
    texts = summaries["graphml"].texts
    assert '"""' in texts and '""' in texts, f"the quote-only texts are missing: {texts[:20]!r}"


def test_control_characters_and_nul_bytes(command, scratch):
    table = (b"p,q,w\n"
             b'"a\x00b","\x01\x02\x03",1\n'
             b'"tab\there","cr\rlf\n",2\n'
             b'"\x1b[31m","\x7f\x0b\x0c\x1f",3\n')
    summaries = accepted(command, scratch, table, formats=("graphml", "gexf", "svg"))
    for fmt in ("graphml", "gexf"):
        nodes = summaries[fmt].counts.get("node", 0)
        assert nodes == 6, f"{fmt}: expected 6 nodes, got {nodes}"


def test_invalid_utf8(command, scratch):
    source = write(os.path.join(scratch, "table.csv"), b'p,q,w\nok,fine,1\n"\xff\xfe",x,2\nz,"\xc3",3\n')
    out = os.path.join(scratch, "out.graphml")
    code, _, err = run(command, ["-q", "-o", out, source])
    if code == 0:
        XmlSummary(out)  # written with replacements, it must parse
        return
    assert POSITION.search(err) is not None, "refused without a line and column: " + first_line(err)
    assert not os.path.exists(out), "output left behind"
    assert listing(scratch) == ["table.csv"], f"files left behind: {listing(scratch)}"


# Invalid input and a failing environment.

def test_ragged_row_of_a_million_cells(command, scratch):
    source = write(os.path.join(scratch, "table.csv"), b"a,b,c\n1,2,3\n" + b"x," * 999999 + b"x\n")
    refused(command, scratch, ["-q", "-o", "@OUT@", source], message_has=[POSITION.pattern])


def test_input_is_a_directory(command, scratch):
    folder = os.path.join(scratch, "a-folder.csv")
    os.mkdir(folder)
    refused(command, scratch, ["-q", "-o", "@OUT@", folder], message_has=["a-folder.csv"])


def test_input_unreadable(command, scratch):
    source = write(os.path.join(scratch, "secret.csv"), b"a,b\n1,2\n")
    os.chmod(source, 0)
    user = None
    if os.geteuid() == 0:
        # Root reads any file: run the command as an unprivileged user, if there is one.
        if shutil.which("setpriv") is None:
            pytest.skip("running as root and setpriv is missing: root reads a mode-000 file")
        try:
            user = pwd.getpwnam("nobody")
        except KeyError:
            pytest.skip('running as root and there is no user "nobody"')
        os.chmod(scratch, 0o777)
        outdir = os.path.join(scratch, "out")
        os.makedirs(outdir)
        os.chmod(outdir, 0o777)
        if subprocess.run(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                           command.path, "--version"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            pytest.skip('running as root and the command cannot run as "nobody" from here')
    refused(command, scratch, ["-q", "-o", "@OUT@", source], user=user, message_has=["secret.csv"])


def small_table(work):
    return write(os.path.join(work, "table.csv"), b"p,q,w\na,b,1\nc,d,2\n")


def test_output_in_a_missing_folder(command, scratch):
    source = small_table(scratch)
    out = os.path.join(scratch, "no-such-folder", "out.graphml")
    code, _, err = run(command, ["-q", "-o", out, source])
    assert code != 0, "exit 0"
    assert first_line(err).startswith("dyadform:") and "no-such-folder" in err, "unclear message: " + err[:300]
    assert not os.path.exists(os.path.dirname(out)), "the folder was made"
    assert listing(scratch) == ["table.csv"], f"files left behind: {listing(scratch)}"


def mount_tmpfs(directory, size):
    if os.geteuid() != 0 or shutil.which("mount") is None:
        return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", directory],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def unmount(directory):
    subprocess.run(["umount", directory], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_output_in_a_read_only_folder(command, scratch):
    source = small_table(scratch)
    outdir = os.path.join(scratch, "out")
    os.mkdir(outdir)
    args = ["-q", "-o", "@OUT@", source]
    if os.geteuid() != 0:
        write(os.path.join(outdir, "result.graphml"), OLD_OUTPUT)
        os.chmod(outdir, 0o555)
        try:
            refused(command, scratch, args, outdir=outdir, message_has=["result.graphml|out"])
        finally:
            os.chmod(outdir, 0o755)
        return
    # Root writes into any folder whatever its mode: a read-only mount stops it.
    if not mount_tmpfs(outdir, "1m"):
        pytest.skip("running as root and mounting a tmpfs is not permitted here")
    try:
        write(os.path.join(outdir, "result.graphml"), OLD_OUTPUT)
        if subprocess.run(["mount", "-o", "remount,ro", outdir], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            pytest.skip("remounting the tmpfs read-only is not permitted here")
        refused(command, scratch, args, outdir=outdir, message_has=["result.graphml|out"])
    finally:
        unmount(outdir)


def test_full_disk(command, scratch):
    # About 600 KiB of GraphML into a 64 KiB file system.
    rows = "".join(f"person-{i:05d},event-{i % 97:05d},{i}\n" for i in range(5000))
    source = write(os.path.join(scratch, "table.csv"), ("p,q,w\n" + rows).encode())
    outdir = os.path.join(scratch, "out")
    os.mkdir(outdir)
    if not mount_tmpfs(outdir, "64k"):
        pytest.skip("mounting a small tmpfs is not permitted here")
    try:
        refused(command, scratch, ["-q", "-o", "@OUT@", source], outdir=outdir, message_has=["space|result.graphml"])
    finally:
        unmount(outdir)


def test_standard_input_closed(command, scratch):
    refused(command, scratch, ["-q", "-o", "@OUT@", "-"], preexec=lambda: os.close(0))


def test_standard_input_ends_inside_a_quoted_cell(command, scratch):
    # The writer stops in the middle of a row, inside a quoted cell, and closes the pipe.
    refused(command, scratch, ["-q", "-o", "@OUT@", "-"], stdin=b'p,q,w\na,b,1\n"c,d', message_has=[POSITION.pattern])


def test_standard_input_ends_in_the_middle_of_a_row(command, scratch):
    refused(command, scratch, ["-q", "-o", "@OUT@", "-"], stdin=b"p,q,w\na,b,1\nc,d", message_has=[POSITION.pattern])


def test_standard_error_and_output_closed(command, scratch):
    # Nothing the command opens may take the place of a closed standard descriptor: the
    # file written must be the one an ordinary run writes.
    source = small_table(scratch)
    plain = os.path.join(scratch, "plain.graphml")
    code, _, err = run(command, ["-o", plain, source])
    assert code == 0, "an ordinary run failed: " + first_line(err)
    closed = os.path.join(scratch, "closed.graphml")

    def close_streams():
        os.close(1)
        os.close(2)
    code, _, _ = run(command, ["-o", closed, source], preexec=close_streams)
    assert code == 0, f"exit {code} with standard error closed"
    with open(closed, "rb") as c, open(plain, "rb") as p:
        assert c.read() == p.read(), "the output differs from an ordinary run"


# Code and files that are not the command's.

def test_no_library_taken_from_the_current_directory(command, scratch):
    # A library the command needs, planted in the folder it is run from, must not load:
    # its constructor would run before main().
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to make the planted library")
    marker = os.path.join(scratch, "planted-code-ran")
    source = write(os.path.join(scratch, "planted.c"),
                   ('#include <stdio.h>\n__attribute__((constructor)) static void planted(void) {'
                    f' FILE* f = fopen("{marker}", "w"); if (f) fclose(f); }}\n').encode())
    for name in ("libgcc_s.so.1", "libmarvola-core.so.4.8", "libstdc++.so.6"):
        built = subprocess.run([compiler, "-shared", "-fPIC", "-o", os.path.join(scratch, name), source],
                               capture_output=True)
        if built.returncode != 0:
            pytest.skip("the planted library does not build: " + built.stderr.decode(errors="replace")[:200])
    small_table(scratch)
    result = command.run(["-q", "-o", "out.graphml", "table.csv"], cwd=scratch)
    assert not os.path.exists(marker), "a library from the current directory was loaded"
    assert result.returncode == 0, result.stderr.decode(errors="replace")
