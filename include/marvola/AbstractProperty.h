// AbstractProperty: the typed property template. One value per node and one per edge
// over a node default and an edge default, kept in two MutableContainers; implements
// PropertyInterface on top of them through the value traits Tnode and Tedge.
//
// The operations call one another through the table of virtual operations, so a class
// derived from it sees its overrides take part (erase, the string forms, the boxed
// setters, copy and assignment all end in setNodeValue / setEdgeValue / setAll*).
//
// Notifications: setNodeValue and setEdgeValue send one before and one after event per
// call, even when the value does not change; setAllNodeValue and setAllEdgeValue send
// one before-all and one after-all event and none per element. Construction, the
// stream readers and destruction send none.
//
// References returned by getNodeValue / getEdgeValue point into the container and stay
// valid until the next change to it.
//
// No operation checks that an element belongs to `graph`.
#ifndef MARVOLA_ABSTRACTPROPERTY_H
#define MARVOLA_ABSTRACTPROPERTY_H

#include <marvola/DataMem.h>
#include <marvola/Iterator.h>
#include <marvola/MutableContainer.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StoredType.h>

#include <string>

namespace mvl {

class Graph;

template <class Tnode, class Tedge, class Tprop = PropertyInterface>
class AbstractProperty : public Tprop {
 public:
  // Computes the value of meta elements for this property class.
  class MetaValueCalculator : public PropertyInterface::MetaValueCalculator {
   public:
    virtual void computeMetaValue(AbstractProperty<Tnode, Tedge, Tprop>* property, node n, Graph* sg, Graph* mg) = 0;
    virtual void computeMetaValue(AbstractProperty<Tnode, Tedge, Tprop>* property, edge e, Iterator<edge>* itE,
                                  Graph* mg) = 0;
  };

  using NodeValue = typename Tnode::RealType;
  using EdgeValue = typename Tedge::RealType;
  using NodeConstValue = typename StoredType<NodeValue>::ReturnedConstValue;
  using EdgeConstValue = typename StoredType<EdgeValue>::ReturnedConstValue;

  // Registers nothing: the caller attaches the property to its graph.
  AbstractProperty(Graph* sg, const std::string& n);
  ~AbstractProperty() override;
  AbstractProperty(const AbstractProperty&) = delete;

  void erase(const node n) override;
  void erase(const edge e) override;
  bool copy(const node destination, const node source, PropertyInterface* property, bool ifNotDefault = false) override;
  bool copy(const edge destination, const edge source, PropertyInterface* property, bool ifNotDefault = false) override;
  void copy(PropertyInterface* property) override;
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
  void setAllNodeDataMemValue(const DataMem* v) override;
  void setAllEdgeDataMemValue(const DataMem* v) override;
  DataMem* getNodeDataMemValue(const node n) const override;
  DataMem* getEdgeDataMemValue(const edge e) const override;
  DataMem* getNonDefaultDataMemValue(const node n) const override;
  DataMem* getNonDefaultDataMemValue(const edge e) const override;
  void setNodeDataMemValue(const node n, const DataMem* v) override;
  void setEdgeDataMemValue(const edge e, const DataMem* v) override;
  Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  // Always 4, whatever the property holds.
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
  // warning line and ends the process at once.
  void setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) override;
  int compare(const node n1, const node n2) const override;
  int compare(const edge e1, const edge e2) const override;

  virtual NodeValue getNodeDefaultValue() const;
  virtual EdgeValue getEdgeDefaultValue() const;
  virtual NodeConstValue getNodeValue(const node n) const;
  virtual EdgeConstValue getEdgeValue(const edge e) const;
  virtual void setNodeValue(const node n, const NodeValue& v);
  virtual void setEdgeValue(const edge e, const EdgeValue& v);
  virtual void setAllNodeValue(const NodeValue& v);
  virtual void setAllEdgeValue(const EdgeValue& v);
  // Assigns every default and value of `prop` to this property (see the definition for
  // the same-graph and different-graph rules), then calls clone_handler(prop).
  virtual AbstractProperty<Tnode, Tedge, Tprop>& operator=(AbstractProperty<Tnode, Tedge, Tprop>& prop);

 protected:
  // Hook through which a derived class completes a whole-property assignment.
  virtual void clone_handler(AbstractProperty<Tnode, Tedge, Tprop>& prop);

  MutableContainer<NodeValue> nodeProperties;
  MutableContainer<EdgeValue> edgeProperties;
  NodeValue nodeDefaultValue;
  EdgeValue edgeDefaultValue;
};

}  // namespace mvl

#include <marvola/cxx/AbstractProperty.cxx>

#endif
