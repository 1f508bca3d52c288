"""Texts with control characters and noncharacters (controls.csv) written so that real
parsers read every output, with the texts kept or made visible by the escaping rules."""
import json
import os
import xml.etree.ElementTree as ET

import pytest

from e2e import fixture


@pytest.mark.parametrize("ext", ["graphml", "gexf", "svg"])
def test_xml_outputs_parse(command, scratch, ext):
    # The control characters and noncharacters of controls.csv must not break a
    # conforming parser; the rule keeps them visible.
    out = os.path.join(scratch, f"c.{ext}")
    command.convert(["-q", fixture("controls.csv"), "-o", out])
    root = ET.parse(out).getroot()
    texts = "".join(root.itertext()) + "".join(v for e in root.iter() for v in e.attrib.values())
    assert "bell\u2407" in texts
    assert "nul\u2400byte" in texts
    assert "\ufffd" in texts
    if ext != "svg":
        assert "cr\rmid" in texts  # kept through the character reference


def test_json_output_parses_with_texts_intact(command, scratch):
    out = os.path.join(scratch, "c.json")
    command.convert(["-q", fixture("controls.csv"), "-o", out])
    with open(out, encoding="utf-8") as f:
        data = json.load(f)
    names = {n["name"] for n in data["nodes"]}
    assert "nul\x00byte" in names
    assert "tab\there" in names
    assert sorted(link["note"] for link in data["links"]) == ["a\nb", "cr\rmid", "x\x1fy"]
