"""Compressed tables read by their content, whatever their names, and compressed outputs:
each codec against the plain table's output, several members or frames one after the
other, truncated, corrupt and empty streams, positions of the decompressed text."""
import bz2
import functools
import gzip
import lzma
import os
import re
import shutil
import subprocess

import pytest

from e2e import EXAMPLE, read_bytes


def zstd(data):
    assert shutil.which("zstd"), "zstd is missing (make deps installs it)"
    return subprocess.run(["zstd", "-q", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout


def unzstd(data):
    return subprocess.run(["zstd", "-q", "-d", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout


def xz(data):
    return lzma.compress(data, preset=1)


CODECS = {
    "gzip": (gzip.compress, gzip.decompress, ".gz"),
    "zstd": (zstd, unzstd, ".zst"),
    "xz": (xz, lzma.decompress, ".xz"),
    "bzip2": (bz2.compress, bz2.decompress, ".bz2"),
}


@functools.lru_cache(maxsize=None)
def compressed(codec, table):
    return CODECS[codec][0](TABLES[table])


def big_table():
    """About 5 MB: more than the reader's and the decoder's buffers hold."""
    rows = [f"u{i % 9973},m{(i * 7) % 4099},{i % 5}.5\n" for i in range(250000)]
    return ("user,movie,stars\n" + "".join(rows)).encode()


TABLES = {"southern": read_bytes(EXAMPLE), "big": big_table()}


def convert(command, scratch, name, data, args=("-f", "csv")):
    path = os.path.join(scratch, name)
    with open(path, "wb") as f:
        f.write(data)
    return command.run(["-q", path, *args], cwd=scratch)


@pytest.mark.parametrize("table", TABLES)
@pytest.mark.parametrize("codec", CODECS)
def test_each_codec_reads_as_the_plain_table(command, scratch, codec, table):
    extension = CODECS[codec][2]
    plain = convert(command, scratch, "t.csv", TABLES[table])
    assert plain.returncode == 0, plain.stderr
    # By content: the same bytes under the codec's name, under a plain name, and piped.
    for name in ("t.csv" + extension, "t.csv"):
        got = convert(command, scratch, name, compressed(codec, table))
        assert (got.returncode, got.stdout) == (0, plain.stdout), got.stderr
    piped = command.run(["-q", "-", "-f", "csv"], stdin=compressed(codec, table))
    assert (piped.returncode, piped.stdout) == (0, plain.stdout), piped.stderr


@pytest.mark.parametrize("codec", CODECS)
def test_members_one_after_the_other_read_as_one_text(command, scratch, codec):
    compress = CODECS[codec][0]
    data = TABLES["big"]
    cut = data.index(b"\n", len(data) // 3) + 1
    # Cut between rows and inside a row: the text goes on across the members.
    joined = compress(data[:cut]) + compress(data[cut:cut + 1000]) + compress(data[cut + 1000:])
    plain = convert(command, scratch, "t.csv", data)
    got = convert(command, scratch, "t.csv.z", joined)
    assert (got.returncode, got.stdout) == (0, plain.stdout), got.stderr


@pytest.mark.parametrize("codec", CODECS)
def test_truncated_and_corrupt_streams_are_errors_with_their_place(command, scratch, codec):
    data = compressed(codec, "big")
    name = "t.csv" + CODECS[codec][2]
    out = os.path.join(scratch, "out.csv")
    with open(out, "wb") as f:
        f.write(b"before\n")
    cut = len(data) // 2
    truncated = convert(command, scratch, name, data[:cut], ("-o", out))
    assert truncated.returncode == 1
    assert truncated.stderr.decode() == (
        f"dyadform: {os.path.join(scratch, name)}: the {codec} data stops at byte {cut}, the end of the file, "
        f"before the end of its stream, after {truncated_text(truncated)} bytes of text; the file is truncated "
        "(an interrupted copy or download?): fetch or make it again\n")
    # Nothing but its own checks can tell the end of a stream: the last byte matters too.
    short = convert(command, scratch, name, data[:-1], ("-o", out))
    assert short.returncode == 1 and b"is truncated" in short.stderr, short.stderr

    damaged = bytearray(data)
    for k in range(cut, cut + 16):
        damaged[k] ^= 0x55
    corrupt = convert(command, scratch, name, bytes(damaged), ("-o", out))
    assert corrupt.returncode == 1
    place = re.search(rb"the " + codec.encode() + rb" data is corrupt at or before byte (\d+) of the file \(.+\), "
                      rb"after (\d+) bytes of text; the file is damaged", corrupt.stderr)
    assert place, corrupt.stderr
    # Where decoding stopped: at the damage or after it, within the stream.
    assert cut <= int(place.group(1)) <= len(data)
    assert read_bytes(out) == b"before\n"
    assert sorted(os.listdir(scratch)) == ["out.csv", name]


def truncated_text(result):
    return int(re.search(rb"after (\d+) bytes of text", result.stderr).group(1))


def test_bytes_after_the_stream_are_refused(command, scratch):
    data = gzip.compress(TABLES["southern"])
    got = convert(command, scratch, "t.csv.gz", data + b"\n\n")
    assert got.returncode == 1
    assert got.stderr.decode().endswith(
        f"t.csv.gz: the gzip data ends at byte {len(data)} of the file, and the bytes after it are not another "
        "gzip member; remove them, or fetch or make the file again\n")


@pytest.mark.parametrize("codec", CODECS)
def test_compressed_empty_file_is_the_empty_table(command, scratch, codec):
    compress = CODECS[codec][0]
    plain = convert(command, scratch, "e.csv", b"")
    got = convert(command, scratch, "e.csv", compress(b""))
    assert plain.returncode == got.returncode == 1
    assert got.stderr == plain.stderr
    assert b"e.csv:1:1: the input is empty" in got.stderr


@pytest.mark.parametrize("codec", CODECS)
def test_positions_are_those_of_the_decompressed_text(command, scratch, codec):
    compress = CODECS[codec][0]
    table = b"a,b,c\n\xc3\xa9t\xc3\xa9,y,1\n\n\"multi\nline\",z,2\nq,r\n"
    plain = convert(command, scratch, "p.csv", table)
    got = convert(command, scratch, "p.csv", compress(table))
    assert plain.returncode == got.returncode == 1
    assert got.stderr == plain.stderr
    assert b"p.csv:6:4: this row has 2 cells" in got.stderr


def test_tab_separated_by_the_name_under_the_codec(command, scratch):
    got = convert(command, scratch, "t.tsv.gz", gzip.compress(b"a\tb\nx\ty\n"))
    assert got.returncode == 0, got.stderr
    assert got.stdout.splitlines()[1].startswith(b"x,y,0,x->y")


@pytest.mark.parametrize("codec", CODECS)
def test_output_compressed_by_its_name(command, scratch, codec):
    _, decompress, extension = CODECS[codec]
    plain_nodes = os.path.join(scratch, "plain-nodes.csv")
    plain = command.convert(["-q", EXAMPLE, "-f", "csv", "--nodes", plain_nodes])
    out = os.path.join(scratch, "edges.csv" + extension)
    nodes = os.path.join(scratch, "nodes.csv" + extension)
    written = command.convert([EXAMPLE, "-o", out, "--nodes", nodes])
    assert decompress(read_bytes(out)) == plain.stdout
    assert decompress(read_bytes(nodes)) == read_bytes(plain_nodes)
    os.remove(plain_nodes)
    assert f"written to {out} (csv, {codec})" in written.stderr.decode()
    # The command reads its own output back.
    again = command.convert(["-q", out, "--part1", "source", "--part2", "target", "-f", "csv"])
    assert again.stdout.splitlines()[1].startswith(b"Evelyn Jefferson,E1,1,Evelyn Jefferson->E1")
    assert sorted(os.listdir(scratch)) == sorted([os.path.basename(out), os.path.basename(nodes)])


def test_compress_option_and_a_refused_run_leaves_the_file(command, scratch):
    piped = command.convert(["-q", EXAMPLE, "-f", "json", "--compress", "xz"])
    plain = command.convert(["-q", EXAMPLE, "-f", "json"])
    assert lzma.decompress(piped.stdout) == plain.stdout
    out = os.path.join(scratch, "g.graphml.gz")
    with open(out, "wb") as f:
        f.write(b"old")
    refused = command.run([EXAMPLE, "-o", out, "--part1", "nothing"])
    assert refused.returncode == 1
    assert read_bytes(out) == b"old"
    assert os.listdir(scratch) == ["g.graphml.gz"]
    command.convert(["-q", EXAMPLE, "-o", out])
    assert gzip.decompress(read_bytes(out)).startswith(b"<?xml")
    bad = command.run([EXAMPLE, "--compress", "rar"])
    assert (bad.returncode, bad.stderr) == (2, b'dyadform: --compress takes gzip, zstd, xz, bzip2 or none (got "rar")\n')


def test_a_zstd_window_past_the_default_limit_is_told_and_can_be_allowed(command, tmp_path):
    # Made from a pipe, the frame's size is not known beforehand: its window is all of
    # what --long asks.
    plain = read_bytes(EXAMPLE)
    packed = subprocess.run(["zstd", "-q", "-c", "--long=28"], input=plain, stdout=subprocess.PIPE,
                            check=True).stdout
    source = tmp_path / "t.csv.zst"
    source.write_bytes(packed)
    refused = command.run([str(source), "-f", "csv"])
    assert refused.returncode == 1
    assert refused.stderr.decode() == (
        f"dyadform: {source}: the zstd data needs a window of 256 MiB (as zstd --long=28 makes), more than the "
        "128 MiB the decoder allows by default; allow it with DYADFORM_ZSTD_WINDOW_LOG=28 in the environment (the "
        "decoder may then hold up to 256 MiB), or decompress it first with zstd -d --long=28\n")
    # Both ways offered work.
    allowed = command.convert(["-q", str(source), "-f", "csv"], env={"DYADFORM_ZSTD_WINDOW_LOG": "28"})
    assert allowed.stdout == command.convert(["-q", EXAMPLE, "-f", "csv"]).stdout
    assert subprocess.run(["zstd", "-q", "-d", "-c", "--long=28", str(source)], stdout=subprocess.PIPE,
                          check=True).stdout == plain


@pytest.mark.parametrize("value", ["99", "abc", "26", "28x", "-28"])
def test_a_wrong_zstd_window_limit_is_refused_when_zstd_is_read(command, tmp_path, value):
    source = tmp_path / "t.csv.zst"
    source.write_bytes(subprocess.run(["zstd", "-q", "-c"], input=read_bytes(EXAMPLE), stdout=subprocess.PIPE,
                                      check=True).stdout)
    refused = command.run([str(source), "-f", "csv"], env={"DYADFORM_ZSTD_WINDOW_LOG": value})
    assert (refused.returncode, refused.stdout) == (2, b"")
    assert refused.stderr.decode() == (
        f"dyadform: DYADFORM_ZSTD_WINDOW_LOG={value} is no zstd window limit: give a base-2 logarithm from 27 "
        "(128 MiB, the default) to 31 (2 GiB), or unset it\n")
    # Input in no other codec reads no zstd window; an empty value is no value.
    assert command.convert(["-q", EXAMPLE, "-f", "csv"], env={"DYADFORM_ZSTD_WINDOW_LOG": value}).stdout
    for allowed in ("", "27", "31"):
        assert command.convert(["-q", str(source), "-f", "csv"], env={"DYADFORM_ZSTD_WINDOW_LOG": allowed}).stdout


def test_a_name_that_says_otherwise(command, scratch):
    # Compressed under a plain name: written, with a warning that -q silences.
    out = os.path.join(scratch, "x.mtx")
    told = command.convert([EXAMPLE, "--compress", "zstd", "-o", out])
    assert told.stderr.decode().startswith(
        f"dyadform: warning: {out}: compressed with zstd (--compress) under a name without .zst, which readers "
        f"that go by the name take for plain mtx; name it {out}.zst to say so\n")
    assert read_bytes(out).startswith(b"\x28\xb5\x2f\xfd")
    assert command.convert(["-q", EXAMPLE, "--compress", "zstd", "-o", out]).stderr == b""
    # Under another codec's name: refused before anything is written.
    other = os.path.join(scratch, "x.mtx.gz")
    refused = command.run([EXAMPLE, "--compress", "zstd", "-o", other])
    assert refused.returncode == 2
    assert refused.stderr.decode() == (
        f'dyadform: --compress zstd and the name "{other}" disagree (.gz is gzip); name the file '
        f"{os.path.join(scratch, 'x.mtx.zst')}, or leave --compress out to compress by the name\n")
    assert os.listdir(scratch) == ["x.mtx"]
