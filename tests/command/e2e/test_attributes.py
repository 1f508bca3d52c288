"""--node-attr beyond the case folders (attributes-*, project-node-attributes): every
format with its type, typed values told apart, and the fixed names kept clear.

people.csv: ann-party Oslo 30, bob-party Rome 41, ann-dinner Oslo 30, ann-party Bergen 31,
cat-dinner Rome 29 (person, event, city, age)."""
import json
import os
import xml.etree.ElementTree as ET

import pytest

from e2e import fixture, gexf_attributes, graphml_keys, read_csv

# rule, GraphML type, GEXF type, Python type, the values of ann, party, bob, dinner, cat
TYPE_CASES = [
    ("city", "string", "string", str, ["Oslo", "Oslo", "Rome", "Oslo", "Rome"]),
    ("age=last", "long", "long", int, [31, 31, 41, 29, 29]),
    ("city=count-distinct", "long", "long", int, [2, 3, 1, 2, 1]),
    ("age=list", "string", "string", str, ["30;31", "30;41;31", "41", "30;29", "29"]),
]


@pytest.mark.parametrize("rule,graphml_type,gexf_type,python_type,values", TYPE_CASES, ids=[c[0] for c in TYPE_CASES])
def test_written_in_every_format_with_its_type(command, scratch, rule, graphml_type, gexf_type, python_type, values):
    column = rule.split("=")[0]
    base = [fixture("people.csv"), "-q", "--node-attr", rule]
    paths = {ext: os.path.join(scratch, f"a.{ext}") for ext in ("graphml", "gexf", "json", "dot", "csv", "svg")}
    node_list = os.path.join(scratch, "a.nodes.csv")
    for ext, path in paths.items():
        command.convert(base + ["-o", path] + (["--nodes", node_list] if ext == "csv" else []))
    assert graphml_keys(paths["graphml"])[("node", column)] == graphml_type
    assert gexf_attributes(paths["gexf"])[("node", column)] == gexf_type
    with open(paths["json"], encoding="utf-8") as f:
        data = json.load(f)
    assert [n[column] for n in data["nodes"]] == values
    for n in data["nodes"]:
        assert type(n[column]) is python_type
    with open(paths["dot"], encoding="utf-8") as f:
        dot = f.read()
    assert f'n1 [label="party", bipartite=1, type=true, part="event", "data_{column}"="{values[1]}"];' in dot
    nodes = read_csv(node_list)
    assert nodes[0][-1] == column
    assert [r[-1] for r in nodes[1:]] == [str(v) for v in values]
    svg = ET.parse(paths["svg"]).getroot()
    assert any(f"{column}: {values[1]}" in (t.text or "") for t in svg.iter()), "the drawing shows the attribute"
    nx = pytest.importorskip("networkx", reason="networkx is not importable (make deps installs python3-networkx)")
    for reader, path in ((nx.read_graphml, paths["graphml"]), (nx.read_gexf, paths["gexf"])):
        g = reader(path)
        by_name = {d.get("name", d.get("label")): d[column] for _, d in g.nodes(data=True)}
        assert by_name == dict(zip(["ann", "party", "bob", "dinner", "cat"], values))


@pytest.mark.parametrize("extra,want", [([], "2"), (["--type", "v=string"], "3")], ids=["double", "string"])
def test_typed_values_are_told_apart_by_value(command, scratch, extra, want):
    # 1.50 and 1.5 are one double; "1.50" and "1.5" are two strings.
    nodes = os.path.join(scratch, "n.csv")
    result = command.run(["-", "-f", "csv", "-q", "--nodes", nodes, "--node-attr", "v=count-distinct",
                          "-o", os.path.join(scratch, "e.csv")] + extra, stdin=b"a,b,v\nx,p,1.50\nx,q,1.5\nx,r,2\n")
    assert result.returncode == 0, result.stderr
    assert read_csv(nodes)[1][-1] == want


def test_fixed_names_are_kept_clear(command):
    result = command.run(["-", "-f", "json", "-q", "--node-attr", "name", "--node-attr", "part=list"],
                         stdin=b"a,b,name,part\nx,y,n1,p1\nx,z,n2,p2\n")
    assert result.returncode == 0, result.stderr
    first = json.loads(result.stdout)["nodes"][0]
    assert (first["name"], first["name_first"], first["part"], first["part_list"]) == ("x", "n1", "a", "p1;p2")
