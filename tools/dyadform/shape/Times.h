// The times a graph made with --time carries (model/TwoPartGraph.h's GraphTimes): each
// edge the time of its record, each node the first and the last time of its records,
// and, once repeated pairs are merged, each pair the first and the last time of its
// records beside its count.
//
// First and last are the earliest and the latest instant (model/TimeColumn.h), and
// they are written as the cell that holds them is written: of two cells that name one
// instant ("10:00+02:00" and "08:00Z"), the first met. A record without a time is
// skipped; an element none of whose records has one has no time.
//
// Record r is the r-th edge of the plugin's result (shape/NodeAttributes.h).
//
// Cost: one pass over the edges each; memory one time an edge and two a node (and a
// pair), and their fields once more.
#ifndef DYADFORM_TIMES_H
#define DYADFORM_TIMES_H

#include "model/TimeColumn.h"
#include "model/TwoPartGraph.h"

namespace dyadform {

// Gives `graph`, whose edge r is record r, its times from `records` (one a record), and
// its nodes the fields first_time and last_time (named as FieldNames.h says).
void addTimes(TimeColumn records, TwoPartGraph& graph);

// Turns the edges' times into their pairs' first and last, in the order the merged
// edges will come (shape/EdgeMerge.h): to be called just before mergeParallelEdges.
// With `series`, also keeps each record's time and each pair's distinct times, each
// with the pair's records at that time or before (GraphTimes's records, pairRecords).
// Cost: with `series`, a sort of each pair's records by time; 12 bytes a record more.
void mergeEdgeTimes(TwoPartGraph& graph, bool series = false);

// Gives each node of a graph whose edges are not merged its distinct times, in time
// order (GraphTimes's nodeRecords). Cost: a sort of each node's records by time;
// memory 8 bytes a record and 12 a distinct time of a node.
void addNodeTimeSeries(TwoPartGraph& graph);

// Gives the edges their time fields, after the count of merged edges: time, or
// first_time and last_time once merged.
void addEdgeTimeFields(TwoPartGraph& graph);

}  // namespace dyadform

#endif
