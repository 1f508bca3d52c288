// Value boxes: how a value of any type crosses the property interface. A box returned
// by an operation belongs to its receiver, who deletes it through DataMem.
#ifndef MARVOLA_DATAMEM_H
#define MARVOLA_DATAMEM_H

namespace mvl {

class DataMem {
 public:
  DataMem() = default;
  DataMem(const DataMem&) = default;
  DataMem& operator=(const DataMem&) = default;
  virtual ~DataMem() {}
};

template <typename TYPE>
class TypedValueContainer : public DataMem {
 public:
  TYPE value;
  TypedValueContainer() : value() {}
  explicit TypedValueContainer(const TYPE& val) : value(val) {}
};

}  // namespace mvl

#endif
