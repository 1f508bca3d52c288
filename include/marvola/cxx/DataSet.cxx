// Template bodies of DataSet.h.
#ifndef MARVOLA_DATASET_CXX
#define MARVOLA_DATASET_CXX

#include <memory>

namespace mvl {

// Copies the value out only if the stored type name equals T's; an unknown key returns false and
// leaves value untouched.
template <typename T>
bool DataSet::get(const std::string& str, T& value) const {
  for (const std::pair<std::string, DataType*>& entry : data) {
    if (entry.first != str) continue;
    if (entry.second->getTypeName() != typeid(T).name()) {
      // A name mismatch is not final here: the box itself is asked for the pointer.
      if constexpr (std::is_same<T, PropertyInterface*>::value) return entry.second->asProperty(value);
      return false;
    }
    value = *static_cast<const T*>(entry.second->value);
    return true;
  }
  return false;
}

template <typename T>
void DataSet::set(const std::string& key, const T& value) {
  // Copied before the old box is deleted, since value may refer into it.
  std::unique_ptr<DataType> box(new TypedData<T>(new T(value)));
  for (std::pair<std::string, DataType*>& entry : data) {
    if (entry.first != key) continue;
    delete entry.second;
    entry.second = box.release();
    return;
  }
  // box still owns the copy, so a throwing emplace_back frees it.
  data.emplace_back(key, box.get());
  box.release();
}

}  // namespace mvl

#endif
