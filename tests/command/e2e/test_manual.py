"""The manual page and the shell completions made from the option table: the page
renders without a warning and names every option --help names, describes every format
with the readers it was checked with, and its examples print what they show when typed
in a shell; the completions load in
bash (complete -p dyadform), zsh and fish and offer every option and the fixed values of
an option. They are found where the build tree mirrors the installed layout:
share/man/man1, share/bash-completion/completions, share/zsh/site-functions and
share/fish/vendor_completions.d beside the command's bin/."""
import os
import re
import shutil
import subprocess
import sys

import pytest

from e2e import EXAMPLE, fixture


def shared(command, *path):
    found = os.path.join(os.path.dirname(os.path.dirname(command.path)), "share", *path)
    assert os.path.isfile(found), f"{found} was not made"
    return found


def help_options(command):
    """The long options and the short ones as --help lists them, with their fixed values
    when the help names them."""
    text = command.convert(["--help"]).stdout.decode()
    longs = re.findall(r"^ {2}(?:-\w, )? *--([\w-]+)", text, re.M)
    shorts = re.findall(r"^ {2}-(\w), --", text, re.M)
    assert len(longs) >= 20, text
    return longs, shorts


def manual(command):
    """The page as man shows it, lines unbroken."""
    page = shared(command, "man", "man1", "dyadform.1")
    env = dict(os.environ, MANWIDTH="300", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
    shown = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, env=env, timeout=60)
    assert shown.returncode == 0, shown.stderr
    assert shown.stderr == b"", shown.stderr.decode()
    return shown.stdout.decode()


def section(text, title, level="SH"):
    """The lines of a section (SH, at the margin) or a subsection (SS, indented by 3)."""
    indent = "" if level == "SH" else "   "
    start = re.search(rf"^{indent}{re.escape(title)}$", text, re.M)
    assert start, f"no {title} in the manual"
    end = re.compile(r"^(\S|   \S)" if level == "SS" else r"^\S", re.M).search(text, start.end() + 1)
    return text[start.end():end.start() if end else len(text)].splitlines()


def test_the_manual_renders_and_names_every_option(command):
    text = manual(command)
    for title in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES",
                  "SEE ALSO"):
        assert re.search(rf"^{title}$", text, re.M), title
    for title in ("The table and its graph", "Input", "Output formats"):
        assert re.search(rf"^   {title}$", text, re.M), title
    longs, shorts = help_options(command)
    for name in longs:
        assert re.search(rf"^ +(-\w, )?--{re.escape(name)}\b", text, re.M), f"--{name} is not in the manual"
    for name in shorts:
        assert re.search(rf"^ +-{name}, --", text, re.M), f"-{name} is not in the manual"
    assert "dyadform examples/southern_women.csv -o women.graphml" in text


def test_the_manual_names_the_readers_of_every_format(command):
    # Each format is a tagged paragraph: its names at the margin, its text indented below.
    entries = {}
    name = None
    lines = section(manual(command), "Output formats", "SS")
    for line, following in zip(lines, lines[1:] + [""]):
        if re.match(r"^ {7}\S", line) and following.startswith(" " * 14):
            name = line.split()[0].rstrip(",")
            entries[name] = ""
        elif name and line.startswith(" " * 14):
            # man justifies its lines: the spaces between words vary with the page's width.
            entries[name] += " ".join(line.split()) + " "
    formats = bash_words(command, "-f", "")
    # gv and htm are the other names of dot and html, given with them.
    assert sorted(entries) == sorted(set(formats) - {"gv", "htm"}), entries
    for name, text in entries.items():
        assert re.search(r"\b([Rr]ead|Drawn|Rendered) by \S", text), f"{name}: {text}"


def examples_session(command):
    """The EXAMPLES section's session: each command typed ("$ ...") with the lines it prints."""
    session = []
    for line in section(manual(command), "EXAMPLES"):
        shown = line.strip()
        if line.startswith(" " * 14) and shown.startswith("$ "):
            session.append((shown[2:], []))
        elif line.startswith(" " * 14) and session:
            session[-1][1].append(shown)
    assert len(session) >= 8, session
    return session


def test_the_manual_examples_print_what_they_show(command, scratch):
    # Typed in the source tree: the tables where the page says they are, the command and
    # the interpreter with networkx first on PATH.
    os.mkdir(os.path.join(scratch, "examples"))
    shutil.copy(EXAMPLE, os.path.join(scratch, "examples"))
    for table in ("papers.csv", "ratings.csv"):
        shutil.copy(fixture(table), scratch)
    tools = os.path.join(scratch, "tools")
    os.mkdir(tools)
    os.symlink(sys.executable, os.path.join(tools, "python3"))
    env = {name: value for name, value in os.environ.items() if name != "MARVOLA_PLUGIN_PATH"}
    env["PATH"] = os.pathsep.join([tools, os.path.dirname(command.path), env.get("PATH", "/usr/bin:/bin")])
    for typed, expected in examples_session(command):
        done = subprocess.run(["sh", "-c", typed], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        assert done.returncode == 0, (typed, done.stdout.decode())
        assert done.stdout.decode().splitlines() == expected, typed


def bash(command, script):
    completion = shared(command, "bash-completion", "completions", "dyadform")
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", f"source '{completion}'\n{script}"],
                          capture_output=True, timeout=60)
    assert done.returncode == 0 and done.stderr == b"", done.stderr.decode()
    return [line for line in done.stdout.decode().splitlines() if line]


def bash_words(command, *words):
    line = " ".join(f"'{w}'" for w in words)
    return bash(command, f"COMP_WORDS=(dyadform {line}); COMP_CWORD={len(words)}; _dyadform; "
                         'printf "%s\\n" "${COMPREPLY[@]}"')


def test_bash_completion_loads_and_offers_every_option(command, scratch):
    assert bash(command, "complete -p dyadform") == ["complete -o filenames -F _dyadform dyadform"]
    longs, shorts = help_options(command)
    assert sorted(bash_words(command, "--")) == sorted(f"--{name}" for name in longs)
    assert sorted(bash_words(command, "-")) == sorted([f"--{name}" for name in longs] + [f"-{s}" for s in shorts])
    assert bash_words(command, "-f", "g") == ["graphml", "gexf", "gv"]
    assert bash_words(command, "--compress", "") == ["gzip", "zstd", "xz", "bzip2", "none"]
    assert bash_words(command, "--part1", "") == []
    # Files for the input and the outputs, folders for --plugins.
    os.mkdir(os.path.join(scratch, "plugins"))
    open(os.path.join(scratch, "table.csv"), "w").close()
    assert sorted(bash_words(command, os.path.join(scratch, ""))) == sorted(
        os.path.join(scratch, n) for n in ("plugins", "table.csv"))
    assert bash_words(command, "--plugins", os.path.join(scratch, "")) == [os.path.join(scratch, "plugins")]


def test_fish_completion_offers_every_option(command):
    if not shutil.which("fish"):
        pytest.skip("fish is not installed (make deps installs it)")
    completion = shared(command, "fish", "vendor_completions.d", "dyadform.fish")

    def offered(line):
        done = subprocess.run(["fish", "--no-config", "-c", f"source '{completion}'; complete -C'{line}'"],
                              capture_output=True, timeout=60)
        assert done.returncode == 0 and done.stderr == b"", done.stderr.decode()
        return [entry.split("\t")[0] for entry in done.stdout.decode().splitlines()]

    longs, _ = help_options(command)
    assert sorted(offered("dyadform --")) == sorted(f"--{name}" for name in longs)
    assert sorted(offered("dyadform --weight ")) == ["count", "jaccard", "mean", "min", "newman", "product"]


def test_zsh_completion_is_a_function_with_every_option(command):
    if not shutil.which("zsh"):
        pytest.skip("zsh is not installed (make deps installs it)")
    completion = shared(command, "zsh", "site-functions", "_dyadform")
    checked = subprocess.run(["zsh", "-n", completion], capture_output=True, timeout=60)
    assert checked.returncode == 0, checked.stderr.decode()
    folder = os.path.dirname(completion)
    # compinit finds the function by the #compdef line of the file in $fpath.
    found = subprocess.run(["zsh", "-f", "-c", f"fpath=('{folder}' $fpath); autoload -U compinit; "
                            "compinit -u -D; print -r -- ${_comps[dyadform]}"],
                           capture_output=True, timeout=60)
    assert found.stdout.decode().strip() == "_dyadform", found.stderr.decode()
    text = open(completion).read()
    longs, _ = help_options(command)
    for name in longs:
        assert re.search(rf"^  '(\([^)]*\))?\*?--{re.escape(name)}[=\[]", text, re.M), name
