// Bodies of IteratorVect and IteratorHash, included at the end of IteratorValue.h.
//
// Both stay positioned on a match (or at the end) between calls, so hasNext() is a
// comparison and next() pays for the skipping. A vector slot holding the container's
// default pointer is compared by content like any other slot.
#include <climits>

namespace mvl {

template <typename TYPE>
IteratorVect<TYPE>::IteratorVect(const TYPE& value, bool equal,
                                 TwoEndedVector<typename StoredType<TYPE>::Value>* storage, unsigned int minIndex)
    : _value(value), _equal(equal), _pos(minIndex), vData(storage), it(storage->begin()) {
  while (it != vData->end() && !matches()) {
    ++it;
    ++_pos;
  }
}

template <typename TYPE>
bool IteratorVect<TYPE>::matches() const {
  return StoredType<TYPE>::equal(*it, _value) == _equal;
}

template <typename TYPE>
bool IteratorVect<TYPE>::hasNext() {
  return _pos != UINT_MAX && it != vData->end();
}

template <typename TYPE>
unsigned int IteratorVect<TYPE>::next() {
  const unsigned int id = _pos;
  do {
    ++it;
    ++_pos;
  } while (it != vData->end() && !matches());
  return id;
}

// A box of another value type is left as it is: the id is still given and the iterator
// still moves on, rather than writing a value of one type over another.
template <typename TYPE>
unsigned int IteratorVect<TYPE>::nextValue(DataMem& value) {
  if (auto* box = dynamic_cast<TypedValueContainer<TYPE>*>(&value)) box->value = StoredType<TYPE>::get(*it);
  return next();
}

template <typename TYPE>
IteratorHash<TYPE>::IteratorHash(const TYPE& value, bool equal,
                                 std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>* storage)
    : _value(value), _equal(equal), hData(storage), it(storage->cbegin()) {
  while (it != hData->cend() && !matches()) ++it;
}

template <typename TYPE>
bool IteratorHash<TYPE>::matches() const {
  return StoredType<TYPE>::equal(it->second, _value) == _equal;
}

template <typename TYPE>
bool IteratorHash<TYPE>::hasNext() {
  return it != hData->cend();
}

template <typename TYPE>
unsigned int IteratorHash<TYPE>::next() {
  const unsigned int id = it->first;
  do {
    ++it;
  } while (it != hData->cend() && !matches());
  return id;
}

template <typename TYPE>
unsigned int IteratorHash<TYPE>::nextValue(DataMem& value) {
  if (auto* box = dynamic_cast<TypedValueContainer<TYPE>*>(&value)) box->value = StoredType<TYPE>::get(it->second);
  return next();
}

}  // namespace mvl
