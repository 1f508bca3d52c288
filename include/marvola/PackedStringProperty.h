// PackedStringProperty: a text per node and per edge, kept in two PackedTexts, for
// properties of millions of short texts (a column of a table): 8 bytes a value up to 7
// bytes long, the bytes beyond that in an arena, no allocation per value, and freeing
// it frees a few blocks.
//
// Seen through PropertyInterface it is a string property like StringProperty: the same
// type name "string", the same text forms (texts as they are), binary forms, boxes
// (TypedValueContainer<std::string>), notifications (one before and one after event per
// set, one pair per setAll; none from the stream readers) and enumeration rules (a
// property without a name is filtered by a graph always, a named one only by a graph
// other than its own). What differs is the typed access: a text is read as a
// string_view, valid until the next change to the property, rather than as a reference
// to a string of its own.
//
// Reading (the getters, the text forms, the enumerations' construction) changes
// nothing and may run on several threads at once; a change needs the property to
// itself. Different properties may be filled on different threads at once.
//
// Cost: a get is one or two loads; a set O(1) amortised, plus its notifications (one
// test each when nobody listens).
#ifndef MARVOLA_PACKEDSTRINGPROPERTY_H
#define MARVOLA_PACKEDSTRINGPROPERTY_H

#include <marvola/DataMem.h>
#include <marvola/Elements.h>
#include <marvola/Iterator.h>
#include <marvola/PackedTexts.h>
#include <marvola/PropertyInterface.h>

#include <string>
#include <string_view>

namespace mvl {

class Graph;

class PackedStringProperty : public PropertyInterface {
 public:
  // Computes the value of meta elements for this property class.
  class MetaValueCalculator : public PropertyInterface::MetaValueCalculator {
   public:
    virtual void computeMetaValue(PackedStringProperty* property, node n, Graph* sg, Graph* mg) = 0;
    virtual void computeMetaValue(PackedStringProperty* property, edge e, Iterator<edge>* itE, Graph* mg) = 0;
  };

  static const std::string propertyTypename;

  // Registers nothing: the caller attaches the property to its graph.
  PackedStringProperty(Graph* g, const std::string& n = "");
  PackedStringProperty(const PackedStringProperty&) = delete;
  PackedStringProperty& operator=(const PackedStringProperty&) = delete;

  // Typed access. A view answered stays valid until the next change to the property.
  std::string_view getNodeText(const node n) const { return nodeTexts.get(n.id); }
  std::string_view getEdgeText(const edge e) const { return edgeTexts.get(e.id); }
  const std::string& getNodeDefaultValue() const { return nodeTexts.defaultValue(); }
  const std::string& getEdgeDefaultValue() const { return edgeTexts.defaultValue(); }
  void setNodeText(const node n, std::string_view text);
  void setEdgeText(const edge e, std::string_view text);
  void setAllNodeText(std::string_view text);
  void setAllEdgeText(std::string_view text);
  // Room for the node (edge) ids below `ids`, so that filling them in order moves
  // nothing.
  void reserveNodes(unsigned int ids) { nodeTexts.reserve(ids); }
  void reserveEdges(unsigned int ids) { edgeTexts.reserve(ids); }
  // The bytes the values take beyond the object itself.
  std::size_t memoryUsed() const { return nodeTexts.memoryUsed() + edgeTexts.memoryUsed(); }

  void erase(const node n) override;
  void erase(const edge e) override;
  // From any string property (type name "string"); false for another type.
  bool copy(const node destination, const node source, PropertyInterface* property, bool ifNotDefault = false) override;
  bool copy(const edge destination, const edge source, PropertyInterface* property, bool ifNotDefault = false) override;
  // Assigns a whole string property as StringProperty's assignment does: on one graph
  // (or when either has none) the defaults and then each value of its own; between two
  // graphs every element of this graph that the other contains takes its value.
  void copy(PropertyInterface* property) override;
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  const std::string& getTypename() const override;
  std::string getNodeStringValue(const node n) const override;
  std::string getEdgeStringValue(const edge e) const override;
  bool setNodeStringValue(const node inN, const std::string& inV) override;
  bool setEdgeStringValue(const edge inE, const std::string& inV) override;
  std::string getNodeDefaultStringValue() const override;
  std::string getEdgeDefaultStringValue() const override;
  bool setAllNodeStringValue(const std::string& inV) override;
  bool setAllEdgeStringValue(const std::string& inV) override;
  DataMem* getNodeDefaultDataMemValue() const override;
  DataMem* getEdgeDefaultDataMemValue() const override;
  // A null box, or one of another value type, changes nothing.
  void setAllNodeDataMemValue(const DataMem* v) override;
  void setAllEdgeDataMemValue(const DataMem* v) override;
  DataMem* getNodeDataMemValue(const node n) const override;
  DataMem* getEdgeDataMemValue(const edge e) const override;
  DataMem* getNonDefaultDataMemValue(const node n) const override;
  DataMem* getNonDefaultDataMemValue(const edge e) const override;
  void setNodeDataMemValue(const node n, const DataMem* v) override;
  void setEdgeDataMemValue(const edge e, const DataMem* v) override;
  // In ascending ids; invalidated by any change to the property.
  Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  unsigned int nodeValueSize() const override;
  void writeNodeDefaultValue(std::ostream& oss) const override;
  void writeNodeValue(std::ostream& oss, node n) const override;
  bool readNodeDefaultValue(std::istream& iss) override;
  bool readNodeValue(std::istream& iss, node n) override;
  unsigned int edgeValueSize() const override;
  void writeEdgeDefaultValue(std::ostream& oss) const override;
  void writeEdgeValue(std::ostream& oss, edge e) const override;
  bool readEdgeDefaultValue(std::istream& iss) override;
  bool readEdgeValue(std::istream& iss, edge e) override;
  void computeMetaValue(node n, Graph* sg, Graph* mg) override;
  void computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) override;
  // \warning A calculator that is not a MetaValueCalculator of this class writes a
  // warning line and ends the process at once, as the framework's other properties do.
  void setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) override;
  int compare(const node n1, const node n2) const override;
  int compare(const edge e1, const edge e2) const override;

 private:
  PackedTexts nodeTexts;
  PackedTexts edgeTexts;
};

}  // namespace mvl

#endif
