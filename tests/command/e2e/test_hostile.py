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
import stat
import subprocess
import xml.parsers.expat

import pytest

from e2e import read_csv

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


# Files that are no table are named for what they are, with a step that works.

def zip_of(name, data):
    import io
    import zipfile
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(name, data)
    return packed.getvalue()


TABLE_TEXT = "p,q,w\nAnna,E1,1\nBéla,E2,2\n"
# A fixed pattern of bytes of no known kind, most of them control characters.
NOISE = bytes((k * 37 + 11) % 256 for k in range(4096))

NOT_TABLES = [
    ("program", None, "an ELF program or shared library, not a CSV table", None),
    ("zip", zip_of("t.csv", TABLE_TEXT), "a zip archive", ["unzip", "-p", "@IN@", "t.csv"]),
    ("utf16", TABLE_TEXT.encode("utf-16"), "UTF-16 text (little-endian)",
     ["iconv", "-f", "UTF-16", "-t", "UTF-8", "@IN@"]),
    ("utf16be-unmarked", TABLE_TEXT.encode("utf-16-be"), "UTF-16 text (big-endian, without a byte-order mark)",
     ["iconv", "-f", "UTF-16BE", "-t", "UTF-8", "@IN@"]),
    ("lz4", b"\x04\x22\x4d\x18\x64\x40\xa7" + NOISE, "compressed with lz4, which this command does not read", None),
    ("pdf", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n" + NOISE, "a PDF document", None),
    ("noise", NOISE, "binary data, not a text table", None),
]


@pytest.mark.parametrize("data, what, step", [case[1:] for case in NOT_TABLES], ids=[case[0] for case in NOT_TABLES])
def test_a_file_that_is_no_table_is_named(command, scratch, data, what, step):
    source = command.path if data is None else write(os.path.join(scratch, "input.csv"), data)
    code, _, err = run(command, ["-q", "-o", os.path.join(scratch, "out.graphml"), source])
    assert code == 1 and f": this is {what}" in err, err
    assert "latin1" not in err, err
    assert len(err.splitlines()) == 1, err
    if step is not None:
        # The step offered gives a table the command reads.
        if shutil.which(step[0]) is None:
            pytest.skip(f"{step[0]} is not installed")
        converted = subprocess.run([a.replace("@IN@", source) for a in step], capture_output=True, check=True).stdout
        result = command.convert(["-q", "-", "-f", "csv"], stdin=converted)
        assert b"Anna,E1" in result.stdout and "Béla,E2".encode() in result.stdout


@pytest.mark.parametrize("header", ["ÿþú,q,w", "ÿþ,q,w", "þÿ,q,w"])
def test_latin1_that_starts_like_a_utf16_mark_is_told_as_latin1(command, scratch, header):
    # "\xff\xfe" is also the mark of UTF-16: the advice is the one whose step works.
    source = write(os.path.join(scratch, "input.csv"), (header + TABLE_TEXT[5:]).encode("latin-1"))
    code, _, err = run(command, ["-q", "-o", os.path.join(scratch, "out.graphml"), source])
    assert code == 1 and "UTF-16" not in err and "iconv -f latin1 -t utf-8" in err, err
    if shutil.which("iconv") is None:
        pytest.skip("iconv is not installed")
    converted = subprocess.run(["iconv", "-f", "latin1", "-t", "utf-8", source], capture_output=True,
                               check=True).stdout
    result = command.convert(["-q", "-", "-f", "csv"], stdin=converted)
    assert b"Anna,E1" in result.stdout and "Béla,E2".encode() in result.stdout


def test_a_table_whose_header_starts_like_a_sign_is_read(command, scratch):
    # "PAR1" and "%PDF-" are signs only once the input fails as text.
    for header in (b"PAR1,b\n", b"%PDF-x,b\n"):
        source = write(os.path.join(scratch, "t.csv"), header + b"x,y\n")
        command.convert(["-q", source, "-f", "csv"])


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


def nobody():
    """The unprivileged user the command is run as where root would pass every check, or
    a skip when there is none or setpriv is missing."""
    if os.geteuid() != 0:
        pytest.skip("needs root, to make files of another user")
    if shutil.which("setpriv") is None:
        pytest.skip("setpriv is missing")
    try:
        return pwd.getpwnam("nobody")
    except KeyError:
        pytest.skip('there is no user "nobody"')


def as_user(user):
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"]


def shared_folder(scratch):
    """A sticky folder anyone may write to, like /tmp."""
    os.chmod(scratch, 0o755)
    folder = os.path.join(scratch, "shared")
    os.mkdir(folder)
    os.chmod(folder, 0o1777)
    return folder


# Outputs that are not regular files: written in place, or refused; never replaced.

# The machine's own /dev is never the target: a command that replaced devices would break
# the machine for everything else. Devices and links of the same kinds are made in a folder
# of the test's own that, like /dev, only root may write to.

def private_devices(scratch):
    if os.geteuid() != 0:
        pytest.skip("making device files needs root")
    os.chmod(scratch, 0o755)
    folder = os.path.join(scratch, "dev")
    os.mkdir(folder, 0o755)
    os.mknod(os.path.join(folder, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    os.mknod(os.path.join(folder, "full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    os.symlink("/proc/self/fd/1", os.path.join(folder, "stdout"))
    return folder


@pytest.mark.parametrize("name, code, message", [
    ("null", 0, None),
    ("full", 1, "cannot write: No space left on device"),
])
def test_character_device_written_in_place(command, scratch, name, code, message):
    source = small_table(scratch)
    folder = private_devices(scratch)
    device = os.path.join(folder, name)
    before = os.stat(device)
    entries = listing(folder)
    status, _, err = run(command, ["-q", "--format", "csv", "-o", device, source])
    assert status == code, err
    if message:
        assert f"{device}: {message}" in err
    after = os.stat(device)
    assert (after.st_ino, after.st_rdev, after.st_mode) == (before.st_ino, before.st_rdev, before.st_mode), \
        f"{device} was replaced"
    assert listing(folder) == entries, "a temporary was left beside the device"


def test_standard_output_by_name(command, scratch):
    # A link to /proc/self/fd/1, as /dev/stdout is, leads to the pipe the test reads:
    # written in place.
    source = small_table(scratch)
    os.chmod(source, 0o644)
    folder = private_devices(scratch)
    stdout = os.path.join(folder, "stdout")
    status, out, err = run(command, ["-q", "--format", "csv", "-o", stdout, source])
    assert status == 0, err
    assert out.startswith(b"source,target"), out[:100]
    user = None
    if shutil.which("setpriv") is not None:
        try:
            user = pwd.getpwnam("nobody")
        except KeyError:
            user = None
    if user is not None:
        # Another user reaches the same pipe the same way, and never creates a file in the
        # folder, which it may not write.
        status, out, err = run(command, ["-q", "--format", "csv", "-o", stdout, source], user=user)
        assert "cannot create a file" not in err, err
        assert status == 0 and out.startswith(b"source,target"), err
    assert sorted(os.listdir(folder)) == ["full", "null", "stdout"]


def test_fifo_written_in_place(command, scratch):
    source = small_table(scratch)
    fifo = os.path.join(scratch, "graph.csv")
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
    status, _, err = run(command, ["-q", "-o", fifo, source])
    received = reader.communicate(timeout=60)[0]
    assert status == 0, err
    assert received.startswith(b"source,target") and b"a->b" in received, received[:200]
    assert os.path.exists(fifo) and os.stat(fifo).st_mode & 0o170000 == 0o010000, "the FIFO was replaced"
    assert listing(scratch) == ["graph.csv", "table.csv"], listing(scratch)


def test_socket_refused(command, scratch):
    import socket
    source = small_table(scratch)
    path = os.path.join(scratch, "graph.graphml")
    listener = socket.socket(socket.AF_UNIX)
    try:
        listener.bind(path)
    except OSError as e:
        pytest.skip(f"cannot make a socket here: {e}")
    try:
        status, _, err = run(command, ["-q", "-o", path, source])
    finally:
        listener.close()
    assert status == 1 and "is a socket" in err, err
    assert listing(scratch) == ["graph.graphml", "table.csv"], listing(scratch)


def test_block_device_refused(command, scratch):
    # A block device of its own, made in a private tmpfs, never a disk of the machine.
    if os.geteuid() != 0 or shutil.which("unshare") is None or shutil.which("mknod") is None:
        pytest.skip("needs root and unshare to make a block device in a private mount")
    source = small_table(scratch)
    folder = os.path.join(scratch, "dev")
    os.mkdir(folder)
    script = (f'mount -t tmpfs tmpfs "{folder}" && mknod "{folder}/disk" b 7 250 && '
              f'"{command.path}" -q --format csv -o "{folder}/disk" "{source}"; echo "exit $?"; ls -A "{folder}"')
    done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script],
                          capture_output=True, timeout=60)
    lines = done.stdout.decode().split()
    if not lines or not lines[0] == "exit":
        pytest.skip("a private mount namespace is not permitted here: " + done.stderr.decode()[:200])
    assert lines[:2] == ["exit", "1"] and "is a block device" in done.stderr.decode(), done
    assert lines[2:] == ["disk"], f"files left beside the device: {lines[2:]}"


# Modes and links: only the permission bits of a regular file that is replaced.

def test_set_id_bits_never_copied(command, scratch):
    source = small_table(scratch)
    target = write(os.path.join(scratch, "out.csv"), b"old\n")
    os.chmod(target, 0o6755)
    status, _, err = run(command, ["-q", "-o", target, source])
    assert status == 0, err
    assert os.stat(target).st_mode & 0o7777 == 0o755, oct(os.stat(target).st_mode)


def test_link_planted_in_a_shared_folder_is_not_followed(command, scratch):
    user = nobody()
    folder = shared_folder(scratch)
    source = small_table(scratch)
    bait = write(os.path.join(folder, ".bait"), b"bait\n")
    link = os.path.join(folder, "report.csv")
    os.symlink(".bait", link)
    for path in (bait, link):
        os.lchown(path, user.pw_uid, user.pw_gid)
    os.chmod(bait, 0o6777)  # after the change of owner, which clears set-id bits
    status, _, err = run(command, ["-q", "-o", link, source])
    assert status == 1 and "not followed" in err, err
    with open(bait, "rb") as f:
        assert f.read() == b"bait\n", "the planted file was written"
    assert os.stat(bait).st_mode & 0o7777 == 0o6777
    assert sorted(os.listdir(folder)) == [".bait", "report.csv"], os.listdir(folder)


def test_own_link_followed_with_its_permission_bits(command, scratch):
    source = small_table(scratch)
    real = write(os.path.join(scratch, "real.csv"), b"old\n")
    os.chmod(real, 0o640)
    link = os.path.join(scratch, "link.csv")
    os.symlink("real.csv", link)
    status, _, err = run(command, ["-q", "-o", link, source])
    assert status == 0, err
    assert os.path.islink(link), "the link was replaced"
    with open(real, "rb") as f:
        assert f.read().startswith(b"source,target")
    assert os.stat(real).st_mode & 0o7777 == 0o640


# Outputs that would destroy data: refused before anything is read.

TABLE = b"p,q,w\na,b,1\nc,d,2\n"


def gzipped(data):
    import gzip
    return gzip.compress(data, mtime=0)


# (input, its bytes, arguments, what the message names); the folder holds "t.csv" and the
# links and names each case makes.
@pytest.mark.parametrize("input_name, data, args, named", [
    ("t.csv", TABLE, ["-f", "csv", "-o", "t.csv"], "--output t.csv"),
    ("t.csv", TABLE, ["-f", "csv", "-o", "link.csv"], "--output link.csv"),
    ("link.csv", TABLE, ["-f", "csv", "-o", "t.csv"], "--output t.csv"),
    ("t.csv", TABLE, ["-f", "csv", "-o", "hard.csv"], "--output hard.csv"),
    ("t.csv", TABLE, ["-f", "csv", "-o", "e.csv", "--nodes", "link.csv"], "--nodes link.csv"),
    ("t.csv.gz", gzipped(TABLE), ["-f", "csv", "-o", "t.csv.gz"], "--output t.csv.gz"),
    ("-", TABLE, ["-f", "csv", "-o", "link.csv"], "--output link.csv"),
], ids=["same-name", "output-a-link", "input-a-link", "hard-link", "nodes", "compressed", "standard-input"])
def test_output_that_is_the_input_refused(command, scratch, input_name, data, args, named):
    table = "t.csv.gz" if input_name == "t.csv.gz" else "t.csv"
    write(os.path.join(scratch, table), data)
    os.symlink(table, os.path.join(scratch, "link.csv"))
    os.link(os.path.join(scratch, table), os.path.join(scratch, "hard.csv"))
    before = listing(scratch)
    stdin = open(os.path.join(scratch, table), "rb") if input_name == "-" else subprocess.DEVNULL
    try:
        result = subprocess.run([command.path, *args, input_name], stdin=stdin, capture_output=True, cwd=scratch)
    finally:
        if stdin is not subprocess.DEVNULL:
            stdin.close()
    err = result.stderr.decode(errors="replace")
    assert result.returncode == 2, err
    assert f"dyadform: {named} is the input table" in err and "name another file for the output" in err, err
    with open(os.path.join(scratch, table), "rb") as f:
        assert f.read() == data, "the input table changed"
    assert listing(scratch) == before, f"files left behind: {sorted(set(listing(scratch)) - set(before))}"


def test_standard_output_appending_to_the_input_refused(command, scratch):
    source = write(os.path.join(scratch, "t.csv"), TABLE)
    with open(source, "ab") as out:
        result = subprocess.run([command.path, "-f", "csv", source], stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.PIPE)
    assert result.returncode == 2 and b"standard output is the input table" in result.stderr, result.stderr
    with open(source, "rb") as f:
        assert f.read() == TABLE


def test_node_list_through_a_link_to_the_output_not_made_yet(command, scratch):
    # n.csv leads to o.csv, which does not exist yet: both would land in o.csv, the node
    # list over the edge list.
    source = small_table(scratch)
    os.symlink("o.csv", os.path.join(scratch, "n.csv"))
    code, _, err = run(command, ["-f", "csv", "--nodes", os.path.join(scratch, "n.csv"),
                                 "-o", os.path.join(scratch, "o.csv"), source])
    assert code == 2 and "name the same file" in err, err
    assert listing(scratch) == ["n.csv", "table.csv"], listing(scratch)


def test_read_only_output_refused(command, scratch):
    # Refused whoever runs the command: as root (the rename would replace it regardless
    # of its mode), and as another user where the test can run one.
    source = small_table(scratch)
    os.chmod(scratch, 0o755)
    os.chmod(source, 0o644)
    target = write(os.path.join(scratch, "kept.csv"), b"kept\n")
    os.chmod(target, 0o444)
    users = [None]
    if os.geteuid() == 0 and shutil.which("setpriv") is not None:
        try:
            user = pwd.getpwnam("nobody")
            os.chown(target, user.pw_uid, user.pw_gid)
            os.chmod(target, 0o444)
            os.chmod(scratch, 0o777)
            users.append(user)
        except KeyError:
            pass
    for user in users:
        code, _, err = run(command, ["-q", "-o", target, source], user=user)
        assert code == 1 and f"{target}: is read-only" in err, err
        with open(target, "rb") as f:
            assert f.read() == b"kept\n"
    assert listing(scratch) == ["kept.csv", "table.csv"], listing(scratch)


# Standard output that cannot be written fails the run, whatever the run writes there.

STANDARD_OUTPUT_RUNS = {
    "graph": ["-q", "@TABLE@"],
    "version": ["--version"],
    "help": ["--help"],
    "list": ["--list"],
    "estimate": ["-q", "--estimate", "--project", "part1", "@TABLE@"],
}


# How standard output fails, and what the message then says.
STANDARD_OUTPUT_FAULTS = {
    "closed": "closed",
    "full": "No space left on device",
    # A reader gone from the pipe, for a caller that ignores SIGPIPE (the command then
    # inherits it ignored); where SIGPIPE is not ignored, it ends the command.
    "broken-pipe": "Broken pipe",
}


@pytest.mark.parametrize("what", sorted(STANDARD_OUTPUT_RUNS))
@pytest.mark.parametrize("how", sorted(STANDARD_OUTPUT_FAULTS))
def test_standard_output_that_cannot_be_written(command, scratch, what, how):
    source = small_table(scratch)
    args = [a.replace("@TABLE@", source) for a in STANDARD_OUTPUT_RUNS[what]]
    if how == "closed":
        result = command.run(args, preexec_fn=lambda: os.close(1))
    elif how == "full":
        full = os.path.join(private_devices(scratch), "full")
        with open(full, "wb") as out:
            result = subprocess.run([command.path, *args], stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.PIPE)
    else:
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = subprocess.run([command.path, *args], stdin=subprocess.DEVNULL, stdout=writer,
                                    stderr=subprocess.PIPE, restore_signals=False)
        finally:
            os.close(writer)
    err = result.stderr.decode(errors="replace")
    assert result.returncode == 1, f"exit {result.returncode}: {err}"
    assert first_line(err).startswith("dyadform:"), err
    assert STANDARD_OUTPUT_FAULTS[how] in err, err
    assert "written to standard output" not in err, err


def test_file_size_limit_on_standard_output(command, scratch):
    import resource
    source = slow_table(scratch)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    with open(os.path.join(scratch, "out.graphml"), "wb") as out:
        result = subprocess.run([command.path, "-q", source], stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.PIPE, preexec_fn=limit)
    assert result.returncode == 1 and b"File too large" in result.stderr, (result.returncode, result.stderr)


# Several outputs: all or nothing.

def test_two_outputs_all_or_nothing(command, scratch):
    # The node list's folder lets nobody replace the old list; the edge list's folder is
    # sticky and the old edge list another user's: its rename would fail. Neither file
    # may change.
    user = nobody()
    os.chmod(scratch, 0o755)
    source = small_table(scratch)
    os.chmod(source, 0o644)
    mine = os.path.join(scratch, "mine")
    os.mkdir(mine)
    os.chown(mine, user.pw_uid, user.pw_gid)
    nodes = write(os.path.join(mine, "nodes.csv"), b"old nodes\n")
    os.chown(nodes, user.pw_uid, user.pw_gid)
    folder = shared_folder(scratch)
    edges = write(os.path.join(folder, "edges.csv"), b"old edges\n")
    os.chmod(edges, 0o666)
    status, _, err = run(command, ["-q", "-o", edges, "--nodes", nodes, source], user=user)
    assert status == 1 and "edges.csv: cannot replace the file" in err, err
    for path, old in ((nodes, b"old nodes\n"), (edges, b"old edges\n")):
        with open(path, "rb") as f:
            assert f.read() == old, f"{os.path.basename(path)} changed"
    assert os.listdir(mine) == ["nodes.csv"] and os.listdir(folder) == ["edges.csv"]


def test_pair_waits_for_another_run_between_its_renames(command, scratch):
    # The test stands for another run that has put its edge list in place and not yet its
    # node list: it holds the folder's lock. The command must wait and then put its own
    # pair in place, never its edge list before and its node list after the other's.
    import fcntl
    import time
    if not os.path.exists("/proc/locks"):
        pytest.skip("no /proc/locks to see the command wait")
    source = small_table(scratch)
    folder = os.path.join(scratch, "out")
    os.mkdir(folder)
    edges = write(os.path.join(folder, "edges.csv"), b"other edges\n")
    nodes = write(os.path.join(folder, "nodes.csv"), b"old nodes\n")
    held = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(held, fcntl.LOCK_EX)
        proc = subprocess.Popen([command.path, "-q", "-o", edges, "--nodes", nodes, source],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        inode = f":{os.stat(folder).st_ino} "
        waiting = False
        while proc.poll() is None and not waiting:
            with open("/proc/locks") as locks:
                waiting = any("-> FLOCK" in line and f" {proc.pid} " in line and inode in line for line in locks)
            time.sleep(0.01)
        assert waiting, f"the command did not wait for the lock (exit {proc.returncode})"
        with open(edges, "rb") as f:
            assert f.read() == b"other edges\n", "the edge list was replaced while another run held the folder"
        write(nodes, b"other nodes\n")
    finally:
        os.close(held)
    _, err = proc.communicate(timeout=GUARD_SECONDS)
    assert proc.returncode == 0, err.decode(errors="replace")
    assert read_csv(edges)[0][:2] == ["source", "target"] and read_csv(nodes)[0][0] == "id"
    assert listing(folder) == ["edges.csv", "nodes.csv"]


# Names of 248 to 255 bytes are valid; past the folder's limit the message says so.

@pytest.mark.parametrize("length", [248, 251, 255])
def test_long_output_names(command, scratch, length):
    source = small_table(scratch)
    name = "n" * (length - 4) + ".csv"
    status, _, err = run(command, ["-q", "-o", os.path.join(scratch, name), source])
    assert status == 0, err
    assert listing(scratch) == sorted([name, "table.csv"])


def test_output_name_too_long(command, scratch):
    source = small_table(scratch)
    name = "n" * 252 + ".csv"
    status, _, err = run(command, ["-q", "-o", os.path.join(scratch, name), source])
    assert status == 1 and "the file name is 256 bytes long" in err and "at most 255" in err, err
    assert listing(scratch) == ["table.csv"]


# Signals that end the process remove the temporary.

SLOW_ROWS = 400000


def slow_table(work):
    rows = "".join(f"person-{i},event-{i % 5000},{i}\n" for i in range(SLOW_ROWS))
    return write(os.path.join(work, "big.csv"), ("p,q,w\n" + rows).encode())


def test_ctrl_c_while_writing_ends_the_run_in_the_write(command, scratch):
    # The edge list goes to a FIFO whose reader takes its first block and then reads no
    # more: the command is held inside a write when Ctrl-C comes, and must end there,
    # removing the node list's temporary, rather than wait to write on.
    import signal
    source = slow_table(scratch)
    outdir = os.path.join(scratch, "out")
    os.mkdir(outdir)
    fifo = os.path.join(outdir, "edges.csv")
    os.mkfifo(fifo)
    nodes = os.path.join(outdir, "nodes.csv")
    proc = subprocess.Popen([command.path, "-q", "-o", fifo, "--nodes", nodes, source], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(fifo, "rb") as reader:
        assert reader.read(4096).startswith(b"source,target")
        proc.send_signal(signal.SIGINT)
        proc.wait(timeout=60)
    assert proc.returncode == -signal.SIGINT, proc.stderr.read()
    assert listing(outdir) == ["edges.csv"]


@pytest.mark.parametrize("name", ["SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGTERM"])
def test_signal_leaves_no_temporary(command, scratch, name):
    import signal
    import time
    with open(slow_table(scratch), "rb") as f:
        table = f.read()
    outdir = os.path.join(scratch, "out")
    os.mkdir(outdir)
    target = write(os.path.join(outdir, "result.graphml"), OLD_OUTPUT)
    proc = subprocess.Popen([command.path, "-q", "-o", target, "-"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # Half the table, the rest held back: the run is reading, however fast the machine,
    # when the signal comes once the temporary exists.
    proc.stdin.write(table[:len(table) // 2])
    proc.stdin.flush()
    deadline = time.monotonic() + 60
    while len(os.listdir(outdir)) < 2 and proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.005)
    assert len(os.listdir(outdir)) == 2, listing(outdir)
    proc.send_signal(getattr(signal, name))
    try:
        proc.stdin.close()
    except BrokenPipeError:
        pass
    proc.wait(timeout=60)
    proc.stderr.close()
    assert proc.returncode == -getattr(signal, name), f"exit {proc.returncode}"
    assert listing(outdir) == ["result.graphml"], f"left behind: {listing(outdir)}"
    with open(target, "rb") as f:
        assert f.read() == OLD_OUTPUT


def test_file_size_limit_fails_with_a_message(command, scratch):
    import resource
    source = slow_table(scratch)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
    refused(command, scratch, ["-q", "-o", "@OUT@", source], preexec=limit, message_has=["File too large"])


@pytest.mark.parametrize("compressed", [False, True], ids=["plain", "gzip"])
def test_out_of_memory(command, scratch, compressed):
    import gzip
    import resource
    limit_bytes = 400 << 20

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))
    probe = subprocess.run([command.path, "--version"], preexec_fn=limit, capture_output=True)
    if probe.returncode != 0:
        pytest.skip("the command does not start under an address space limit (a sanitizer build)")
    if not compressed:
        # About 50 MB of distinct texts: well past 400 MiB once read, built and run.
        rows = "".join(f"person-{i:09d}-{'x' * 20},event-{i:09d}-{'y' * 20},{i}\n" for i in range(800000))
        data = ("p,q,w\n" + rows).encode()
        source = write(os.path.join(scratch, "huge.csv"), data)
        refused(command, scratch, ["-q", "--format", "csv", "-o", "@OUT@", "--nodes", "@OUT@.nodes.csv", source],
                preexec=limit,
                message_has=["out of memory while", "MiB", "smaller table",
                             re.escape(f"(the table is {round(len(data) / 2**20):,} MiB on disk)")])
        return
    # A few hundred KiB on disk, of 150 MiB of text: its size on disk says nothing of the
    # table ("0 MiB"), and the text read is told.
    source = write(os.path.join(scratch, "huge.csv.gz"), gzip.compress(b"p,q,w\n" + b"person-x,event-y,1\n" * 8000000))
    on_disk = os.path.getsize(source)
    assert on_disk < 1 << 20
    refused(command, scratch, ["-q", "--format", "csv", "-o", "@OUT@", "--nodes", "@OUT@.nodes.csv", source],
            preexec=limit,
            message_has=["out of memory while", "smaller table",
                         re.escape(f"(the table is {-(-on_disk // 1024):,} KiB on disk, gzip, with "),
                         re.escape(" MiB of text read)")])


def test_out_of_memory_in_one_huge_cell(command, scratch):
    """A cell larger than the memory left is the memory's fault: said as such, not in the
    CSV library's words about its buffer."""
    import resource
    limit_bytes = 400 << 20

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))
    probe = subprocess.run([command.path, "--version"], preexec_fn=limit, capture_output=True)
    if probe.returncode != 0:
        pytest.skip("the command does not start under an address space limit (a sanitizer build)")
    # One cell of 450 MiB of NUL bytes, in a sparse file that takes no room on disk.
    source = os.path.join(scratch, "huge-cell.csv")
    with open(source, "wb") as f:
        f.write(b"p,q\n")
        f.truncate(450 << 20)
    refused(command, scratch, ["-q", "-o", "@OUT@", source], preexec=limit,
            message_has=[r"^dyadform: out of memory while reading \(the table is 450 MiB on disk\)", "smaller table"])


# Plugins: only regular files are opened, and libraries that do not load are told.

def test_plugin_folder_with_a_fifo_and_junk(command, scratch):
    folder = os.path.join(scratch, "plugins")
    os.mkdir(folder)
    os.mkfifo(os.path.join(folder, "libblocking.so"))
    write(os.path.join(folder, "libjunk.so"), b"not a library\n")
    source = small_table(scratch)
    out = os.path.join(scratch, "out.graphml")
    code, _, err = run(command, ["--plugins", folder, "-o", out, source])
    assert code == 0, err
    assert "dyadform: warning: some plugin libraries did not load" in err, err
    assert "libblocking.so: not a regular file" in err and "libjunk.so" in err, err
    code, _, err = run(command, ["-q", "--plugins", folder, "-o", out, source])
    assert code == 0 and err == "", err


def test_many_broken_plugins_are_counted_past_the_first(command, scratch):
    folder = os.path.join(scratch, "plugins")
    os.mkdir(folder)
    for k in range(300):
        write(os.path.join(folder, f"libjunk{k:03d}.so"), b"not a library\n")
    source = small_table(scratch)
    code, _, err = run(command, ["--plugins", folder, "-o", os.path.join(scratch, "out.graphml"), source])
    assert code == 0, err
    named = [line for line in err.splitlines() if "libjunk" in line]
    assert len(named) == 20 and "libjunk000.so" in named[0] and "libjunk019.so" in named[-1], named
    assert "... and 280 more libraries that did not load" in err, err
    # The warning's heading, the twenty, the count and the summary.
    assert len(err.splitlines()) == 23, err


# A crafted name cannot print a line that seems the command's own: every line break a
# message quotes is shown as \n.
FORGED = "\ndyadform: 3 rows read; written to forged.graphml (graphml)"


@pytest.mark.parametrize("args, lines", [
    (["@DIR@/missing" + FORGED + ".csv"], 1),
    (["--plugins", "@DIR@/no-folder" + FORGED, "@TABLE@"], 1),
    (["--plugins", "@DIR@/plugins" + FORGED, "@TABLE@", "-o", "@DIR@/o.graphml"], 3),
    (["-d", "\n", "@TABLE@"], 1),
    (["-f", "csv" + FORGED, "@TABLE@"], 1),
    (["--part1", "p" + FORGED, "@TABLE@"], 1),
    (["@TABLE@", "-o", "@DIR@/o" + FORGED], 1),
], ids=["input", "plugins-missing", "plugins-failing", "delimiter", "format", "column", "output"])
def test_a_line_break_in_a_quoted_name_is_shown_escaped(command, scratch, args, lines):
    source = small_table(scratch)
    plugins = os.path.join(scratch, "plugins" + FORGED)
    os.mkdir(plugins)
    write(os.path.join(plugins, "libjunk.so"), b"not a library\n")
    args = [a.replace("@DIR@", scratch).replace("@TABLE@", source) for a in args]
    _, _, err = run(command, args)
    assert len(err.splitlines()) == lines, err
    assert not any(line.startswith("dyadform: 3 rows read") for line in err.splitlines()), err
    assert "\\n" in err, err


def test_plugin_met_twice_warns_under_quiet_rule(command, scratch):
    plugin = os.path.join(os.path.dirname(os.path.dirname(command.path)), "lib", "marvola", "plugins",
                          "libdyadform-4.8.0.so")
    folder = os.path.join(scratch, "plugins")
    os.mkdir(folder)
    shutil.copy(plugin, os.path.join(folder, "libdyadform-copy.so"))
    source = small_table(scratch)
    out = os.path.join(scratch, "out.graphml")
    code, _, err = run(command, ["--plugins", folder, "-o", out, source])
    assert code == 0, err
    assert re.search(r'^dyadform: warning: .*"Dyadform" is already registered', err, re.M), err
    code, _, err = run(command, ["-q", "--plugins", folder, "-o", out, source])
    assert code == 0 and err == "", err


# Messages show what they quote in a visible form, and cut long lists.

@pytest.mark.parametrize("column, shown", [
    ("\x1b]0;owned\x07", "\\x1b]0;owned\\x07"),
    ("a\x00b", "a\\x00b"),
    ("\ufeffid", "\\u{FEFF}id"),
    ("\u202eevil", "\\u{202E}evil"),
], ids=["title-escape", "nul", "bom", "bidi-override"])
def test_message_escapes_what_it_quotes(command, scratch, column, shown):
    # The column name comes back in the list of columns; a name given on the command line
    # (no NUL there) comes back as the missing one.
    source = write(os.path.join(scratch, "table.csv"), b"p,q," + column.encode() + b"\na,b,1\n")
    out = os.path.join(scratch, "o.graphml")
    code, _, err = run(command, ["-q", "-o", out, "--part1", "missing", source])
    assert code == 1 and shown in err, err
    if "\x00" not in column:
        code, _, err = run(command, ["-q", "-o", out, "--part1", "x" + column, source])
        assert code == 1 and "x" + shown in err, err
    for raw_char in ("\x1b", "\x00", "\ufeff", "\u202e", "\ufffd"):
        assert raw_char not in err, repr(err)


def test_message_escapes_invalid_bytes_of_a_file_name(command, scratch):
    name = os.path.join(scratch.encode(), b"bad-\xff\x1b[2J.csv")
    with open(name, "wb") as f:
        f.write(b"p,q,w\na,b,1\n")
    result = command.run([b"-q".decode(), "--part1", "nope", "-o", os.path.join(scratch, "o.graphml"),
                          os.fsdecode(name)])
    err = result.stderr
    assert result.returncode == 1
    assert b"bad-\\xff\\x1b[2J.csv" in err, err
    assert b"\x1b" not in err and b"\xff" not in err, err


def test_long_column_list_is_cut(command, scratch):
    n = 100000
    source = write(os.path.join(scratch, "wide.csv"),
                   (",".join(f"c{i}" for i in range(n)) + "\n" + ",".join("x" for _ in range(n)) + "\n").encode())
    code, _, err = run(command, ["-q", "-o", os.path.join(scratch, "o.graphml"), "--part1", "missing", source])
    assert code == 1
    assert "(and 99,980 more)" in err, err[:500]
    assert len(err) < 2000, f"a message of {len(err)} characters"


# A table that changes while it is read is refused.

def test_input_changed_during_the_run(command, scratch):
    source = slow_table(scratch)
    # Written to a pipe that is not read yet: the run is held in its writing, after the
    # table was read and before it is looked at again, however fast the machine.
    proc = subprocess.Popen([command.path, "-q", source], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    assert proc.stdout.read(1) == b"<"
    with open(source, "ab") as f:
        f.write(b"late,row,1\n")
    _, err = proc.communicate(timeout=120)
    err = err.decode(errors="replace")
    assert proc.returncode == 1 and "the file changed while it was read" in err, err
    assert listing(scratch) == ["big.csv"], listing(scratch)


def test_input_truncated_while_it_is_read(command, scratch):
    import pty
    import termios
    import time
    source = slow_table(scratch)
    size = os.path.getsize(source)
    # Standard error is a terminal whose output is stopped: the run's first progress draw,
    # made as soon as the reader has its first block of 4 MiB, waits there until the table
    # is cut, however fast the machine.
    master, slave = pty.openpty()
    termios.tcflow(slave, termios.TCOOFF)
    proc = subprocess.Popen([command.path, "-o", os.path.join(scratch, "out.graphml"), source],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
    block = 4 << 20
    assert size > block + 1000
    deadline = time.monotonic() + 120
    while proc.poll() is None and time.monotonic() < deadline:
        with open(f"/proc/{proc.pid}/io") as f:
            if int(dict(line.split(": ") for line in f.read().splitlines())["rchar"]) >= block:
                break
        time.sleep(0.005)
    assert proc.poll() is None
    # Cut in the middle of a row past the first block: after the first cell of a row.
    with open(source, "rb") as f:
        f.seek(block + 1000)
        rest = f.read(200)
    cut = block + 1000 + rest.index(b"\n") + 1
    cut += rest[cut - block - 1000:].index(b",") + 1
    os.truncate(source, cut)
    termios.tcflow(slave, termios.TCOON)
    os.close(slave)
    seen = b""
    while True:
        try:
            piece = os.read(master, 65536)
        except OSError:
            break
        if not piece:
            break
        seen += piece
    os.close(master)
    assert proc.wait(timeout=120) == 1
    text = seen.decode(errors="replace")
    assert f"the file changed while it was read (it shrank from {size:,} to {cut:,} bytes)" in text, text
    assert "cells but the header has" not in text, text
    assert listing(scratch) == ["big.csv"], listing(scratch)
