// The page's drawing and its controls: the graph drawn by sigma (WebGL) from a graphology
// graph built once from the packed arrays, at the positions the command laid out.
import Graph from "graphology";
import FA2Layout from "graphology-layout-forceatlas2/worker";
import Sigma from "sigma";
import { readGraph } from "./data.js";

// Okabe and Ito's blue and orange: told apart in every common colour blindness.
const PART_COLOURS = ["#0072B2", "#E69F00"];
const FADED = "#e4e4e4";
const EDGE = "#9a9a9a";
const NEIGHBOURS_LISTED = 100;

const STYLE = `
html, body { margin: 0; height: 100%; font: 14px/1.4 "DejaVu Sans", Verdana, sans-serif; color: #1a1a1a; }
body { display: grid; grid-template-rows: auto 1fr auto; grid-template-columns: 1fr 20em; height: 100vh; }
header { grid-column: 1 / 3; display: flex; flex-wrap: wrap; gap: 1em; align-items: center; padding: .5em 1em; border-bottom: 1px solid #ccc; }
header h1 { font-size: 1em; margin: 0; }
#graph { position: relative; min-height: 0; }
#graph:focus-visible, input:focus-visible, button:focus-visible { outline: 3px solid #CC79A7; }
#details { overflow: auto; padding: .5em 1em; border-left: 1px solid #ccc; }
#details dl { display: grid; grid-template-columns: auto 1fr; gap: .1em .8em; margin: 0; }
#details dt { font-weight: bold; }
#details dd { margin: 0; overflow-wrap: anywhere; }
footer { grid-column: 1 / 3; padding: .3em 1em; border-top: 1px solid #ccc; }
.legend { display: flex; gap: 1em; list-style: none; margin: 0; padding: 0; }
.swatch { display: inline-block; width: .9em; height: .9em; border-radius: 50%; margin-right: .3em; vertical-align: -.1em; }
`;

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  node.append(...children);
  return node;
}

function shortNumber(value) {
  return Number.isInteger(value) ? String(value) : String(Number(value.toPrecision(6)));
}

function start() {
  const data = readGraph(document.getElementById("dyadform-graph"));
  const n = data.texts.length;
  const m = data.weights.length;
  const degree = new Uint32Array(n);
  for (let e = 0; e < m; ++e) {
    degree[data.ends[2 * e]] += 1;
    degree[data.ends[2 * e + 1]] += 1;
  }
  let maxDegree = 1;
  let maxWeight = 0;
  let minWeight = Infinity;
  for (let i = 0; i < n; ++i) maxDegree = Math.max(maxDegree, degree[i]);
  for (let e = 0; e < m; ++e) {
    maxWeight = Math.max(maxWeight, data.weights[e]);
    minWeight = Math.min(minWeight, data.weights[e]);
  }
  const partCounts = [0, 0];
  for (let i = 0; i < n; ++i) partCounts[data.part[i]] += 1;

  const graph = new Graph({ type: "undirected", multi: true, allowSelfLoops: false });
  for (let i = 0; i < n; ++i) {
    graph.addNode(i, {
      x: data.xy[2 * i],
      y: data.xy[2 * i + 1],
      size: 2 + 10 * Math.sqrt(degree[i] / maxDegree),
      label: data.texts[i],
      color: PART_COLOURS[data.part[i]],
    });
  }
  const heaviest = Math.max(maxWeight, 1);
  for (let e = 0; e < m; ++e) {
    graph.addEdgeWithKey(e, data.ends[2 * e], data.ends[2 * e + 1], {
      size: 0.5 + 3 * Math.sqrt(data.weights[e] / heaviest),
      color: EDGE,
    });
  }

  document.head.append(element("style", {}, STYLE));
  const search = element("input", { id: "search", type: "search", placeholder: "a node's text", autocomplete: "off" });
  const legend = element("ul", { class: "legend", "aria-label": "Parts" });
  for (const part of data.parts.keys()) {
    legend.append(
      element("li", {}, element("span", { class: "swatch", style: `background:${PART_COLOURS[part]}` }),
        `${data.parts[part]} (${partCounts[part]})`),
    );
  }
  const header = element("header", {}, element("h1", {}, document.title), legend,
    element("label", { for: "search" }, "Find a node "), search);
  // Lays the graph out further on request, in a worker, so the page answers meanwhile.
  const layoutButton = element("button", { id: "layout", type: "button", "aria-pressed": "false" }, "Go on laying out");
  header.append(layoutButton);
  let slider = null;
  let threshold = -Infinity;
  if (data.projected && m > 0) {
    slider = element("input", {
      id: "min-weight", type: "range", min: String(minWeight), max: String(maxWeight),
      step: String(Number.isInteger(minWeight) && Number.isInteger(maxWeight) ? 1 : (maxWeight - minWeight) / 100 || 1),
      value: String(minWeight),
    });
    const shown = element("output", { for: "min-weight", id: "min-weight-value" }, shortNumber(minWeight));
    header.append(element("label", { for: "min-weight" }, `Minimum ${data.weightName} `), slider, shown);
    slider.addEventListener("input", () => {
      threshold = Number(slider.value);
      shown.textContent = shortNumber(threshold);
      refresh();
    });
  }
  const container = element("main", { id: "graph", tabindex: "0", "aria-label": "The graph; use the search box to pick a node" });
  const details = element("aside", { id: "details", "aria-live": "polite" }, "Hover over or click a node to see it.");
  const status = element("footer", { id: "status", role: "status" });
  document.body.append(header, container, details, status);

  let selected = null;
  let hovered = null;
  let neighbours = new Set();

  function focusNode() {
    return hovered ?? selected;
  }

  function shownEdges() {
    if (threshold === -Infinity) return m;
    let count = 0;
    for (let e = 0; e < m; ++e) if (data.weights[e] >= threshold) ++count;
    return count;
  }

  function updateStatus() {
    const edges = shownEdges();
    status.textContent = `${n} nodes, ${m} edges` + (edges < m ? ` (${edges} with ${data.weightName} at least ${shortNumber(threshold)})` : "");
  }

  const renderer = new Sigma(graph, container, {
    labelRenderedSizeThreshold: 8,
    labelDensity: 0.5,
    enableEdgeEvents: data.projected,
    nodeReducer(node, attributes) {
      const focus = focusNode();
      if (focus === null) return attributes;
      const id = Number(node);
      if (id === focus) return { ...attributes, highlighted: true, forceLabel: true, zIndex: 2 };
      if (neighbours.has(id)) return { ...attributes, forceLabel: neighbours.size <= 20, zIndex: 1 };
      return { ...attributes, color: FADED, label: "", zIndex: 0 };
    },
    edgeReducer(edge, attributes) {
      const e = Number(edge);
      if (data.weights[e] < threshold) return { ...attributes, hidden: true };
      const focus = focusNode();
      if (focus === null) return attributes;
      const touches = data.ends[2 * e] === focus || data.ends[2 * e + 1] === focus;
      return touches ? { ...attributes, color: "#444", zIndex: 1 } : { ...attributes, hidden: true };
    },
  });

  // ForceAtlas2 in a Web Worker (from a Blob URL, which the page's policy lets in) over the
  // graph's positions; sigma redraws as the worker hands them back.
  let layout = null;
  function setLayoutRunning(running) {
    layoutButton.textContent = running ? "Stop laying out" : "Go on laying out";
    layoutButton.setAttribute("aria-pressed", String(running));
  }
  layoutButton.addEventListener("click", () => {
    if (layout === null) {
      layout = new FA2Layout(graph, {
        settings: { barnesHutOptimize: n > 2000, scalingRatio: 10, gravity: 1, slowDown: 1 + Math.log(1 + n) },
        getEdgeWeight: (edge) => data.weights[Number(edge)] > 0 ? data.weights[Number(edge)] : 0.01,
      });
    }
    if (layout.isRunning()) {
      layout.stop();
    } else {
      layout.start();
    }
    setLayoutRunning(layout.isRunning());
  });

  function neighboursOf(id) {
    const found = new Set();
    graph.forEachNeighbor(id, (neighbour) => found.add(Number(neighbour)));
    return found;
  }

  function visibleNeighbours(id) {
    const found = new Set();
    graph.forEachEdge(id, (edge, attributes, source, target) => {
      if (data.weights[Number(edge)] < threshold) return;
      found.add(Number(source) === id ? Number(target) : Number(source));
    });
    return found;
  }

  function show(id) {
    details.replaceChildren();
    if (id === null) {
      details.append("Hover over or click a node to see it.");
      return;
    }
    const list = element("dl");
    const row = (name, value) => list.append(element("dt", {}, name), element("dd", {}, value));
    row("Text", data.texts[id]);
    row("Part", data.parts[data.part[id]]);
    row("Degree", String(degree[id]));
    data.fieldNames.forEach((name, k) => row(name, data.fieldValues[k][id]));
    const names = [...neighbours].slice(0, NEIGHBOURS_LISTED).map((j) => data.texts[j]);
    const more = neighbours.size - names.length;
    row("Neighbours", names.join(", ") + (more > 0 ? ` and ${more} more` : ""));
    details.append(list);
  }

  function refresh() {
    const focus = focusNode();
    neighbours = focus === null ? new Set() : visibleNeighbours(focus);
    show(focus);
    updateStatus();
    renderer.refresh();
  }

  function select(id) {
    selected = id;
    refresh();
  }

  renderer.on("enterNode", ({ node }) => {
    hovered = Number(node);
    refresh();
  });
  renderer.on("leaveNode", () => {
    hovered = null;
    refresh();
  });
  renderer.on("clickNode", ({ node }) => select(Number(node)));
  renderer.on("clickStage", () => select(null));
  if (data.projected) {
    renderer.on("enterEdge", ({ edge }) => {
      if (focusNode() !== null) return;
      const e = Number(edge);
      details.replaceChildren(element("dl", {},
        element("dt", {}, "Edge"), element("dd", {}, `${data.texts[data.ends[2 * e]]} – ${data.texts[data.ends[2 * e + 1]]}`),
        element("dt", {}, data.weightName), element("dd", {}, shortNumber(data.weights[e]))));
    });
  }

  function centreOn(id) {
    const display = renderer.getNodeDisplayData(String(id));
    if (display) renderer.getCamera().animate({ x: display.x, y: display.y, ratio: 0.15 }, { duration: 300 });
  }

  function find(query) {
    const wanted = query.trim().toLowerCase();
    if (wanted === "") return null;
    let partial = null;
    for (let i = 0; i < n; ++i) {
      const text = data.texts[i].toLowerCase();
      if (text === wanted) return i;
      if (partial === null && text.includes(wanted)) partial = i;
    }
    return partial;
  }

  search.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    const id = find(search.value);
    if (id === null) {
      status.textContent = `No node's text holds "${search.value}"`;
      return;
    }
    select(id);
    centreOn(id);
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape") select(null);
  });
  updateStatus();

  // For the page's own tests and for scripting it from the console: where a node is drawn,
  // and which nodes the drawing shows in full colour now.
  window.dyadformView = {
    viewportOf(text) {
      const id = data.texts.indexOf(text);
      return id < 0 ? null : renderer.graphToViewport(graph.getNodeAttributes(id));
    },
    highlighted() {
      const focus = focusNode();
      if (focus === null) return [];
      return [focus, ...neighbours].map((id) => data.texts[id]);
    },
    positionOf(text) {
      const id = data.texts.indexOf(text);
      if (id < 0) return null;
      const { x, y } = graph.getNodeAttributes(id);
      return { x, y };
    },
    layoutRunning() {
      return layout !== null && layout.isRunning();
    },
    neighboursInGraph(text) {
      return [...neighboursOf(data.texts.indexOf(text))].map((id) => data.texts[id]);
    },
  };
  document.body.dataset.ready = "true";
}

start();
