// DoubleProperty: the host's property of a double per node and per edge, an
// AbstractProperty over DoubleType with no data of its own. Its type name is "double".
#ifndef MARVOLA_DOUBLEPROPERTY_H
#define MARVOLA_DOUBLEPROPERTY_H

#include <marvola/AbstractProperty.h>
#include <marvola/PropertyTypes.h>

#include <string>

namespace mvl {

class DoubleProperty : public AbstractProperty<DoubleType, DoubleType> {
 public:
  static const std::string propertyTypename;

  DoubleProperty(Graph* g, const std::string& n = "");
  // Assignment from any property of the same value types, as the base defines it.
  using AbstractProperty<DoubleType, DoubleType>::operator=;
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  const std::string& getTypename() const override;
};

}  // namespace mvl

#endif
