// Iterators over the ids of a MutableContainer that hold (or do not hold) a value. They
// walk the container's storage in place: valid only while the container is neither
// modified nor destroyed. Each owns only its copy of the searched value.
#ifndef MARVOLA_ITERATORVALUE_H
#define MARVOLA_ITERATORVALUE_H

#include <marvola/DataMem.h>
#include <marvola/Iterator.h>
#include <marvola/StoredType.h>
#include <marvola/TwoEndedVector.h>

#include <unordered_map>

namespace mvl {

template <typename TYPE>
class MutableContainer;

class IteratorValue : public Iterator<unsigned int> {
 public:
  // `value` must be a TypedValueContainer of the container's type: it receives a copy
  // of the current match; then behaves as next() and returns the same id.
  virtual unsigned int nextValue(DataMem& value) = 0;
};

// Made by MutableContainer::findAllValues only.
template <typename TYPE>
class IteratorVect : public IteratorValue {
 public:
  bool hasNext() override;
  unsigned int next() override;
  unsigned int nextValue(DataMem& value) override;

 private:
  friend class MutableContainer<TYPE>;
  IteratorVect(const TYPE& value, bool equal, TwoEndedVector<typename StoredType<TYPE>::Value>* vData,
               unsigned int minIndex);
  bool matches() const;

  TYPE _value;
  bool _equal;
  unsigned int _pos;
  TwoEndedVector<typename StoredType<TYPE>::Value>* vData;
  typename TwoEndedVector<typename StoredType<TYPE>::Value>::const_iterator it;
};

// Made by MutableContainer::findAllValues only.
template <typename TYPE>
class IteratorHash : public IteratorValue {
 public:
  bool hasNext() override;
  unsigned int next() override;
  unsigned int nextValue(DataMem& value) override;

 private:
  friend class MutableContainer<TYPE>;
  IteratorHash(const TYPE& value, bool equal,
               std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>* hData);
  bool matches() const;

  TYPE _value;
  bool _equal;
  std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>* hData;
  typename std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>::const_iterator it;
};

}  // namespace mvl

#include <marvola/cxx/IteratorValue.cxx>

#endif
