#!/usr/bin/python3
"""The dyadform command under hostile input and a failing environment.

Usage: hostile_input.py DYADFORM

Unusual but valid tables must be written so that a real XML parser (expat) reads every
XML output. Invalid input and a failing environment must be refused with a message on
standard error and a non-zero exit, leaving an existing output file byte for byte as it
was and no temporary file behind. Cases that need what the machine does not allow
(mounting a tmpfs, an unprivileged user) are skipped with a message. Prints one line per
case (what it printed, how it ended), then the totals; exits non-zero on any failure.
"""
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import xml.parsers.expat

TOOL = os.path.abspath(sys.argv[1])
OLD_OUTPUT = b'<previous output="kept"/>\n'
# A position in a message: "FILE:LINE:COLUMN:" or "line N".
POSITION = re.compile(r':\d+:\d+:|line \d+')
SANITIZER = re.compile(r'AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer')
# A case that hangs is a failure, not a wait for ever.
GUARD_SECONDS = 600

results = []


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def require(ok, what):
    if not ok:
        raise Failure(what)


def run(args, stdin=None, preexec=None, user=None):
    command = [TOOL] + args
    if user is not None:
        command = ['setpriv', '--reuid=%d' % user.pw_uid, '--regid=%d' % user.pw_gid, '--clear-groups'] + command
    proc = subprocess.run(command, input=stdin if isinstance(stdin, bytes) else None,
                          stdin=None if isinstance(stdin, bytes) else stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec,
                          timeout=GUARD_SECONDS)
    err = proc.stderr.decode('utf-8', 'replace')
    require(not SANITIZER.search(err), 'sanitizer report:\n' + err[-3000:])
    return proc.returncode, proc.stdout, err


def first_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[0] if lines else ''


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
        with open(path, 'rb') as f:
            try:
                parser.ParseFile(f)
            except xml.parsers.expat.ExpatError as e:
                raise Failure('%s is not well-formed XML: %s' % (os.path.basename(path), e))

    def _start(self, name, attrs):
        self.counts[name] = self.counts.get(name, 0) + 1
        if name == 'data':
            self._text = []
        for key in ('label', 'value'):
            if key in attrs:
                self.texts.append(attrs[key])

    def _end(self, name):
        if name == 'data' and self._text is not None:
            self.texts.append(''.join(self._text))
            self._text = None

    def _chars(self, data):
        if self._text is not None:
            self._text.append(data)


def listing(directory):
    return sorted(os.listdir(directory))


def case(name):
    def wrap(fn):
        def runner():
            work = tempfile.mkdtemp(prefix='hostile-')
            try:
                outcome, printed = fn(work)
                results.append((name, 'pass', outcome, printed))
            except Skip as e:
                results.append((name, 'skip', str(e), ''))
            except Failure as e:
                results.append((name, 'FAIL', str(e), ''))
            except subprocess.TimeoutExpired:
                results.append((name, 'FAIL', 'no answer within %d s' % GUARD_SECONDS, ''))
            finally:
                shutil.rmtree(work, ignore_errors=True)
        runner.__name__ = fn.__name__
        CASES.append(runner)
        return fn
    return wrap


CASES = []


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)
    return path


def accepted(work, table, formats=('graphml',), extra=()):
    """Runs the command on `table` once per format; every XML output must parse."""
    source = write(os.path.join(work, 'table.csv'), table)
    summaries = {}
    err = ''
    for fmt in formats:
        out = os.path.join(work, 'out.' + fmt)
        code, _, err = run(['-q', '-o', out] + list(extra) + [source])
        require(code == 0, 'refused a valid table (exit %d): %s' % (code, first_line(err)))
        if fmt in ('graphml', 'gexf', 'svg'):
            summaries[fmt] = XmlSummary(out)
    return summaries, err


def refused(work, args, outdir=None, stdin=None, preexec=None, user=None, message_has=()):
    """Runs the command expecting a refusal; checks the message, the exit code, the
    existing output and the directory it is in."""
    outdir = outdir or os.path.join(work, 'out')
    os.makedirs(outdir, exist_ok=True)
    target = os.path.join(outdir, 'result.graphml')
    if not os.path.exists(target):
        write(target, OLD_OUTPUT)
    before_bytes = open(target, 'rb').read()
    before = listing(outdir)
    args = [a.replace('@OUT@', target) for a in args]
    code, _, err = run(args, stdin=stdin, preexec=preexec, user=user)
    require(code != 0, 'exit 0 for a refused case')
    require(first_line(err).startswith('dyadform:'), 'no clear message: %r' % err[:300])
    for piece in message_has:
        require(re.search(piece, err) is not None, 'message lacks %r: %s' % (piece, first_line(err)))
    require(open(target, 'rb').read() == before_bytes, 'the existing output changed')
    require(listing(outdir) == before, 'files left behind: %s' % sorted(set(listing(outdir)) - set(before)))
    return 'exit %d' % code, first_line(err)


# Unusual but valid tables.

@case('multi-megabyte cell')
def big_cell(work):
    cell = 'x' * (6 << 20) + '\u00e9'
    summaries, err = accepted(work, ('p,q,w\n%s,b,1\na,b,2\n' % cell).encode())
    texts = summaries['graphml'].texts
    require(any(t == cell for t in texts), 'the 6 MiB text did not come back whole')
    return 'exit 0, parsed', first_line(err)


@case('100000 columns')
def many_columns(work):
    n = 100000
    header = ','.join('c%d' % i for i in range(n))
    rows = [','.join(('r%d' % r) if i < 2 else str(i) for i in range(n)) for r in range(3)]
    summaries, err = accepted(work, ('\n'.join([header] + rows) + '\n').encode())
    g = summaries['graphml']
    require(g.counts.get('node') == 6 and g.counts.get('edge') == 3,
            'expected 6 nodes and 3 edges, got %s' % g.counts)
    return 'exit 0, 6 nodes, 3 edges', first_line(err)


@case('cell of only quotes')
def only_quotes(work):
    summaries, err = accepted(work, b'p,q,w\n"""""""","""""",1\n', formats=('graphml', 'gexf'))
    texts = summaries['graphml'].texts
    require('"""' in texts and '""' in texts, 'the quote-only texts are missing: %r' % texts[:20])
    return 'exit 0, texts kept', first_line(err)


@case('control characters and NUL bytes')
def control_characters(work):
    table = (b'p,q,w\n'
             b'"a\x00b","\x01\x02\x03",1\n'
             b'"tab\there","cr\rlf\n",2\n'
             b'"\x1b[31m","\x7f\x0b\x0c\x1f",3\n')
    summaries, err = accepted(work, table, formats=('graphml', 'gexf', 'svg'))
    for fmt in ('graphml', 'gexf'):
        g = summaries[fmt]
        nodes = g.counts.get('node', 0)
        require(nodes == 6, '%s: expected 6 nodes, got %d' % (fmt, nodes))
    return 'exit 0, GraphML, GEXF and SVG parsed', first_line(err)


@case('invalid UTF-8')
def invalid_utf8(work):
    source = write(os.path.join(work, 'table.csv'), b'p,q,w\nok,fine,1\n"\xff\xfe",x,2\nz,"\xc3",3\n')
    out = os.path.join(work, 'out.graphml')
    code, _, err = run(['-q', '-o', out, source])
    if code == 0:
        XmlSummary(out)
        return 'exit 0, written with replacements, parsed', first_line(err)
    require(POSITION.search(err) is not None, 'refused without a line and column: ' + first_line(err))
    require(not os.path.exists(out), 'output left behind')
    require(listing(work) == ['table.csv'], 'files left behind: %s' % listing(work))
    return 'exit %d' % code, first_line(err)


# Invalid input and a failing environment.

@case('ragged row of a million cells')
def ragged_row(work):
    source = write(os.path.join(work, 'table.csv'), b'a,b,c\n1,2,3\n' + b'x,' * 999999 + b'x\n')
    return refused(work, ['-q', '-o', '@OUT@', source], message_has=[POSITION.pattern])


@case('input is a directory')
def directory_input(work):
    folder = os.path.join(work, 'a-folder.csv')
    os.mkdir(folder)
    return refused(work, ['-q', '-o', '@OUT@', folder], message_has=['a-folder.csv'])


@case('input unreadable')
def unreadable_input(work):
    source = write(os.path.join(work, 'secret.csv'), b'a,b\n1,2\n')
    os.chmod(source, 0)
    user = None
    if os.geteuid() == 0:
        # Root reads any file: run the command as an unprivileged user, if there is one.
        if shutil.which('setpriv') is None:
            raise Skip('running as root and setpriv is missing: root reads a mode-000 file')
        try:
            user = pwd.getpwnam('nobody')
        except KeyError:
            raise Skip('running as root and there is no user "nobody"')
        os.chmod(work, 0o777)
        outdir = os.path.join(work, 'out')
        os.makedirs(outdir)
        os.chmod(outdir, 0o777)
        if subprocess.run(['setpriv', '--reuid=%d' % user.pw_uid, '--regid=%d' % user.pw_gid,
                           '--clear-groups', TOOL, '--version'], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            raise Skip('running as root and the command cannot run as "nobody" from here')
    return refused(work, ['-q', '-o', '@OUT@', source], user=user, message_has=['secret.csv'])


def small_table(work):
    return write(os.path.join(work, 'table.csv'), b'p,q,w\na,b,1\nc,d,2\n')


@case('output in a missing folder')
def missing_folder(work):
    source = small_table(work)
    out = os.path.join(work, 'no-such-folder', 'out.graphml')
    code, _, err = run(['-q', '-o', out, source])
    require(code != 0, 'exit 0')
    require(first_line(err).startswith('dyadform:') and 'no-such-folder' in err, 'unclear message: ' + err[:300])
    require(not os.path.exists(os.path.dirname(out)), 'the folder was made')
    require(listing(work) == ['table.csv'], 'files left behind: %s' % listing(work))
    return 'exit %d' % code, first_line(err)


def mount_tmpfs(directory, size):
    if os.geteuid() != 0 or shutil.which('mount') is None:
        return False
    return subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=%s' % size, 'tmpfs', directory],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def unmount(directory):
    subprocess.run(['umount', directory], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@case('output in a read-only folder')
def read_only_folder(work):
    source = small_table(work)
    outdir = os.path.join(work, 'out')
    os.mkdir(outdir)
    if os.geteuid() != 0:
        write(os.path.join(outdir, 'result.graphml'), OLD_OUTPUT)
        os.chmod(outdir, 0o555)
        try:
            return refused(work, ['-q', '-o', '@OUT@', source], outdir=outdir, message_has=['result.graphml|out'])
        finally:
            os.chmod(outdir, 0o755)
    # Root writes into any folder whatever its mode: a read-only mount stops it.
    if not mount_tmpfs(outdir, '1m'):
        raise Skip('running as root and mounting a tmpfs is not permitted here')
    try:
        write(os.path.join(outdir, 'result.graphml'), OLD_OUTPUT)
        if subprocess.run(['mount', '-o', 'remount,ro', outdir], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            raise Skip('remounting the tmpfs read-only is not permitted here')
        return refused(work, ['-q', '-o', '@OUT@', source], outdir=outdir, message_has=['result.graphml|out'])
    finally:
        unmount(outdir)


@case('full disk')
def full_disk(work):
    # About 600 KiB of GraphML into a 64 KiB file system.
    rows = ''.join('person-%05d,event-%05d,%d\n' % (i, i % 97, i) for i in range(5000))
    source = write(os.path.join(work, 'table.csv'), ('p,q,w\n' + rows).encode())
    outdir = os.path.join(work, 'out')
    os.mkdir(outdir)
    if not mount_tmpfs(outdir, '64k'):
        raise Skip('mounting a small tmpfs is not permitted here')
    try:
        return refused(work, ['-q', '-o', '@OUT@', source], outdir=outdir,
                       message_has=['space|result.graphml'])
    finally:
        unmount(outdir)


@case('standard input closed')
def stdin_closed(work):
    return refused(work, ['-q', '-o', '@OUT@', '-'], preexec=lambda: os.close(0))


@case('standard input ends inside a quoted cell')
def stdin_cut(work):
    # The writer stops in the middle of a row, inside a quoted cell, and closes the pipe.
    return refused(work, ['-q', '-o', '@OUT@', '-'], stdin=b'p,q,w\na,b,1\n"c,d', message_has=[POSITION.pattern])


@case('standard input ends in the middle of a row')
def stdin_short_row(work):
    return refused(work, ['-q', '-o', '@OUT@', '-'], stdin=b'p,q,w\na,b,1\nc,d', message_has=[POSITION.pattern])


@case('standard error and output closed')
def std_streams_closed(work):
    # Nothing the command opens may take the place of a closed standard descriptor: the
    # file written must be the one an ordinary run writes.
    source = small_table(work)
    plain = os.path.join(work, 'plain.graphml')
    code, _, err = run(['-o', plain, source])
    require(code == 0, 'an ordinary run failed: ' + first_line(err))
    closed = os.path.join(work, 'closed.graphml')

    def close_streams():
        os.close(1)
        os.close(2)
    code, _, _ = run(['-o', closed, source], preexec=close_streams)
    require(code == 0, 'exit %d with standard error closed' % code)
    require(open(closed, 'rb').read() == open(plain, 'rb').read(), 'the output differs from an ordinary run')
    return 'exit 0, same output', ''


def main():
    for runner in CASES:
        runner()
    width = max(len(r[0]) for r in results)
    for name, status, outcome, printed in results:
        line = '%-4s  %-*s  %s' % (status, width, name, outcome)
        if printed:
            line += '  | ' + printed
        print(line)
    passed = sum(1 for r in results if r[1] == 'pass')
    failed = sum(1 for r in results if r[1] == 'FAIL')
    skipped = sum(1 for r in results if r[1] == 'skip')
    print('hostile input: %d passed, %d failed, %d skipped' % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
