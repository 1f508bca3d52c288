// BooleanProperty: the host's property of a boolean per node and per edge, an
// AbstractProperty over BooleanType with no data of its own. Its type name is "bool".
#ifndef MARVOLA_BOOLEANPROPERTY_H
#define MARVOLA_BOOLEANPROPERTY_H

#include <marvola/AbstractProperty.h>
#include <marvola/PropertyTypes.h>

#include <string>

namespace mvl {

class BooleanProperty : public AbstractProperty<BooleanType, BooleanType> {
 public:
  static const std::string propertyTypename;

  BooleanProperty(Graph* g, const std::string& n = "");
  // Assignment from any property of the same value types, as the base defines it.
  using AbstractProperty<BooleanType, BooleanType>::operator=;
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  const std::string& getTypename() const override;
};

}  // namespace mvl

#endif
