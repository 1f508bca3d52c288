/*
 * Holds the hand-written part of the manual as two man(7) texts, and hands each out as a new
 * string with its dashes made into minus signs. The texts are raw string constants, so their
 * backslashes stand exactly as roff reads them. The caller appends each result to the page as it
 * is; passing one through an escaping step for plain text would print its requests instead of
 * obeying them. Nothing in the prose is computed: limits, file names, option names and sample
 * output are typed in, and must be edited by hand when the command changes.
 */
#include "app/ManualProse.h"

#include <string_view>

namespace dyadform {

namespace {

// The texts below are man(7) with plain '-': every one is a minus sign here (options,
// commands, "->"), which roff prints as one only when written "\-". A plain '-' would
// come out as a hyphen, and a command copied from the page would not run.
std::string withMinusSigns(std::string_view text) {
  // Works on the whole text, requests and file names included: ".BR --split ," becomes ".BR
  // \-\-split ,". The texts must therefore hold bare dashes only; one already written "\-" would
  // come out as "\\-", in which roff no longer sees a minus sign. Words such as "part-1" get the
  // minus sign too.
  std::string out;
  // Going byte by byte is enough: in UTF-8 no byte of a longer character equals '-'.
  for (char c : text) {
    if (c == '-') {
      // Two characters go out, a backslash and the dash, so "->" grows from two characters to
      // three; the C++ literal needs the backslash doubled.
      out += "\\-";
    } else {
      // Backslashes pass through unchanged, unlike in Manual.cpp's roff(), so that font changes
      // such as \fI and \fR still work.
      out += c;
    }
  }
  return out;
}

// The word roff in the raw string's delimiters is needed because the text itself contains a
// bracket followed by a quote, as in " (.graphml)", which would end a plain raw string. The text
// starts with .SS at its first character and ends with a line break, so that both it and whatever
// is appended next begin on a line of their own, where roff recognises requests. In ".BR --split
// ," the comma is a separate argument: it is printed in roman type right against the bold name. A
// line of prose must not begin with a dot or an apostrophe.
constexpr std::string_view MODEL_AND_FORMATS = R"roff(.SS "The table and its graph"
The table's first row names its columns; every other row is a record (with
.BR --split ,
a row holding several values in a split cell gives one record for each).
Three columns take part: those of the two parts
.RB ( --part1 ,
.BR --part2 ;
by default the first and the second) and the edge column
.RB ( --edge ;
by default the third, or with two columns the framework's viewMetric, 0 for every edge).
.PP
.I Parts.
Each distinct text of the part-1 column is one node of the first part, and each distinct
text of the part-2 column one node of the second part.
Texts are compared byte for byte: letter case and spaces count, so "Smith", "smith" and
"Smith\ " are three nodes
.RB ( --trim
strips the spaces around split values, and nothing else).
An empty cell is the empty text, a node like any other.
A text met in both columns gives two nodes, one in each part; the two part columns may be
one column.
.PP
.I Edges.
Each record gives one edge, from the node of its part-1 text to the node of its part-2
text, carrying the record's value of the edge column, in that column's type and under its
name.
A pair met in several records gives as many parallel edges;
.B --edges merge
makes them one, with the number of records and the values combined by
.BR --aggregate .
The graph is written undirected, as the tools of bipartite graphs read it, unless
.BR --directed .
.PP
.I Labels and fields.
Each edge is labelled with its two texts joined by "->" ("Evelyn Jefferson->E1").
Each node carries its text as name, its part's column name as part, bipartite (0 for the
first part, 1 for the second: networkx's convention) and type (false or true: igraph's),
and the node attributes of
.BR --node-attr .
Nodes are numbered n0, n1, ... in the order their texts are first met, row by row, a
row's part-1 text before its part-2 text; edges e0, e1, ... in the order of the records.
.PP
.I Types.
A column is integer, double or boolean when every cell that is not empty reads as one (a
number with leading zeros, such as a postal code, stays text), and string otherwise (a
column of empty cells alone too);
.B --type
sets it.
An empty cell of such a typed column is a missing value: its element has no value in the
output, and merging and node attributes skip it.
An empty cell of a part column is no missing value but the empty text.
.PP
.I Times.
With
.BR "--time COLUMN" ,
the column's cells are the records' times: ISO 8601 dates and date-times, compared as the
UTC instants they name (an offset is taken off, a date-time without one is UTC), whole or
decimal numbers, or with
.B --time-unit
s, ms or us numbers of that unit since 1970-01-01T00:00:00Z.
Each edge then carries time, each node first_time and last_time, and a merged edge its
pair's first_time and last_time; GEXF is then a dynamic graph.
A cell that reads as no time is refused with its place; an empty one is a missing time.
.PP
With
.BR --project ,
the command writes instead the one-part projection: the nodes of one part, two of them
joined when they share a neighbour in the other, weighted by
.BR --weight .
With
.BR --backbone ,
only the projected edges significant under a null model of the two-part graph, each
with its p-value.
.SS Input
CSV (RFC 4180) in UTF-8 with a header row; cells are separated by commas, by tabs for a
file named .tsv, or by the
.B --delimiter
given.
A quoted cell may hold the delimiter, quotes (doubled) and line breaks; a byte-order mark
and blank lines are skipped.
A table compressed with gzip, zstd, xz or bzip2 is read as the text it holds, told by its
first bytes whatever its name.
A row with too many or too few cells, bytes that are not UTF-8, or a damaged compressed
stream is refused with its place (the line and column, or the byte where the stream
breaks), and nothing is written.
.SS "Output formats"
The format is told by the output's extension (before a .gz, .zst, .xz or .bz2 that
compresses it) or given by
.BR --format .
Each was read back, in the command's tests, by the readers named:
.TP
.BR graphml " (.graphml)"
GraphML with typed keys.
Valid against the GraphML 1.0 schema (xmllint --schema); read by networkx's read_graphml
and igraph's Graph.Read_GraphML, whose bipartite functions take the graph as it is.
.TP
.BR gexf " (.gexf)"
GEXF 1.2draft (or 1.3 with
.BR "--gexf-version 1.3" )
with typed attributes, the texts as node labels and the labels as edge labels; dynamic,
for Gephi's timeline, with
.BR --time .
Valid against the GEXF 1.2draft and 1.3 schemas; the 1.2draft files read by networkx's
read_gexf (but for date-times, whose timeformat it does not know).
.TP
.BR json " (.json)"
Node-link JSON.
Read by networkx's node_link_graph (networkx 3.6 and later with edges="links") and by
igraph's Graph.DictList.
.TP
.BR dot ", " gv " (.dot, .gv)"
Graphviz DOT, the two parts on two ranks, the fields as data_NAME attributes.
Drawn by Graphviz's dot -Tsvg.
.TP
.BR csv " (.csv)"
The edge list: source, target, the edge column, label, then source_id and target_id, the
ids of the node list that
.B --nodes
writes (id, text, bipartite, part, type and the node attributes).
Read by pandas' read_csv and networkx's from_pandas_edgelist.
.TP
.BR svg " (.svg)"
A drawing: the two parts as two columns of texts, one line for each joined pair; at most
500 nodes.
Rendered by rsvg-convert.
.TP
.BR html " (.html, .htm)"
One page to open in a browser, with no network: the graph or the projection laid out by
ForceAtlas2, coloured by part, with search, details on hover and click and, for a
projection, a slider for the minimum weight; at most 100000 nodes and 1000000 edges.
Drawn by Chromium (with WebGL).
.TP
.BR pajek " (.net)"
Pajek's two-mode network, the nodes of the first part first, the edges weighted by a
numeric edge column.
Read by igraph's Graph.Read_Pajek.
.TP
.BR mtx " (.mtx)"
Matrix Market: the biadjacency matrix, rows the first part and columns the second in the
order of the node list, entries the edge values (summed over a pair's records) or the
number of records.
Read by scipy.io.mmread.
)roff";

// Inside the examples .RS with .RE and .nf with .fi must stay paired, or the indent and the kept
// line breaks would run on. The sample figures can be checked by hand. The split example has 2 + 2
// + 4 pairs from its three rows, hence 8 records. The merged one has 3 + 1 + 2 = 6 records on 3
// edges. For E13 and E14, with 3 women each out of 18, the expected count is 3 x 3 / 18 = 0.5 and
// the p-value 1 / 816, one over the ways to choose 3 from 18.
constexpr std::string_view FILES_EXAMPLES_SEE_ALSO = R"roff(.SH FILES
.TP
.I lib/marvola/plugins/
beside the program's
.I bin/
directory (for an installed command, under its prefix): the plugin libraries loaded at
start, libdyadform-4.8.0.so among them; then those of MARVOLA_PLUGIN_PATH and
.BR --plugins .
.TP
.I .TARGET.XXXXXX
beside each output file while it is written: the temporary renamed over the target once
complete, removed by a failed or interrupted run (only SIGKILL or a power cut leave it).
.TP
.I share/bash-completion/completions/dyadform\fR, \fIshare/zsh/site-functions/_dyadform\fR, \fIshare/fish/vendor_completions.d/dyadform.fish
the bash, zsh and fish completions, in the
.I share/
beside
.I bin/
that holds this page
.RI ( share/man/man1/dyadform.1 ).
Bash loads its completion only through the bash-completion package.
.SH EXAMPLES
Typed in the source tree, where examples/southern_women.csv is; papers.csv and
ratings.csv are in tests/command/e2e/data.
.PP
The Southern Women (18 women and the 14 events each attended, with its day) as GraphML,
then read by networkx, whose bipartite functions find the women's side:
.PP
.RS
.nf
$ dyadform examples/southern_women.csv -o women.graphml
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; written to women.graphml (graphml)
$ python3 -c 'import networkx as nx; from networkx.algorithms import bipartite; g = nx.read_graphml("women.graphml"); print(bipartite.is_bipartite_node_set(g, [n for n, d in g.nodes(data=True) if d["bipartite"] == 0]))'
True
.fi
.RE
.PP
Other columns for the parts and the edges: the events first, the women second, the day on
each edge, as GEXF:
.PP
.RS
.nf
$ dyadform --part1 event --part2 woman --edge day examples/southern_women.csv -o events.gexf
dyadform: 89 rows read; 14 + 18 nodes (event, woman), 89 edges, 0 pairs met more than once; written to events.gexf (gexf)
.fi
.RE
.PP
A CSV edge list with its node list, which source_id and target_id refer to:
.PP
.RS
.nf
$ dyadform examples/southern_women.csv -o women.csv --nodes women-nodes.csv
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; written to women.csv (csv)
$ head -3 women-nodes.csv
id,text,bipartite,part,type
n0,Evelyn Jefferson,0,woman,false
n1,E1,1,event,true
.fi
.RE
.PP
Standard input, compressed or not, and an output compressed by its name; a table of two
columns, whose edges carry no value, drawn as SVG:
.PP
.RS
.nf
$ gzip -c examples/southern_women.csv | dyadform -o women.json.zst
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; written to women.json.zst (json, zstd)
$ cut -d, -f1,2 examples/southern_women.csv | dyadform - -o drawing.svg
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; written to drawing.svg (svg)
.fi
.RE
.PP
Cells holding several authors or papers, one record for each pair of their values:
.PP
.RS
.nf
$ dyadform --split 'author=;' --split 'paper=;' --trim papers.csv -f csv
source,target,year,label,source_id,target_id
Smith,p1,2001,Smith->p1,n0,n1
Jones,p1,2001,Jones->p1,n2,n1
Smith,p2,2002,Smith->p2,n0,n3
Smith,p3,2002,Smith->p3,n0,n4
Jones,p3,2003,Jones->p3,n2,n4
Jones,p4,2003,Jones->p4,n2,n5
Lee,p3,2003,Lee->p3,n6,n4
Lee,p4,2003,Lee->p4,n6,n5
dyadform: 3 rows read as 8 records; 3 + 4 nodes (author, paper), 8 edges, 0 pairs met more than once; written to standard output (csv)
.fi
.RE
.PP
One edge for each pair a user rated more than once, with the mean of the stars:
.PP
.RS
.nf
$ dyadform --edges merge --aggregate mean ratings.csv -f csv
source,target,stars,label,count,source_id,target_id
ann,x,3.6666666666666665,ann->x,3,n0,n1
ann,y,3,ann->y,1,n0,n2
bob,x,2.5,bob->x,2,n3,n1
dyadform: 6 rows read; 2 + 2 nodes (user, item), 6 edges, 2 pairs met more than once, merged into 3 edges; written to standard output (csv)
.fi
.RE
.PP
The events joined by the women they share: those sharing six or more, then every pair
weighted by Newman's collaboration weight, 0.5 or more
.RB ( --estimate
tells first how many edges a projection has and the memory it needs):
.PP
.RS
.nf
$ dyadform --project part2 --min-weight 6 examples/southern_women.csv -f csv
source,target,weight
E3,E5,6
E5,E6,6
E5,E8,7
E5,E7,6
E6,E8,7
E8,E9,9
E8,E7,8
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; projected on event: 14 nodes, 7 edges; written to standard output (csv)
$ dyadform --project part2 --weight newman --min-weight 0.5 examples/southern_women.csv -o events.graphml
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; projected on event: 14 nodes, 32 edges; written to events.graphml (graphml)
.fi
.RE
.PP
The pairs of events that share more women than chance would give them, under the
hypergeometric model, at a false discovery rate of 0.05:
.PP
.RS
.nf
$ dyadform --project part2 --backbone fixedrow --correction fdr examples/southern_women.csv -f csv
source,target,weight,p_value,observed,expected
E3,E5,6,0.0015082956259426902,6,2.6666666666666665
E12,E10,5,0.0007002801120448162,5,1.6666666666666667
E13,E14,3,0.0012254901960784305,3,0.5
dyadform: 89 rows read; 18 + 14 nodes (woman, event), 89 edges, 0 pairs met more than once; projected on event: 14 nodes, 3 edges; written to standard output (csv)
.fi
.RE
.SH "SEE ALSO"
.BR xmllint (1),
.BR dot (1),
.BR rsvg-convert (1),
.BR gzip (1),
.BR zstd (1),
.BR xz (1),
.BR bzip2 (1),
.BR pkg-config (1).
.PP
The same pipeline from Python, with the graph as numpy arrays and on to networkx, igraph
and scipy:
.B python3 -c 'import dyadform; help(dyadform)'
with the interpreter the module is built for.
The README of the source tree tells the formats, the options' fine points, the Python
module and how to host the plugin in a program of one's own.
)roff";

}  // namespace

// Opens with a subsection, not a section, so manualPage must append it while DESCRIPTION is the
// current section, before the heading of the options; later, the model and the formats would fall
// under that other heading. The constant is left as it is: each call converts it again and returns
// a string the caller owns.
std::string manualModelAndFormats() { return withMinusSigns(MODEL_AND_FORMATS); }

// Starts a section of its own, so it can follow any text that ended its line; manualPage puts it
// last, after the environment variables. The completion paths in its FILES section repeat those
// that ManualMain.cpp writes, so a changed path must be changed in both places. The temporary
// file's name, which begins with a dot, is given as an argument of .I, since at the start of a
// line roff would read it as a request.
std::string manualFilesExamplesSeeAlso() { return withMinusSigns(FILES_EXAMPLES_SEE_ALSO); }

}  // namespace dyadform
