// Template bodies of Graph.h.
#ifndef MARVOLA_GRAPH_CXX
#define MARVOLA_GRAPH_CXX

#include <marvola/PropertyInterface.h>

#include <memory>

namespace mvl {

// Creates and registers a property when the name is not local; an existing local one of another
// type gives null.
template <typename PropertyType>
PropertyType* Graph::getLocalProperty(const std::string& name) {
  if (hasLocalProperty(name)) {
    PropertyInterface* prop = findProperty(name);
    return prop == nullptr ? nullptr : dynamic_cast<PropertyType*>(prop);
  }
  // Registered only once completely built; released if registering throws.
  std::unique_ptr<PropertyType> prop(new PropertyType(this, name));
  registerLocalProperty(name, prop.get());
  return prop.release();
}

// Falls back to creating a local property only when findProperty finds none; one of another type
// gives null, not a replacement.
template <typename PropertyType>
PropertyType* Graph::getProperty(const std::string& name) {
  PropertyInterface* prop = findProperty(name);
  if (prop != nullptr) return dynamic_cast<PropertyType*>(prop);
  return getLocalProperty<PropertyType>(name);
}

}  // namespace mvl

#endif
