// DataSet: the parameter values handed to a plugin run, as key/value pairs in order.
// A value is stored as a copy, in a box that remembers its type; `get` answers a value
// only under the type it was stored with, with one exception: a pointer to a property
// class (StringProperty*, DoubleProperty*, a host's own class derived from
// PropertyInterface) also reads back as PropertyInterface*, the type plugins ask their
// property parameters under. For that the class must be complete where the pointer is
// stored (include its header), as it is wherever such a pointer is obtained.
//
// Cost: get and set walk the list, O(number of entries); parameter sets are small.
#ifndef MARVOLA_DATASET_H
#define MARVOLA_DATASET_H

#include <marvola/DataMem.h>

#include <list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace mvl {

class PropertyInterface;

namespace detail {

template <typename T, typename = void>
struct IsComplete : std::false_type {};
template <typename T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// Whether T is a pointer to a (complete, non-const) class derived from
// PropertyInterface.
template <typename T>
struct IsPropertyPointer : std::false_type {};
template <typename T>
struct IsPropertyPointer<T*> : std::conjunction<std::is_class<T>, std::negation<std::is_const<T>>, IsComplete<T>,
                                                std::is_base_of<PropertyInterface, T>> {};

}  // namespace detail

// A stored value: an untyped pointer to it, and the name of its type.
class DataType : public DataMem {
 public:
  explicit DataType(void* v) : value(v) {}
  DataType(const DataType&) = delete;
  DataType& operator=(const DataType&) = delete;
  virtual DataType* clone() const = 0;
  virtual std::string getTypeName() const = 0;
  // For a pointer to a property class: sets `property` to it and answers true.
  virtual bool asProperty(PropertyInterface*& property) const {
    (void)property;
    return false;
  }

  void* value;
};

template <typename T>
class TypedData : public DataType {
 public:
  explicit TypedData(T* v) : DataType(v) {}
  ~TypedData() override { delete static_cast<T*>(value); }
  DataType* clone() const override { return new TypedData<T>(new T(*static_cast<T*>(value))); }
  std::string getTypeName() const override { return typeid(T).name(); }
  bool asProperty(PropertyInterface*& property) const override {
    if constexpr (detail::IsPropertyPointer<T>::value) {
      property = *static_cast<const T*>(value);
      return true;
    } else {
      (void)property;
      return false;
    }
  }
};

class DataSet {
 public:
  DataSet() = default;
  DataSet(const DataSet& set);
  DataSet& operator=(const DataSet& set);
  ~DataSet();

  // Copies the value of the first entry whose key equals `str` byte for byte into
  // `value` and answers true. Answers false, leaving `value` as it was, when no key is
  // equal or when the value was stored under another type (a pointer to a property
  // class reads as PropertyInterface* too).
  template <typename T>
  bool get(const std::string& str, T& value) const;
  // Stores a copy of `value` under `key`, replacing the value of an entry of that key.
  template <typename T>
  void set(const std::string& key, const T& value);
  bool exists(const std::string& key) const;
  void remove(const std::string& key);
  bool empty() const { return data.empty(); }
  std::size_t size() const { return data.size(); }
  const std::list<std::pair<std::string, DataType*>>& getValues() const { return data; }

 private:
  std::list<std::pair<std::string, DataType*>> data;
};

}  // namespace mvl

#include <marvola/cxx/DataSet.cxx>

#endif
