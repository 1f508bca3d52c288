"""GraphML and GEXF outputs validated against the formats' XML schemas with xmllint, on a
table of runs: plain, projected, merged, with node attributes, directed, and with column
names and values that a schema refuses unless the writer maps them (names that are no
XML name token, infinities and not-a-number).

The schemas are in data/schemas/ (their sources are in its README)."""
import os
import shutil
import subprocess

import pytest

from e2e import DATA, EXAMPLE, fixture

SCHEMAS = os.path.join(DATA, "schemas")
GRAPHML_SCHEMAS = [os.path.join(SCHEMAS, "graphml-strict", "graphml.xsd"),
                   os.path.join(SCHEMAS, "graphml-jgrapht", "graphml.xsd")]
GEXF_SCHEMA = os.path.join(SCHEMAS, "gexf-1.2draft", "gexf.xsd")

HOSTILE = fixture("hostile_names.csv")
HOSTILE_ATTRIBUTES = ["--node-attr", "note/comment", "--node-attr", "tab\tname", "--node-attr", "\u20ac price",
                      "--type", "score=double", "--node-attr", "score"]

RUNS = [
    pytest.param([EXAMPLE], id="plain"),
    pytest.param([EXAMPLE, "--directed"], id="directed"),
    pytest.param([EXAMPLE, "--project", "part1"], id="project-count"),
    pytest.param([EXAMPLE, "--project", "part2", "--weight", "newman"], id="project-newman"),
    pytest.param([fixture("ratings.csv"), "--edges", "merge", "--aggregate", "mean"], id="merge"),
    pytest.param([EXAMPLE, "--node-attr", "day", "--node-attr", "day=list"], id="node-attr"),
    pytest.param([HOSTILE, "--edge", "day of week"] + HOSTILE_ATTRIBUTES, id="hostile-names"),
    pytest.param([HOSTILE, "--type", "score=double", "--edge", "score", "--edges", "merge", "--aggregate", "max"],
                 id="hostile-values"),
    pytest.param([HOSTILE, "--type", "score=double", "--edge", "score", "--project", "part2",
                  "--weight", "jaccard"] + HOSTILE_ATTRIBUTES, id="hostile-project"),
]


@pytest.fixture(scope="module")
def xmllint():
    path = shutil.which("xmllint")
    if path is None:
        pytest.skip("xmllint is not installed (make deps installs libxml2-utils)")
    return path


def validate(xmllint, schema, path):
    result = subprocess.run([xmllint, "--noout", "--nonet", "--schema", schema, path], capture_output=True,
                            text=True)
    assert result.returncode == 0, f"{os.path.basename(path)} against {schema}:\n{result.stderr[-3000:]}"


@pytest.mark.parametrize("args", RUNS)
def test_graphml_is_valid(command, scratch, xmllint, args):
    out = os.path.join(scratch, "g.graphml")
    command.convert(["-q", "-o", out] + args)
    for schema in GRAPHML_SCHEMAS:
        validate(xmllint, schema, out)


@pytest.mark.parametrize("args", RUNS)
def test_gexf_is_valid(command, scratch, xmllint, args):
    out = os.path.join(scratch, "g.gexf")
    command.convert(["-q", "-o", out] + args)
    validate(xmllint, GEXF_SCHEMA, out)


def test_hostile_names_keep_their_originals(command, scratch):
    # The names a schema refuses are mapped in GraphML, with the original as the key's
    # description; GEXF's titles are free texts and keep them.
    import xml.etree.ElementTree as ET
    from e2e import GEXF, GRAPHML
    graphml = os.path.join(scratch, "h.graphml")
    gexf = os.path.join(scratch, "h.gexf")
    for out in (graphml, gexf):
        command.convert(["-q", "-o", out, HOSTILE, "--edge", "day of week"] + HOSTILE_ATTRIBUTES)
    keys = {}
    for key in ET.parse(graphml).getroot().iter(GRAPHML + "key"):
        desc = key.find(GRAPHML + "desc")
        keys[key.get("attr.name")] = None if desc is None else desc.text
    assert keys["day_of_week"] == "day of week"
    assert keys["note_comment"] == "note/comment"
    assert keys["tab_name"] == "tab\tname"
    assert keys["__price"] == "\u20ac price"
    assert keys["score"] is None
    titles = {a.get("title") for a in ET.parse(gexf).getroot().iter(GEXF + "attribute")}
    assert {"day of week", "note/comment", "tab\tname", "\u20ac price"} <= titles
