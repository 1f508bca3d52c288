#include <marvola/Algorithm.h>
#include <marvola/DataSet.h>
#include <marvola/Graph.h>
#include <marvola/Iterator.h>
#include <marvola/Plugin.h>
#include <marvola/PluginContext.h>
#include <marvola/PluginLister.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>
#include <marvola/WithParameter.h>

#include "SourceWindow.h"
#include "TextNodeMap.h"

#include <memory>
#include <string>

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

    TextNodeMap nodes1;
    TextNodeMap nodes2;

    {
      std::unique_ptr<mvl::Iterator<mvl::node>> itn(masterGraph->getNodeIterator());
      SourceWindow sources(*itn, *nodeProperty1, *nodeProperty2, nodes1, nodes2);
      while (const SourceWindow::Source* source = sources.next()) {
        const std::string& nodeStr1 = source->text1;
        if (nodes1.find(nodeStr1, source->hash1) == nullptr) {
          const mvl::node nc = subGraph->createNode();
          nodes1.emplace(nodeStr1, nc);
          nodeProperty1->setNodeStringValue(nc, nodeStr1);
        }
        const std::string& nodeStr2 = source->text2;
        if (nodes2.find(nodeStr2, source->hash2) == nullptr) {
          const mvl::node nc = subGraph->createNode();
          nodes2.emplace(nodeStr2, nc);
          nodeProperty2->setNodeStringValue(nc, nodeStr2);
        }
      }
    }
    {
      // The first pass entered every text met here, and no source value changed since.
      std::unique_ptr<mvl::Iterator<mvl::node>> itn(masterGraph->getNodeIterator());
      SourceWindow sources(*itn, *nodeProperty1, *nodeProperty2, nodes1, nodes2);
      // One buffer for every label: it stops allocating once it holds the longest.
      std::string label;
      while (const SourceWindow::Source* source = sources.next()) {
        const std::string& nodeStr1 = source->text1;
        const std::string& nodeStr2 = source->text2;
        const mvl::edge e =
            subGraph->createEdge(*nodes1.find(nodeStr1, source->hash1), *nodes2.find(nodeStr2, source->hash2));
        edgeProperty->setEdgeStringValue(e, edgeProperty->getNodeStringValue(source->node));
        label.assign(nodeStr1).append("->").append(nodeStr2);
        origineDestinationProperty->setEdgeStringValue(e, label);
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

DyadformFactory DyadformFactoryInitializer;
