#include <marvola/AbstractProperty.h>
#include <marvola/Algorithm.h>
#include <marvola/BooleanProperty.h>
#include <marvola/DataSet.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/IntegerProperty.h>
#include <marvola/Iterator.h>
#include <marvola/IteratorValue.h>
#include <marvola/MutableContainer.h>
#include <marvola/Plugin.h>
#include <marvola/PluginContext.h>
#include <marvola/PluginLister.h>
#include <marvola/PropertyInterface.h>
#include <marvola/PropertyTypes.h>
#include <marvola/StringProperty.h>
#include <marvola/WithParameter.h>

#include "SourceWindow.h"
#include "TextNodeMap.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

using dyadform_plugin::SourceWindow;
using dyadform_plugin::TextNodeMap;

namespace dyadform_plugin {

// The two parts of a run: each text's value-node, made on first meeting the text.
struct Parts {
  mvl::Graph* subGraph;
  mvl::PropertyInterface* property1;
  mvl::PropertyInterface* property2;
  TextNodeMap nodes1;
  TextNodeMap nodes2;

  // The part-1 node of `text` (of TextNodeMap::hashOf `hash`), made, entered and given
  // its value when the text is new.
  mvl::node first(const std::string& text, std::uint64_t hash) { return nodeOf(nodes1, *property1, text, hash); }
  mvl::node second(const std::string& text, std::uint64_t hash) { return nodeOf(nodes2, *property2, text, hash); }
  // The same for a text read ahead, which the window may hand out as a view of where its
  // property keeps it.
  mvl::node first(std::string_view text, std::uint64_t hash) { return nodeOf(nodes1, *property1, text, hash); }
  mvl::node second(std::string_view text, std::uint64_t hash) { return nodeOf(nodes2, *property2, text, hash); }

 private:
  static const std::string& asString(const std::string& text) { return text; }
  static std::string asString(std::string_view text) { return std::string(text); }

  template <typename Text>
  mvl::node nodeOf(TextNodeMap& nodes, mvl::PropertyInterface& property, const Text& text, std::uint64_t hash) {
    if (const mvl::node* known = nodes.find(text, hash)) return *known;
    const mvl::node nc = subGraph->createNode();
    nodes.emplace(text, nc, hash);
    property.setNodeStringValue(nc, asString(text));
    return nc;
  }
};

// Gives edge `e` the value of `property` at source node `n`.
using EdgeValueCopy = void (*)(mvl::PropertyInterface& property, mvl::node n, mvl::edge e);

// The steps' way: the node's text, written as the edge's.
inline void copyThroughText(mvl::PropertyInterface& property, mvl::node n, mvl::edge e) {
  property.setEdgeStringValue(e, property.getNodeStringValue(n));
}

// The framework's own string, integer and boolean texts read back as the value they were
// written from, so the value itself can be copied, without making and parsing its text.
template <typename Property>
void copyValue(mvl::PropertyInterface& property, mvl::node n, mvl::edge e) {
  Property& typed = static_cast<Property&>(property);
  typed.setEdgeValue(e, typed.getNodeValue(n));
}

// A double's shortest text reads back as the same double, except a NaN: "nan" drops its
// sign and payload. A NaN takes the text's way, so that the edge gets what the text gives.
inline void copyDouble(mvl::PropertyInterface& property, mvl::node n, mvl::edge e) {
  mvl::DoubleProperty& typed = static_cast<mvl::DoubleProperty&>(property);
  const double value = typed.getNodeValue(n);
  if (std::isnan(value))
    copyThroughText(property, n, e);
  else
    typed.setEdgeValue(e, value);
}

// The copy for the edge property: the value's own where that is the same to everyone (the
// framework's own class, and no one watching: the read-ahead rule), the text's otherwise.
inline EdgeValueCopy edgeValueCopyFor(const mvl::PropertyInterface& property, bool unseen) {
  if (!unseen) return copyThroughText;
  const std::type_info& type = typeid(property);
  if (type == typeid(mvl::StringProperty)) return copyValue<mvl::StringProperty>;
  if (type == typeid(mvl::IntegerProperty)) return copyValue<mvl::IntegerProperty>;
  if (type == typeid(mvl::BooleanProperty)) return copyValue<mvl::BooleanProperty>;
  if (type == typeid(mvl::DoubleProperty)) return copyDouble;
  return copyThroughText;
}

}  // namespace dyadform_plugin

using dyadform_plugin::EdgeValueCopy;
using dyadform_plugin::Parts;

// Builds, beside the input graph, a two-part subgraph from two node properties: one node
// for every distinct text of "Node property 1", one for every distinct text of "Node
// property 2", and for every input node one edge between the nodes of its two texts. Each
// edge carries the "Edge property" value of the input node it stands for and a label
// "text1->text2" in a string property named after the subgraph. Values of any property
// type are handled in their text form.
//
// A root input is first copied into a subgraph "original", which is then read, so that the
// new subgraph is never among the nodes being read. Each run makes new subgraphs; nothing
// of an earlier run is reused.
//
// The host sees its calls in the order of the steps: per source node, the first text
// read, its value-node made and written if new, then the second text likewise; then per
// source node both texts read, the edge made, its two values written. Where no one can
// see it, the texts are read a few nodes ahead (SourceWindow.h says when) and an edge
// value of the framework's own classes is copied as the value its text would give. The
// run stays on the calling thread, with no lock and no atomic operation. A source
// value that a listener changes during the run never breaks the second pass: a text it
// has not met yet gets its value-node there, so every source node still gets its edge.
//
// Cost: two passes over the source nodes, each a few expected-constant hash-map look-ups
// per node. Besides what it adds to the graph, a run holds one map entry per distinct text.

class Dyadform : public mvl::Algorithm {
 public:
  explicit Dyadform(mvl::PluginContext* context) : mvl::Algorithm(context) {
    addInParameter<mvl::PropertyInterface*>(
        "Node property 1",
        MVL_PROPERTY_PARAMETER_HELP_HEAD
        "Specify the property that will be used for the first part" MVL_PARAMETER_HELP_TAIL,
        "viewMetric", true);
    addInParameter<mvl::PropertyInterface*>(
        "Node property 2",
        MVL_PROPERTY_PARAMETER_HELP_HEAD
        "Specify the property that will be used for the second part" MVL_PARAMETER_HELP_TAIL,
        "viewMetric", true);
    addInParameter<mvl::PropertyInterface*>(
        "Edge property",
        MVL_PROPERTY_PARAMETER_HELP_HEAD
        "Specify the property that will be used on the created edges" MVL_PARAMETER_HELP_TAIL,
        "viewMetric", true);
  }
  ~Dyadform() override {}

  std::string name() const override { return "Dyadform"; }
  std::string group() const override { return "General"; }
  std::string author() const override { return "Dyadform developers"; }
  std::string date() const override { return "26/03/2010"; }
  std::string info() const override { return "Beta"; }
  std::string release() const override { return "1.0"; }
  std::string marvolaRelease() const override { return "4.8"; }

  // Answers false, having made nothing, when there is no graph or when a property is
  // neither given nor found as "viewMetric"; otherwise true.
  bool run() override {
    mvl::PropertyInterface* nodeProperty1 = nullptr;
    mvl::PropertyInterface* nodeProperty2 = nullptr;
    mvl::PropertyInterface* edgeProperty = nullptr;
    if (dataSet != nullptr) {
      dataSet->get("Node property 1", nodeProperty1);
      dataSet->get("Node property 2", nodeProperty2);
      dataSet->get("Edge property", edgeProperty);
    }
    if (graph == nullptr) return false;
    if (nodeProperty1 == nullptr) nodeProperty1 = graph->findProperty("viewMetric");
    if (edgeProperty == nullptr) edgeProperty = graph->findProperty("viewMetric");
    if (nodeProperty2 == nullptr) nodeProperty2 = graph->findProperty("viewMetric");
    if (nodeProperty1 == nullptr || nodeProperty2 == nullptr || edgeProperty == nullptr) return false;

    mvl::Graph* masterGraph = graph;
    if (graph->getRootGraph() == graph) masterGraph = graph->cloneIntoSubGraph("original", false);

    const std::string name = nodeProperty1->getName() + "-> " + nodeProperty2->getName();
    // Under the input graph's parent, so the source graph is never an ancestor of the new
    // subgraph and does not gain the nodes made below while it is being iterated.
    mvl::Graph* subGraph = graph->getParentGraph()->addSubGraph(name);
    mvl::StringProperty* origineDestinationProperty = subGraph->getLocalProperty<mvl::StringProperty>(name);

    Parts parts{subGraph, nodeProperty1, nodeProperty2, {}, {}};
    const bool readAhead =
        SourceWindow::readAheadIsUnseen(masterGraph, subGraph, nodeProperty1, nodeProperty2, edgeProperty);
    // Unseen as well: the label property, exactly the framework's string property, takes
    // each label through this library's own string-property code, which stores the text
    // without first copying it into a value to parse, as the text form does.
    const bool directLabels = readAhead && typeid(*origineDestinationProperty) == typeid(mvl::StringProperty) &&
                              !origineDestinationProperty->hasListeners();

    // First pass: the value-nodes, in the order their texts are first met.
    {
      std::unique_ptr<mvl::Iterator<mvl::node>> itn(masterGraph->getNodeIterator());
      if (readAhead) {
        SourceWindow sources(*itn, *nodeProperty1, *nodeProperty2, parts.nodes1, parts.nodes2);
        while (const SourceWindow::Source* source = sources.next()) {
          parts.first(source->text1, source->hash1);
          parts.second(sources.secondText(*source), source->hash2);
        }
      } else {
        while (itn->hasNext()) {
          const mvl::node n = itn->next();
          const std::string nodeStr1 = nodeProperty1->getNodeStringValue(n);
          parts.first(nodeStr1, TextNodeMap::hashOf(nodeStr1));
          const std::string nodeStr2 = nodeProperty2->getNodeStringValue(n);
          parts.second(nodeStr2, TextNodeMap::hashOf(nodeStr2));
        }
      }
    }
    // Second pass: one edge per source node.
    {
      const EdgeValueCopy copyEdgeValue = dyadform_plugin::edgeValueCopyFor(*edgeProperty, readAhead);
      std::unique_ptr<mvl::Iterator<mvl::node>> itn(masterGraph->getNodeIterator());
      // One buffer for every label: it stops allocating once it holds the longest.
      std::string label;
      // Texts come as strings on the steps' way, as views from the read-ahead window.
      const auto addEdge = [&](mvl::node n, const auto& nodeStr1, std::uint64_t hash1, const auto& nodeStr2,
                               std::uint64_t hash2) {
        // A text the first pass did not meet (a listener changed the source node's value
        // since) gets its value-node now, as the first pass would have made it.
        const mvl::node source = parts.first(nodeStr1, hash1);
        const mvl::node target = parts.second(nodeStr2, hash2);
        const mvl::edge e = subGraph->createEdge(source, target);
        copyEdgeValue(*edgeProperty, n, e);
        label.assign(nodeStr1).append("->").append(nodeStr2);
        if (directLabels)
          origineDestinationProperty->mvl::AbstractProperty<mvl::StringType, mvl::StringType>::setEdgeValue(e, label);
        else
          origineDestinationProperty->setEdgeStringValue(e, label);
      };
      if (readAhead) {
        // This pass writes the edge property, the new edges' labels and nothing else: every
        // text it meets has its value-node already, as no one changed a source value since
        // the first pass. So the part properties stay as they are, and their texts can be
        // viewed where they are kept, unless the edge property is one of them.
        const bool partsUnchanged = edgeProperty != nodeProperty1 && edgeProperty != nodeProperty2;
        SourceWindow sources(*itn, *nodeProperty1, *nodeProperty2, parts.nodes1, parts.nodes2, partsUnchanged);
        while (const SourceWindow::Source* source = sources.next())
          addEdge(source->node, source->text1, source->hash1, sources.secondText(*source), source->hash2);
      } else {
        while (itn->hasNext()) {
          const mvl::node n = itn->next();
          const std::string nodeStr1 = nodeProperty1->getNodeStringValue(n);
          const std::string nodeStr2 = nodeProperty2->getNodeStringValue(n);
          addEdge(n, nodeStr1, TextNodeMap::hashOf(nodeStr1), nodeStr2, TextNodeMap::hashOf(nodeStr2));
        }
      }
    }
    return true;
  }
};

// Registered from the library's static initialisation; the registry keeps it for as long
// as the library is loaded, and its destruction at unload tells the registry nothing.
class DyadformFactory final : public mvl::FactoryInterface {
 public:
  DyadformFactory() { mvl::PluginLister::registerPlugin(this); }
  mvl::Plugin* createPluginObject(mvl::PluginContext* context) override { return new Dyadform(context); }
};

// The one symbol the library shows.
[[gnu::visibility("default")]] DyadformFactory DyadformFactoryInitializer;

// The library's own instantiation of the framework's string-property machinery: the
// container, its value iterators, the typed property and the element filter, built from
// the framework's templates into this library (and hidden in it, like the rest). The
// string properties the run makes still answer through the framework core's table of
// operations, so that they outlive this library in the host's graphs.
template class mvl::MutableContainer<std::string>;
template class mvl::IteratorVect<std::string>;
template class mvl::IteratorHash<std::string>;
template class mvl::AbstractProperty<mvl::StringType, mvl::StringType>;
template class GraphEltIterator<mvl::node>;
template class GraphEltIterator<mvl::edge>;
