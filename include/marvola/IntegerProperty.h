// IntegerProperty: the host's property of a 32-bit integer per node and per edge, an
// AbstractProperty over IntegerType with no data of its own. Its type name is "int".
#ifndef MARVOLA_INTEGERPROPERTY_H
#define MARVOLA_INTEGERPROPERTY_H

#include <marvola/AbstractProperty.h>
#include <marvola/PropertyTypes.h>

#include <string>

namespace mvl {

class IntegerProperty : public AbstractProperty<IntegerType, IntegerType> {
 public:
  static const std::string propertyTypename;

  IntegerProperty(Graph* g, const std::string& n = "");
  // Assignment from any property of the same value types, as the base defines it.
  using AbstractProperty<IntegerType, IntegerType>::operator=;
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  const std::string& getTypename() const override;
};

}  // namespace mvl

#endif
