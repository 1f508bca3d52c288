// StringProperty: the host's property of a text per node and per edge, an
// AbstractProperty over StringType with no data of its own. Its type name is "string".
#ifndef MARVOLA_STRINGPROPERTY_H
#define MARVOLA_STRINGPROPERTY_H

#include <marvola/AbstractProperty.h>
#include <marvola/PropertyTypes.h>

#include <string>

namespace mvl {

class StringProperty : public AbstractProperty<StringType, StringType> {
 public:
  static const std::string propertyTypename;

  StringProperty(Graph* g, const std::string& n = "");
  // Assignment from any property of the same value types, as the base defines it.
  using AbstractProperty<StringType, StringType>::operator=;
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  const std::string& getTypename() const override;
};

}  // namespace mvl

#endif
