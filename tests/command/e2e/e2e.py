"""Helpers of the dyadform command's end-to-end tests: running the command as a black box,
the shared fixtures, and reading its outputs back with the standard library's parsers."""
import csv
import inspect
import json
import os
import re
import subprocess
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
DATA = os.path.join(HERE, "data")
CASES = os.path.join(HERE, "cases")
EXAMPLE = os.path.join(SOURCE, "examples", "southern_women.csv")

GRAPHML = "{http://graphml.graphdrawing.org/xmlns}"
GEXF = "{http://www.gexf.net/1.2draft}"

# A sanitizer's report fails the run even when the exit status does not show it.
SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer")


def fixture(name):
    return os.path.join(DATA, name)


def case_file(case, name):
    """A file of a case folder, such as an expected output another test compares with."""
    return os.path.join(CASES, case, name)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Command:
    """The built command, run with plugins found only beside it: the caller's
    MARVOLA_PLUGIN_PATH is dropped unless `env` sets it."""

    def __init__(self, path):
        self.path = path

    def run(self, args, stdin=None, env=None, cwd=None, prefix=(), preexec_fn=None, timeout=120,
            program=None):
        """Runs the command (or `program`, a copy of it) with `args`; `stdin` is bytes to
        feed, or None for an empty standard input."""
        full_env = dict(os.environ)
        full_env.pop("MARVOLA_PLUGIN_PATH", None)
        if env:
            full_env.update(env)
        result = subprocess.run(list(prefix) + [program or self.path] + list(args),
                                input=stdin, stdin=subprocess.DEVNULL if stdin is None else None,
                                capture_output=True, env=full_env, cwd=cwd, preexec_fn=preexec_fn,
                                timeout=timeout)
        err = result.stderr.decode("utf-8", "replace")
        assert not SANITIZER.search(err), "sanitizer report:\n" + err[-3000:]
        return result

    def convert(self, args, **kwargs):
        """Runs the command and requires it to succeed."""
        result = self.run(args, **kwargs)
        assert result.returncode == 0, result.stderr.decode(errors="replace")
        return result


def node_link_graph(nx, data):
    # networkx 3.6 looks for "edges" unless told the key; older releases only know "links".
    if "edges" in inspect.signature(nx.node_link_graph).parameters:
        return nx.node_link_graph(data, edges="links")
    return nx.node_link_graph(data)


def read_networkx(nx, path, ext):
    """The graph of a GraphML, GEXF or node-link JSON file, as networkx reads each."""
    if ext == "json":
        with open(path, encoding="utf-8") as f:
            return node_link_graph(nx, json.load(f))
    return nx.read_graphml(path) if ext == "graphml" else nx.read_gexf(path)


def write_table(path, header, rows):
    """Writes `header` and `rows` as a CSV table at `path`, and answers the path."""
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)
    return path


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def graphml_keys(path):
    """{(domain, attribute name): attr.type} of a GraphML file."""
    root = ET.parse(path).getroot()
    return {(k.get("for"), k.get("attr.name")): k.get("attr.type") for k in root.iter(GRAPHML + "key")}


def gexf_attributes(path):
    """{(class, title): type} of a GEXF file."""
    root = ET.parse(path).getroot()
    found = {}
    for block in root.iter(GEXF + "attributes"):
        for a in block.iter(GEXF + "attribute"):
            found[(block.get("class"), a.get("title"))] = a.get("type")
    return found
