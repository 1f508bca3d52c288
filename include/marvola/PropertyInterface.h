// PropertyInterface: the value-type-independent base of every property. A property
// attaches one value to every node and one to every edge of a graph hierarchy, over a
// node default and an edge default; values of any type cross this interface in text
// form, as boxes (DataMem) or in binary stream form.
//
// Every change made through a typed setter is bracketed by a before- and an
// after-notification sent to the property's listeners (see Observable). Construction
// and the stream readers change values without notification.
//
// A property registered with a graph belongs to that graph.
#ifndef MARVOLA_PROPERTYINTERFACE_H
#define MARVOLA_PROPERTYINTERFACE_H

#include <marvola/DataMem.h>
#include <marvola/Elements.h>
#include <marvola/Iterator.h>
#include <marvola/Observable.h>

#include <istream>
#include <ostream>
#include <string>

namespace mvl {

class Graph;

class PropertyInterface : public Observable {
 public:
  // A strategy that computes the values of meta elements; the property borrows it.
  class MetaValueCalculator {
   public:
    MetaValueCalculator() = default;
    MetaValueCalculator(const MetaValueCalculator&) = default;
    MetaValueCalculator& operator=(const MetaValueCalculator&) = default;
    virtual ~MetaValueCalculator();
  };

  PropertyInterface();
  ~PropertyInterface() override;

  virtual void erase(const node n) = 0;
  virtual void erase(const edge e) = 0;
  virtual bool copy(const node destination, const node source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  virtual bool copy(const edge destination, const edge source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  virtual void copy(PropertyInterface* property) = 0;
  // A new, empty property of the same class, made and registered on `g` under `name`
  // (or unregistered when `g` is null). Null when `g` already owns a property of that name.
  virtual PropertyInterface* clonePrototype(Graph* g, const std::string& name) const = 0;
  // The value type's name: "string", "double", "int" or "bool".
  virtual const std::string& getTypename() const = 0;
  virtual std::string getNodeStringValue(const node n) const = 0;
  virtual std::string getEdgeStringValue(const edge e) const = 0;
  virtual bool setNodeStringValue(const node inN, const std::string& inV) = 0;
  virtual bool setEdgeStringValue(const edge inE, const std::string& inV) = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setAllNodeStringValue(const std::string& inV) = 0;
  virtual bool setAllEdgeStringValue(const std::string& inV) = 0;
  virtual DataMem* getNodeDefaultDataMemValue() const = 0;
  virtual DataMem* getEdgeDefaultDataMemValue() const = 0;
  virtual void setAllNodeDataMemValue(const DataMem* v) = 0;
  virtual void setAllEdgeDataMemValue(const DataMem* v) = 0;
  virtual DataMem* getNodeDataMemValue(const node n) const = 0;
  virtual DataMem* getEdgeDataMemValue(const edge e) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(const node n) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(const edge e) const = 0;
  virtual void setNodeDataMemValue(const node n, const DataMem* v) = 0;
  virtual void setEdgeDataMemValue(const edge e, const DataMem* v) = 0;
  virtual Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  virtual Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;
  virtual unsigned int nodeValueSize() const = 0;
  virtual void writeNodeDefaultValue(std::ostream& oss) const = 0;
  virtual void writeNodeValue(std::ostream& oss, node n) const = 0;
  virtual bool readNodeDefaultValue(std::istream& iss) = 0;
  virtual bool readNodeValue(std::istream& iss, node n) = 0;
  virtual unsigned int edgeValueSize() const = 0;
  virtual void writeEdgeDefaultValue(std::ostream& oss) const = 0;
  virtual void writeEdgeValue(std::ostream& oss, edge e) const = 0;
  virtual bool readEdgeDefaultValue(std::istream& iss) = 0;
  virtual bool readEdgeValue(std::istream& iss, edge e) = 0;
  virtual void computeMetaValue(node n, Graph* sg, Graph* mg) = 0;
  virtual void computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) = 0;
  virtual void setMetaValueCalculator(MetaValueCalculator* mvCalc) = 0;
  virtual int compare(const node n1, const node n2) const = 0;
  virtual int compare(const edge e1, const edge e2) const = 0;

  const std::string& getName() const { return name; }
  Graph* getGraph() const { return graph; }
  MetaValueCalculator* getMetaValueCalculator() const { return metaValueCalculator; }

 protected:
  void notifyBeforeSetNodeValue(const node n);
  void notifyAfterSetNodeValue(const node n);
  void notifyBeforeSetEdgeValue(const edge e);
  void notifyAfterSetEdgeValue(const edge e);
  void notifyBeforeSetAllNodeValue();
  void notifyAfterSetAllNodeValue();
  void notifyBeforeSetAllEdgeValue();
  void notifyAfterSetAllEdgeValue();

  std::string name;
  Graph* graph;
  MetaValueCalculator* metaValueCalculator;
};

// Whether the class of `property` is exactly one of the framework's own property classes
// (StringProperty, DoubleProperty, IntegerProperty, BooleanProperty, PackedStringProperty),
// not a class derived from one: no code but the framework's and its listeners' then runs
// in its operations.
bool isFrameworkProperty(const PropertyInterface* property);

}  // namespace mvl

#endif
