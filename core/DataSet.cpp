/*
 * Keeps named values in a list of key and pointer pairs. The set owns the values: assignment
 * clones them, while remove and the destructor delete them. Look-ups walk the list from the front.
 */
#include <marvola/DataSet.h>

namespace mvl {

DataSet::DataSet(const DataSet& set) { *this = set; }

DataSet& DataSet::operator=(const DataSet& set) {
  if (this == &set) return *this;
  // Copy first, so that a failed copy leaves this set as it was.
  std::list<std::pair<std::string, DataType*>> copied;
  try {
    for (const std::pair<std::string, DataType*>& entry : set.data) {
      // The entry goes in with a null pointer before clone runs: if clone throws, the handler
      // deletes a null, which does nothing, and no finished clone is left outside the list.
      copied.emplace_back(entry.first, nullptr);
      copied.back().second = entry.second->clone();
    }
  } catch (...) {
    for (std::pair<std::string, DataType*>& entry : copied) delete entry.second;
    throw;
  }
  for (std::pair<std::string, DataType*>& entry : data) delete entry.second;
  data.swap(copied);
  return *this;
}

DataSet::~DataSet() {
  for (std::pair<std::string, DataType*>& entry : data) delete entry.second;
}

bool DataSet::exists(const std::string& key) const {
  for (const std::pair<std::string, DataType*>& entry : data)
    if (entry.first == key) return true;
  return false;
}

void DataSet::remove(const std::string& key) {
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it->first != key) continue;
    delete it->second;
    data.erase(it);
    return;
  }
}

}  // namespace mvl
