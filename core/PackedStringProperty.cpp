/*
 * Gives each node and edge a text, kept in two stores, one for nodes and one for edges, each with
 * a default. Setting by string, by boxed value or by copying from another property ends in the
 * same four text setters, which tell the listeners before and after the change. Reading from a
 * stream writes to the stores directly instead. Iteration and counting cover the elements that
 * hold a text of their own, and can be narrowed to one graph.
 */
#include <marvola/AbstractProperty.h>
#include <marvola/Diagnostics.h>
#include <marvola/Graph.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/PropertyTypes.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <typeinfo>

namespace mvl {

namespace {

// The ids holding a text of their own, ascending, read from the texts as it advances.
template <typename T>
class OwnValueIterator final : public Iterator<T> {
 public:
  // The first id is looked up here, so current is always the id that next will yield, or
  // INVALID_ID at the end. The texts are held by reference and must outlive the iterator.
  explicit OwnValueIterator(const PackedTexts& source) : texts(source), current(source.nextValue(0)) {}
  bool hasNext() override { return current != INVALID_ID; }
  T next() override {
    const T element(current);
    // The search stops here when the following id would be INVALID_ID, so the texts are not asked
    // about a value that is no element.
    current = current + 1 == INVALID_ID ? INVALID_ID : texts.nextValue(current + 1);
    return element;
  }

 private:
  const PackedTexts& texts;
  unsigned int current;
};

// A property without a name is filtered by a graph always (the given one, else its own);
// a named one only when a graph other than its own is given.
template <typename T>
Iterator<T>* ownValues(const PackedTexts& texts, const std::string& name, const Graph* own, const Graph* g) {
  std::unique_ptr<Iterator<T>> all(new OwnValueIterator<T>(texts));
  if (name.empty()) return new GraphEltIterator<T>(g != nullptr ? g : own, all.release());
  if (g != nullptr && g != own) return new GraphEltIterator<T>(g, all.release());
  return all.release();
}

template <typename T>
unsigned int countOwnValues(const PackedTexts& texts, const std::string& name, const Graph* own, const Graph* g) {
  // Without a graph the store's own count is the answer and no iterator is made; with one, the
  // elements are walked and counted one by one.
  if (g == nullptr) return texts.numberOfValues();
  std::unique_ptr<Iterator<T>> it(ownValues<T>(texts, name, own, g));
  unsigned int count = 0;
  for (; it->hasNext(); it->next()) ++count;
  return count;
}

// Reduces the result of compare, which may be any negative or positive number, to -1, 0 or 1.
// Texts are ordered character by character, not as numbers: "10" comes before "9".
int compareTexts(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Null for a null box as well as for a box of another type, since dynamic_cast passes null
// through. The pointer leads into the box and is good only while the box lives.
const std::string* boxedText(const DataMem* v) {
  const auto* box = dynamic_cast<const TypedValueContainer<std::string>*>(v);
  return box == nullptr ? nullptr : &box->value;
}

// Goes by the type name, not the C++ class, so the copy methods read the other property only
// through the PropertyInterface methods.
bool isStringProperty(const PropertyInterface* property) {
  return property != nullptr && property->getTypename() == PackedStringProperty::propertyTypename;
}

}  // namespace

const std::string PackedStringProperty::propertyTypename = "string";

// Does not register the property with the graph; clonePrototype does that as a separate step. The
// graph may be null, in which case copying a whole property takes over that property's graph.
PackedStringProperty::PackedStringProperty(Graph* g, const std::string& n) {
  graph = g;
  name = n;
}

// Listeners told before the change can still read the old text, and those told after it read the
// new one. They run while the view is in use, so the characters must stay valid throughout and
// must not lie in the store being changed.
void PackedStringProperty::setNodeText(const node n, std::string_view text) {
  notifyBeforeSetNodeValue(n);
  nodeTexts.set(n.id, text);
  notifyAfterSetNodeValue(n);
}

void PackedStringProperty::setEdgeText(const edge e, std::string_view text) {
  notifyBeforeSetEdgeValue(e);
  edgeTexts.set(e.id, text);
  notifyAfterSetEdgeValue(e);
}

void PackedStringProperty::setAllNodeText(std::string_view text) {
  notifyBeforeSetAllNodeValue();
  nodeTexts.setAll(text);
  notifyAfterSetAllNodeValue();
}

void PackedStringProperty::setAllEdgeText(std::string_view text) {
  notifyBeforeSetAllEdgeValue();
  edgeTexts.setAll(text);
  notifyAfterSetAllEdgeValue();
}

// Gives the node the default text through the normal setter, so listeners are told as for any
// other change.
void PackedStringProperty::erase(const node n) {
  // The default is copied: setting it may not read from storage the set changes.
  const std::string value(getNodeDefaultValue());
  setNodeText(n, value);
}

void PackedStringProperty::erase(const edge e) {
  const std::string value(getEdgeDefaultValue());
  setEdgeText(e, value);
}

// Answers false, changing nothing, for a null property, for one of another type, or when
// ifNotDefault is set and the source has no text of its own. Without ifNotDefault, such a source
// passes on the text it reads as, its default.
bool PackedStringProperty::copy(const node destination, const node source, PropertyInterface* property,
                                bool ifNotDefault) {
  if (!isStringProperty(property)) return false;
  std::unique_ptr<DataMem> own(property->getNonDefaultDataMemValue(source));
  if (ifNotDefault && own == nullptr) return false;
  // Copied out first: the source may be this very property.
  const std::string value = own != nullptr ? *boxedText(own.get()) : property->getNodeStringValue(source);
  setNodeText(destination, value);
  return true;
}

// Works as for nodes; passing an edge picks the overloads that read edge texts.
bool PackedStringProperty::copy(const edge destination, const edge source, PropertyInterface* property,
                                bool ifNotDefault) {
  if (!isStringProperty(property)) return false;
  std::unique_ptr<DataMem> own(property->getNonDefaultDataMemValue(source));
  if (ifNotDefault && own == nullptr) return false;
  const std::string value = own != nullptr ? *boxedText(own.get()) : property->getEdgeStringValue(source);
  setEdgeText(destination, value);
  return true;
}

void PackedStringProperty::copy(PropertyInterface* property) {
  // Copying from itself must stop here: setting all texts below would overwrite the source before
  // its own texts were read.
  if (!isStringProperty(property) || property == this) return;
  if (graph == nullptr) graph = property->getGraph();
  Graph* other = property->getGraph();
  // With the same graph, or a source without one, this becomes a full copy: both defaults, then
  // each text that differs. With two graphs, only shared elements are set: if this graph has nodes
  // 1, 2 and 3 and the other 2, 3 and 4, nodes 2 and 3 are copied, while node 1 and the defaults
  // stay as they are.
  if (graph == other || other == nullptr) {
    // The defaults must come before the single texts, because setting all afterwards would replace
    // them.
    setAllNodeText(property->getNodeDefaultStringValue());
    setAllEdgeText(property->getEdgeDefaultStringValue());
    std::unique_ptr<Iterator<node>> nodes(property->getNonDefaultValuatedNodes(nullptr));
    while (nodes->hasNext()) {
      const node n = nodes->next();
      setNodeText(n, property->getNodeStringValue(n));
    }
    nodes.reset();
    std::unique_ptr<Iterator<edge>> edges(property->getNonDefaultValuatedEdges(nullptr));
    while (edges->hasNext()) {
      const edge e = edges->next();
      setEdgeText(e, property->getEdgeStringValue(e));
    }
    return;
  }
  // graph cannot be null here: a null one was replaced above by the source's graph, which leads
  // into the other branch.
  std::unique_ptr<Iterator<node>> nodes(graph->getNodeIterator());
  while (nodes->hasNext()) {
    const node n = nodes->next();
    if (other->containsNode(n)) setNodeText(n, property->getNodeStringValue(n));
  }
  nodes.reset();
  std::unique_ptr<Iterator<edge>> edges(graph->getEdgeIterator());
  while (edges->hasNext()) {
    const edge e = edges->next();
    if (other->containsEdge(e)) setEdgeText(e, property->getEdgeStringValue(e));
  }
}

// Makes an empty property of the same type; no texts or defaults are copied. With a graph, the
// graph owns the result once registration succeeds. If it is refused, the new property is deleted
// and the answer is null. Without a graph, the caller owns it.
PropertyInterface* PackedStringProperty::clonePrototype(Graph* g, const std::string& propertyName) const {
  std::unique_ptr<PackedStringProperty> prop(new PackedStringProperty(g, propertyName));
  if (g != nullptr && !g->registerLocalProperty(propertyName, prop.get())) return nullptr;
  // Gives up ownership, so the property is not deleted a second time when prop goes out of scope.
  return prop.release();
}

const std::string& PackedStringProperty::getTypename() const { return propertyTypename; }

// Returns a copy, which later changes to the property do not affect.
std::string PackedStringProperty::getNodeStringValue(const node n) const { return std::string(getNodeText(n)); }
std::string PackedStringProperty::getEdgeStringValue(const edge e) const { return std::string(getEdgeText(e)); }

// Always true: any string is a valid text, so there is nothing to parse that could fail.
bool PackedStringProperty::setNodeStringValue(const node inN, const std::string& inV) {
  setNodeText(inN, inV);
  return true;
}

bool PackedStringProperty::setEdgeStringValue(const edge inE, const std::string& inV) {
  setEdgeText(inE, inV);
  return true;
}

std::string PackedStringProperty::getNodeDefaultStringValue() const { return getNodeDefaultValue(); }
std::string PackedStringProperty::getEdgeDefaultStringValue() const { return getEdgeDefaultValue(); }

bool PackedStringProperty::setAllNodeStringValue(const std::string& inV) {
  setAllNodeText(inV);
  return true;
}

bool PackedStringProperty::setAllEdgeStringValue(const std::string& inV) {
  setAllEdgeText(inV);
  return true;
}

// The box is newly allocated and holds a copy; the caller deletes it. The other methods returning
// a DataMem work the same way.
DataMem* PackedStringProperty::getNodeDefaultDataMemValue() const {
  return new TypedValueContainer<std::string>(getNodeDefaultValue());
}

DataMem* PackedStringProperty::getEdgeDefaultDataMemValue() const {
  return new TypedValueContainer<std::string>(getEdgeDefaultValue());
}

// A null box or one of another type is ignored: no text changes and no listener is told. The other
// setters taking a DataMem do the same.
void PackedStringProperty::setAllNodeDataMemValue(const DataMem* v) {
  if (const std::string* text = boxedText(v)) setAllNodeText(*text);
}

void PackedStringProperty::setAllEdgeDataMemValue(const DataMem* v) {
  if (const std::string* text = boxedText(v)) setAllEdgeText(*text);
}

DataMem* PackedStringProperty::getNodeDataMemValue(const node n) const {
  return new TypedValueContainer<std::string>(std::string(getNodeText(n)));
}

DataMem* PackedStringProperty::getEdgeDataMemValue(const edge e) const {
  return new TypedValueContainer<std::string>(std::string(getEdgeText(e)));
}

// Null means that the node has no text of its own, which is how copy tells a default from a set
// value.
DataMem* PackedStringProperty::getNonDefaultDataMemValue(const node n) const {
  if (!nodeTexts.hasValue(n.id)) return nullptr;
  return new TypedValueContainer<std::string>(std::string(getNodeText(n)));
}

DataMem* PackedStringProperty::getNonDefaultDataMemValue(const edge e) const {
  if (!edgeTexts.hasValue(e.id)) return nullptr;
  return new TypedValueContainer<std::string>(std::string(getEdgeText(e)));
}

void PackedStringProperty::setNodeDataMemValue(const node n, const DataMem* v) {
  if (const std::string* text = boxedText(v)) setNodeText(n, *text);
}

void PackedStringProperty::setEdgeDataMemValue(const edge e, const DataMem* v) {
  if (const std::string* text = boxedText(v)) setEdgeText(e, *text);
}

Iterator<node>* PackedStringProperty::getNonDefaultValuatedNodes(const Graph* g) const {
  return ownValues<node>(nodeTexts, name, graph, g);
}

unsigned int PackedStringProperty::numberOfNonDefaultValuatedNodes(const Graph* g) const {
  return countOwnValues<node>(nodeTexts, name, graph, g);
}

Iterator<edge>* PackedStringProperty::getNonDefaultValuatedEdges(const Graph* g) const {
  return ownValues<edge>(edgeTexts, name, graph, g);
}

unsigned int PackedStringProperty::numberOfNonDefaultValuatedEdges(const Graph* g) const {
  return countOwnValues<edge>(edgeTexts, name, graph, g);
}

unsigned int PackedStringProperty::nodeValueSize() const { return 4; }
unsigned int PackedStringProperty::edgeValueSize() const { return 4; }

void PackedStringProperty::writeNodeDefaultValue(std::ostream& oss) const {
  StringType::writeb(oss, getNodeDefaultValue());
}

// Only the text is written, not the node's id, so whoever reads it back must know which node comes
// next. The format is that of StringType::writeb, matched by readb in the readers below.
void PackedStringProperty::writeNodeValue(std::ostream& oss, node n) const {
  StringType::writeb(oss, std::string(getNodeText(n)));
}

void PackedStringProperty::writeEdgeDefaultValue(std::ostream& oss) const {
  StringType::writeb(oss, getEdgeDefaultValue());
}

void PackedStringProperty::writeEdgeValue(std::ostream& oss, edge e) const {
  StringType::writeb(oss, std::string(getEdgeText(e)));
}

// The stream readers change values without notification; a failed read changes nothing.
bool PackedStringProperty::readNodeDefaultValue(std::istream& iss) {
  std::string value;
  if (!StringType::readb(iss, value)) return false;
  nodeTexts.setAll(value);
  return true;
}

// Listeners are not told, so anything that keeps results derived from these texts must be
// refreshed by other means.
bool PackedStringProperty::readNodeValue(std::istream& iss, node n) {
  std::string value;
  if (!StringType::readb(iss, value)) return false;
  nodeTexts.set(n.id, value);
  return true;
}

bool PackedStringProperty::readEdgeDefaultValue(std::istream& iss) {
  std::string value;
  if (!StringType::readb(iss, value)) return false;
  edgeTexts.setAll(value);
  return true;
}

bool PackedStringProperty::readEdgeValue(std::istream& iss, edge e) {
  std::string value;
  if (!StringType::readb(iss, value)) return false;
  edgeTexts.set(e.id, value);
  return true;
}

// Without a calculator the node keeps its text.
void PackedStringProperty::computeMetaValue(node n, Graph* sg, Graph* mg) {
  if (metaValueCalculator == nullptr) return;
  // The cast is unchecked here because setMetaValueCalculator tests the type before it stores a
  // calculator.
  static_cast<MetaValueCalculator*>(metaValueCalculator)->computeMetaValue(this, n, sg, mg);
}

void PackedStringProperty::computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) {
  if (metaValueCalculator == nullptr) return;
  static_cast<MetaValueCalculator*>(metaValueCalculator)->computeMetaValue(this, e, itE, mg);
}

// Null removes the calculator. One of the wrong type ends the program, since computeMetaValue
// would otherwise cast it to a type it does not have. The previous calculator is not deleted here.
void PackedStringProperty::setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) {
  if (mvCalc != nullptr && dynamic_cast<MetaValueCalculator*>(mvCalc) == nullptr) {
    warning() << "Warning : " << __PRETTY_FUNCTION__ << " ... invalid conversion of "
              << typeid(PropertyInterface::MetaValueCalculator*).name() << "into "
              << typeid(MetaValueCalculator*).name() << std::endl;
    std::abort();
  }
  metaValueCalculator = mvCalc;
}

// Zero means equal texts, not the same node: a sort that needs a fixed order among equals must
// break the tie itself.
int PackedStringProperty::compare(const node n1, const node n2) const {
  return compareTexts(getNodeText(n1), getNodeText(n2));
}

int PackedStringProperty::compare(const edge e1, const edge e2) const {
  return compareTexts(getEdgeText(e1), getEdgeText(e2));
}

}  // namespace mvl
