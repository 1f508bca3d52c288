// Template bodies of AbstractProperty.h, and GraphEltIterator, the filter that lets
// through only the elements of one graph.
//
// Every call from one operation to another goes through the table of virtual
// operations (this->...), so a derived class's overrides take part; the containers and
// the default fields are touched directly only by the operations that say so: the
// stream forms, the non-default box, the one-element copy and the enumerations.
#ifndef MARVOLA_ABSTRACTPROPERTY_CXX
#define MARVOLA_ABSTRACTPROPERTY_CXX

#include <marvola/Diagnostics.h>
#include <marvola/Graph.h>
#include <marvola/PropertyTypes.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <typeinfo>

// Gives from another iterator only the elements that `graph` contains (all of them when
// `graph` is null), in the wrapped iterator's order.
//
// It always stands on the next element to give: construction already draws from the
// wrapped iterator up to the first accepted element, so hasNext() only reads a flag.
// The graph is asked exactly once about each element drawn. On an exhausted iterator,
// next() draws nothing and gives the element last drawn (the invalid element when none
// was ever drawn).
//
// Owns the wrapped iterator from the start of its construction: if the first draw
// throws, the wrapped iterator is deleted with the adapter. Allocates nothing after
// construction.
template <typename T>
class GraphEltIterator : public mvl::Iterator<T> {
  struct Adopt {};
  // Once this constructor has returned, the object counts as built: an exception from
  // the body of the public constructor runs the destructor, which deletes `it`.
  GraphEltIterator(Adopt, const mvl::Graph* g, mvl::Iterator<T>* itN) : it(itN), graph(g), curElt(), _hasnext(false) {}

 public:
  GraphEltIterator(const mvl::Graph* g, mvl::Iterator<T>* itN) : GraphEltIterator(Adopt(), g, itN) { next(); }
  ~GraphEltIterator() override { delete it; }
  GraphEltIterator(const GraphEltIterator&) = delete;
  GraphEltIterator& operator=(const GraphEltIterator&) = delete;

  bool hasNext() override { return _hasnext; }

  T next() override {
    const T current = curElt;
    _hasnext = it->hasNext();
    while (_hasnext) {
      curElt = it->next();
      if (graph == nullptr || contains(curElt)) return current;
      _hasnext = it->hasNext();
    }
    return current;
  }

 private:
  bool contains(const mvl::node n) const { return graph->containsNode(n); }
  bool contains(const mvl::edge e) const { return graph->containsEdge(e); }

  mvl::Iterator<T>* it;
  const mvl::Graph* graph;
  T curElt;
  bool _hasnext;
};

namespace mvl {

namespace detail {

// The texts of the warning written when a calculator of another class is handed to a
// property. The host's string property names its operation and the two types exactly
// as the framework always has; other instantiations name their own.
template <class Tnode, class Tedge, class Tprop>
struct MetaValueCalculatorWarning {
  static const char* signature(const char* prettyFunction) { return prettyFunction; }
  static const char* givenType() { return typeid(PropertyInterface::MetaValueCalculator*).name(); }
  static const char* requiredType() {
    return typeid(typename AbstractProperty<Tnode, Tedge, Tprop>::MetaValueCalculator*).name();
  }
};

template <>
struct MetaValueCalculatorWarning<StringType, StringType, PropertyInterface> {
  static const char* signature(const char*) {
    return "void mvl::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator("
           "mvl::PropertyInterface::MetaValueCalculator*) [with Tnode = mvl::StringType; "
           "Tedge = mvl::StringType; Tprop = mvl::PropertyInterface]";
  }
  static const char* givenType() { return "PN3mvl17PropertyInterface19MetaValueCalculatorE"; }
  static const char* requiredType() {
    return "PN3mvl16AbstractPropertyINS_10StringTypeES1_NS_17PropertyInterfaceEE19MetaValueCalculatorE";
  }
};

}  // namespace detail

template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>::AbstractProperty(Graph* sg, const std::string& n)
    : Tprop(), nodeProperties(), edgeProperties(), nodeDefaultValue(), edgeDefaultValue() {
  this->graph = sg;
  this->name = n;
  nodeDefaultValue = Tnode::defaultValue();
  edgeDefaultValue = Tedge::defaultValue();
  nodeProperties.setAll(Tnode::defaultValue());
  edgeProperties.setAll(Tedge::defaultValue());
  this->metaValueCalculator = nullptr;
}

template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>::~AbstractProperty() {}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::erase(const node n) {
  this->setNodeValue(n, nodeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::erase(const edge e) {
  this->setEdgeValue(e, edgeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(const node destination, const node source, PropertyInterface* property,
                                                 bool ifNotDefault) {
  AbstractProperty* from = dynamic_cast<AbstractProperty*>(property);
  if (from == nullptr) return false;
  bool notDefault = false;
  auto&& stored = from->nodeProperties.get(source.id, notDefault);
  if (ifNotDefault && !notDefault) return false;
  // The stored value lives in a container that this very call may change (the source
  // may be this property), so it is copied before the write.
  const NodeValue value(stored);
  this->setNodeValue(destination, value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(const edge destination, const edge source, PropertyInterface* property,
                                                 bool ifNotDefault) {
  AbstractProperty* from = dynamic_cast<AbstractProperty*>(property);
  if (from == nullptr) return false;
  bool notDefault = false;
  auto&& stored = from->edgeProperties.get(source.id, notDefault);
  if (ifNotDefault && !notDefault) return false;
  const EdgeValue value(stored);
  this->setEdgeValue(destination, value);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::copy(PropertyInterface* property) {
  AbstractProperty* from = dynamic_cast<AbstractProperty*>(property);
  if (from == nullptr) return;
  this->operator=(*from);
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeStringValue(const node n) const {
  return Tnode::toString(this->getNodeValue(n));
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeStringValue(const edge e) const {
  return Tedge::toString(this->getEdgeValue(e));
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setNodeStringValue(const node inN, const std::string& inV) {
  NodeValue v{};
  if (!Tnode::fromString(v, inV)) return false;
  this->setNodeValue(inN, v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setEdgeStringValue(const edge inE, const std::string& inV) {
  EdgeValue v{};
  if (!Tedge::fromString(v, inV)) return false;
  this->setEdgeValue(inE, v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultStringValue() const {
  return Tnode::toString(this->getNodeDefaultValue());
}

template <class Tnode, class Tedge, class Tprop>
std::string AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultStringValue() const {
  return Tedge::toString(this->getEdgeDefaultValue());
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeStringValue(const std::string& inV) {
  NodeValue v{};
  if (!Tnode::fromString(v, inV)) return false;
  this->setAllNodeValue(v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeStringValue(const std::string& inV) {
  EdgeValue v{};
  if (!Tedge::fromString(v, inV)) return false;
  this->setAllEdgeValue(v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultDataMemValue() const {
  return new TypedValueContainer<NodeValue>(this->getNodeDefaultValue());
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultDataMemValue() const {
  return new TypedValueContainer<EdgeValue>(this->getEdgeDefaultValue());
}

// A null box, or a box of another value type, holds nothing this property can take:
// nothing changes and nobody is told.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeDataMemValue(const DataMem* v) {
  const TypedValueContainer<NodeValue>* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v);
  if (box == nullptr) return;
  this->setAllNodeValue(box->value);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeDataMemValue(const DataMem* v) {
  const TypedValueContainer<EdgeValue>* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v);
  if (box == nullptr) return;
  this->setAllEdgeValue(box->value);
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDataMemValue(const node n) const {
  return new TypedValueContainer<NodeValue>(this->getNodeValue(n));
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDataMemValue(const edge e) const {
  return new TypedValueContainer<EdgeValue>(this->getEdgeValue(e));
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(const node n) const {
  bool notDefault = false;
  auto&& value = nodeProperties.get(n.id, notDefault);
  if (!notDefault) return nullptr;
  return new TypedValueContainer<NodeValue>(value);
}

template <class Tnode, class Tedge, class Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(const edge e) const {
  bool notDefault = false;
  auto&& value = edgeProperties.get(e.id, notDefault);
  if (!notDefault) return nullptr;
  return new TypedValueContainer<EdgeValue>(value);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeDataMemValue(const node n, const DataMem* v) {
  const TypedValueContainer<NodeValue>* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v);
  if (box == nullptr) return;
  this->setNodeValue(n, box->value);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeDataMemValue(const edge e, const DataMem* v) {
  const TypedValueContainer<EdgeValue>* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v);
  if (box == nullptr) return;
  this->setEdgeValue(e, box->value);
}

// A property without a name is filtered by a graph always (the given one, else its own);
// a named one only when a graph other than its own is given.
template <class Tnode, class Tedge, class Tprop>
Iterator<node>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedNodes(const Graph* g) const {
  // Each adapter is allocated before it takes the iterator it wraps, and then owns it
  // even if its construction throws: nothing leaks on the way.
  std::unique_ptr<Iterator<unsigned int>> ids(nodeProperties.findAll(nodeDefaultValue, false));
  std::unique_ptr<Iterator<node>> nodes(new UINTIterator<node>(ids.release()));
  if (this->name.empty()) return new GraphEltIterator<node>(g != nullptr ? g : this->graph, nodes.release());
  if (g != nullptr && g != this->graph) return new GraphEltIterator<node>(g, nodes.release());
  return nodes.release();
}

template <class Tnode, class Tedge, class Tprop>
Iterator<edge>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedEdges(const Graph* g) const {
  // Each adapter is allocated before it takes the iterator it wraps, and then owns it
  // even if its construction throws: nothing leaks on the way.
  std::unique_ptr<Iterator<unsigned int>> ids(edgeProperties.findAll(edgeDefaultValue, false));
  std::unique_ptr<Iterator<edge>> edges(new UINTIterator<edge>(ids.release()));
  if (this->name.empty()) return new GraphEltIterator<edge>(g != nullptr ? g : this->graph, edges.release());
  if (g != nullptr && g != this->graph) return new GraphEltIterator<edge>(g, edges.release());
  return edges.release();
}

// Without a graph this is the container's own count, whatever the name; so for a
// property without a name it may exceed what getNonDefaultValuatedNodes(nullptr) yields.
// Given a graph, time is linear in the number of non-default values.
template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedNodes(const Graph* g) const {
  if (g == nullptr) return nodeProperties.numberOfNonDefaultValues();
  std::unique_ptr<Iterator<node>> it(this->getNonDefaultValuatedNodes(g));
  unsigned int count = 0;
  while (it->hasNext()) {
    it->next();
    ++count;
  }
  return count;
}

template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedEdges(const Graph* g) const {
  if (g == nullptr) return edgeProperties.numberOfNonDefaultValues();
  std::unique_ptr<Iterator<edge>> it(this->getNonDefaultValuatedEdges(g));
  unsigned int count = 0;
  while (it->hasNext()) {
    it->next();
    ++count;
  }
  return count;
}

template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::nodeValueSize() const {
  return 4;
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeNodeDefaultValue(std::ostream& oss) const {
  Tnode::writeb(oss, nodeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeNodeValue(std::ostream& oss, node n) const {
  Tnode::writeb(oss, nodeProperties.get(n.id));
}

// The stream readers change values without notification. A failed read changes
// nothing: the value is read into a temporary and stored only on success.
template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeDefaultValue(std::istream& iss) {
  NodeValue v{};
  if (!Tnode::readb(iss, v)) return false;
  nodeDefaultValue = v;
  nodeProperties.setAll(nodeDefaultValue);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeValue(std::istream& iss, node n) {
  NodeValue v{};
  if (!Tnode::readb(iss, v)) return false;
  nodeProperties.set(n.id, v);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::edgeValueSize() const {
  return 4;
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeEdgeDefaultValue(std::ostream& oss) const {
  Tedge::writeb(oss, edgeDefaultValue);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::writeEdgeValue(std::ostream& oss, edge e) const {
  Tedge::writeb(oss, edgeProperties.get(e.id));
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeDefaultValue(std::istream& iss) {
  EdgeValue v{};
  if (!Tedge::readb(iss, v)) return false;
  edgeDefaultValue = v;
  edgeProperties.setAll(edgeDefaultValue);
  return true;
}

template <class Tnode, class Tedge, class Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeValue(std::istream& iss, edge e) {
  EdgeValue v{};
  if (!Tedge::readb(iss, v)) return false;
  edgeProperties.set(e.id, v);
  return true;
}

// setMetaValueCalculator is the only operation that stores a calculator, and it stores
// only one of this class: no new type test is needed here.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(node n, Graph* sg, Graph* mg) {
  if (this->metaValueCalculator == nullptr) return;
  static_cast<MetaValueCalculator*>(this->metaValueCalculator)->computeMetaValue(this, n, sg, mg);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) {
  if (this->metaValueCalculator == nullptr) return;
  static_cast<MetaValueCalculator*>(this->metaValueCalculator)->computeMetaValue(this, e, itE, mg);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) {
  if (mvCalc != nullptr && dynamic_cast<MetaValueCalculator*>(mvCalc) == nullptr) {
    using Texts = detail::MetaValueCalculatorWarning<Tnode, Tedge, Tprop>;
    std::ostream& out = warning();
    out << "Warning : ";
    out << Texts::signature(__PRETTY_FUNCTION__);
    out << " ... invalid conversion of ";
    out << Texts::givenType();
    out << "into ";
    out << Texts::requiredType();
    out << std::endl;
    std::abort();
  }
  // The calculator set before is borrowed: it is neither deleted nor told.
  this->metaValueCalculator = mvCalc;
}

// Byte order for strings: std::char_traits<char> compares as unsigned char, so a byte
// 0xC3 sorts after 'z' and a proper prefix sorts first.
template <class Tnode, class Tedge, class Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(const node n1, const node n2) const {
  NodeConstValue v1 = this->getNodeValue(n1);
  NodeConstValue v2 = this->getNodeValue(n2);
  if (v1 < v2) return -1;
  if (v1 == v2) return 0;
  return 1;
}

template <class Tnode, class Tedge, class Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(const edge e1, const edge e2) const {
  EdgeConstValue v1 = this->getEdgeValue(e1);
  EdgeConstValue v2 = this->getEdgeValue(e2);
  if (v1 < v2) return -1;
  if (v1 == v2) return 0;
  return 1;
}

template <class Tnode, class Tedge, class Tprop>
typename AbstractProperty<Tnode, Tedge, Tprop>::NodeValue AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultValue()
    const {
  return nodeDefaultValue;
}

template <class Tnode, class Tedge, class Tprop>
typename AbstractProperty<Tnode, Tedge, Tprop>::EdgeValue AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultValue()
    const {
  return edgeDefaultValue;
}

template <class Tnode, class Tedge, class Tprop>
typename AbstractProperty<Tnode, Tedge, Tprop>::NodeConstValue AbstractProperty<Tnode, Tedge, Tprop>::getNodeValue(
    const node n) const {
  return nodeProperties.get(n.id);
}

template <class Tnode, class Tedge, class Tprop>
typename AbstractProperty<Tnode, Tedge, Tprop>::EdgeConstValue AbstractProperty<Tnode, Tedge, Tprop>::getEdgeValue(
    const edge e) const {
  return edgeProperties.get(e.id);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeValue(const node n, const NodeValue& v) {
  this->notifyBeforeSetNodeValue(n);
  nodeProperties.set(n.id, v);
  this->notifyAfterSetNodeValue(n);
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeValue(const edge e, const EdgeValue& v) {
  this->notifyBeforeSetEdgeValue(e);
  edgeProperties.set(e.id, v);
  this->notifyAfterSetEdgeValue(e);
}

// The container is reset from the default field, not from `v`: `v` may refer to a value
// that setAll releases.
template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeValue(const NodeValue& v) {
  this->notifyBeforeSetAllNodeValue();
  nodeDefaultValue = v;
  nodeProperties.setAll(nodeDefaultValue);
  this->notifyAfterSetAllNodeValue();
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeValue(const EdgeValue& v) {
  this->notifyBeforeSetAllEdgeValue();
  edgeDefaultValue = v;
  edgeProperties.setAll(edgeDefaultValue);
  this->notifyAfterSetAllEdgeValue();
}

// On one graph (or when either side has none) this property takes prop's defaults and
// then each of prop's own values. Between two graphs the defaults stay, and every
// element of this property's graph that prop's graph also contains takes prop's value
// for it, default or not. Every write goes through the typed setters, with their
// notifications. Each value read from prop is copied before it is written, since a
// write (through a listener or an override) may change prop's storage.
template <class Tnode, class Tedge, class Tprop>
AbstractProperty<Tnode, Tedge, Tprop>& AbstractProperty<Tnode, Tedge, Tprop>::operator=(
    AbstractProperty<Tnode, Tedge, Tprop>& prop) {
  if (this == &prop) return *this;
  if (this->graph == nullptr) this->graph = prop.graph;
  if (this->graph == prop.graph || prop.graph == nullptr) {
    this->setAllNodeValue(prop.getNodeDefaultValue());
    this->setAllEdgeValue(prop.getEdgeDefaultValue());
    std::unique_ptr<Iterator<node>> nodes(prop.getNonDefaultValuatedNodes(nullptr));
    while (nodes->hasNext()) {
      const node n = nodes->next();
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      const NodeValue value(prop.getNodeValue(n));
      this->setNodeValue(n, value);
    }
    nodes.reset();
    std::unique_ptr<Iterator<edge>> edges(prop.getNonDefaultValuatedEdges(nullptr));
    while (edges->hasNext()) {
      const edge e = edges->next();
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      const EdgeValue value(prop.getEdgeValue(e));
      this->setEdgeValue(e, value);
    }
  } else {
    std::unique_ptr<Iterator<node>> nodes(this->graph->getNodeIterator());
    while (nodes->hasNext()) {
      const node n = nodes->next();
      if (!prop.graph->containsNode(n)) continue;
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      const NodeValue value(prop.getNodeValue(n));
      this->setNodeValue(n, value);
    }
    nodes.reset();
    std::unique_ptr<Iterator<edge>> edges(this->graph->getEdgeIterator());
    while (edges->hasNext()) {
      const edge e = edges->next();
      if (!prop.graph->containsEdge(e)) continue;
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      const EdgeValue value(prop.getEdgeValue(e));
      this->setEdgeValue(e, value);
    }
  }
  this->clone_handler(prop);
  return *this;
}

template <class Tnode, class Tedge, class Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::clone_handler(AbstractProperty<Tnode, Tedge, Tprop>&) {}

}  // namespace mvl

#endif
