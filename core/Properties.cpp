/*
 * Gives four property classes their type names, constructors and prototype cloning, and tells
 * whether a property is exactly one of the framework's classes. Each clonePrototype goes through
 * one template, which builds the property, offers it to the graph and hands it out only if the
 * graph accepted it.
 */
#include <marvola/BooleanProperty.h>
#include <marvola/DoubleProperty.h>
#include <marvola/Graph.h>
#include <marvola/IntegerProperty.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/StringProperty.h>

#include <memory>
#include <typeinfo>

namespace mvl {

namespace {

// A new property of the class, registered on `g` when there is one. A graph that
// already owns a property of that name keeps it and takes nothing: the answer is null.
template <typename PropertyType>
PropertyInterface* makePrototype(Graph* g, const std::string& name) {
  // Held by a smart pointer so that a refused or throwing registration deletes the new property.
  std::unique_ptr<PropertyType> prop(new PropertyType(g, name));
  if (g != nullptr && !g->registerLocalProperty(name, prop.get())) return nullptr;
  // Given up only once registration has succeeded; with a null graph nothing is registered and the
  // caller gets the bare property.
  return prop.release();
}

}  // namespace

const std::string StringProperty::propertyTypename = "string";
const std::string DoubleProperty::propertyTypename = "double";
const std::string IntegerProperty::propertyTypename = "int";
const std::string BooleanProperty::propertyTypename = "bool";

StringProperty::StringProperty(Graph* g, const std::string& n) : AbstractProperty<StringType, StringType>(g, n) {}
DoubleProperty::DoubleProperty(Graph* g, const std::string& n) : AbstractProperty<DoubleType, DoubleType>(g, n) {}
IntegerProperty::IntegerProperty(Graph* g, const std::string& n) : AbstractProperty<IntegerType, IntegerType>(g, n) {}
BooleanProperty::BooleanProperty(Graph* g, const std::string& n) : AbstractProperty<BooleanType, BooleanType>(g, n) {}

// Only the class is taken from this object: its values and default are not copied to the new
// property.
PropertyInterface* StringProperty::clonePrototype(Graph* g, const std::string& propertyName) const {
  return makePrototype<StringProperty>(g, propertyName);
}
PropertyInterface* DoubleProperty::clonePrototype(Graph* g, const std::string& propertyName) const {
  return makePrototype<DoubleProperty>(g, propertyName);
}
PropertyInterface* IntegerProperty::clonePrototype(Graph* g, const std::string& propertyName) const {
  return makePrototype<IntegerProperty>(g, propertyName);
}
PropertyInterface* BooleanProperty::clonePrototype(Graph* g, const std::string& propertyName) const {
  return makePrototype<BooleanProperty>(g, propertyName);
}

// The reference is to a static string, so it stays valid after the property is deleted.
const std::string& StringProperty::getTypename() const { return propertyTypename; }
const std::string& DoubleProperty::getTypename() const { return propertyTypename; }
const std::string& IntegerProperty::getTypename() const { return propertyTypename; }
const std::string& BooleanProperty::getTypename() const { return propertyTypename; }

bool isFrameworkProperty(const PropertyInterface* property) {
  // Tested first because typeid on a dereferenced null pointer throws std::bad_typeid.
  if (property == nullptr) return false;
  const std::type_info& type = typeid(*property);
  // Compares the exact dynamic type, where dynamic_cast would also accept subclasses: a class
  // derived from StringProperty gives false.
  return type == typeid(StringProperty) || type == typeid(DoubleProperty) || type == typeid(IntegerProperty) ||
         type == typeid(BooleanProperty) || type == typeid(PackedStringProperty);
}

}  // namespace mvl
