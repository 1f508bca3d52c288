"""Graphs compared by structure, not by bytes: the nodes (part, text, attributes) and the
edges (part-1 text, part-2 text, attributes) as sorted lists, so that two graphs agree
whatever their node ids, their edge order, or how a file declares its attributes."""
import networkx as nx

# Node fields every file has, which the module keeps as arrays rather than attributes.
FIXED_NODE_FIELDS = {"bipartite", "type", "part", "name", "label", "id"}


def module_form(graph):
    texts = graph.node_texts.tolist()
    parts = graph.node_parts.tolist()
    attributes = {name: values.tolist() for name, values in graph.node_attrs.items()}
    nodes = sorted(
        (parts[i], texts[i], tuple((name, attributes[name][i]) for name in sorted(attributes)))
        for i in range(graph.node_count))
    columns = {graph.value_name: graph.values.tolist(), "label": graph.labels.tolist()}
    columns.update({name: values.tolist() for name, values in graph.edge_attrs.items()})
    sources = graph.sources.tolist()
    targets = graph.targets.tolist()
    edges = sorted(
        (texts[sources[e]], texts[targets[e]], tuple((name, columns[name][e]) for name in sorted(columns)))
        for e in range(graph.edge_count))
    return nodes, edges


def file_form(path):
    """The two-part graph of a GraphML file the command wrote."""
    graph = nx.read_graphml(path, force_multigraph=True)
    nodes = []
    for _, data in graph.nodes(data=True):
        attributes = tuple(sorted((k, v) for k, v in data.items() if k not in FIXED_NODE_FIELDS))
        # networkx reads an empty <data> element as no value.
        nodes.append((int(data["bipartite"]), data.get("name", ""), attributes))
    edges = []
    for u, v, data in graph.edges(data=True):
        if int(graph.nodes[u]["bipartite"]) == 1:
            u, v = v, u
        attributes = tuple(sorted((k, value) for k, value in data.items() if k != "id"))
        edges.append((graph.nodes[u].get("name", ""), graph.nodes[v].get("name", ""), attributes))
    return sorted(nodes), sorted(edges)


def rounded(weight):
    return round(float(weight), 12)


def projection_module_form(projection):
    texts = projection.node_texts.tolist()
    weights = projection.weights.tolist()
    edges = sorted(
        (*sorted((texts[u], texts[v])), rounded(weights[e]))
        for e, (u, v) in enumerate(zip(projection.sources.tolist(), projection.targets.tolist())))
    return sorted(texts), edges


def projection_file_form(path):
    graph = nx.read_graphml(path)
    names = {n: data["name"] for n, data in graph.nodes(data=True)}
    edges = sorted((*sorted((names[u], names[v])), rounded(data["weight"])) for u, v, data in graph.edges(data=True))
    return sorted(names.values()), edges


def assert_same_graph(a, b):
    """Two TwoPartGraph objects hold the same graph, in the same order and types."""
    assert a.part_names == b.part_names
    assert a.node_texts.tolist() == b.node_texts.tolist()
    assert a.node_parts.tolist() == b.node_parts.tolist()
    assert a.sources.tolist() == b.sources.tolist()
    assert a.targets.tolist() == b.targets.tolist()
    assert a.value_type == b.value_type
    assert a.values.dtype == b.values.dtype
    assert [str(v) for v in a.values.tolist()] == [str(v) for v in b.values.tolist()]
    assert a.labels.tolist() == b.labels.tolist()
    assert list(a.node_attrs) == list(b.node_attrs)
    for name in a.node_attrs:
        # As texts, so that nan (a node of the other part) equals nan.
        assert [str(v) for v in a.node_attrs[name].tolist()] == [str(v) for v in b.node_attrs[name].tolist()]
    assert {k: v.tolist() for k, v in a.edge_attrs.items()} == {k: v.tolist() for k, v in b.edge_attrs.items()}
