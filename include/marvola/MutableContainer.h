// MutableContainer: one value for every id from 0 to 4294967294 over a single default.
//
// The values live in one of two representations, and `set` moves between them by
// itself according to how densely the ids holding a non-default value fill their id
// range [minIndex, maxIndex]:
//   - VECT, a two-ended vector with one slot per id of the range (a slot holding the
//     default holds the one default pointer itself);
//   - HASH, a hash map holding only the ids whose value is not the default.
// A vector becomes a hash when fewer than a quarter of the ids of the span would hold
// a value of their own; a hash becomes a vector only when more than three eighths do.
// Spans of ten ids or fewer never switch.
//
// Cost: get is one bounds test and one indexed access (VECT) or one hash look-up
// (HASH); set is the same plus the switching rule, a handful of arithmetic operations.
// A switch relinks pointers in O(range) and never copies a value.
//
// Memory: a string value is an 8-byte slot (VECT) or a map entry (HASH) and a string
// object in the container's own cells (StringCells.h), plus its bytes beyond the
// string's inline room. The destructor destroys the strings and then drops the cells'
// few blocks at once.
//
// References returned by get stay valid until that id is set again, setAll runs or
// the container is destroyed; a representation switch leaves them valid. Iterators
// made by findAll are invalidated by any set, setAll or switch.
//
// An allocation failure passes to the caller and leaves the container valid, with
// every value and the count it held. A switch makes the new representation whole
// before it lets go of the old one, and setAll makes its new default and storage
// before it releases anything: both leave the container exactly as it was. So does
// set, except when it switched before its own store failed: the values are then those
// it held, in the new representation.
//
// \note Id 4294967295 (INVALID_ID) marks an unset bound; a set with that id is ignored.
// \warning The range never shrinks when values return to the default: a container that
// once held ids 0 and 10^6 keeps a vector of 10^6 slots until setAll, or a switch.
#ifndef MARVOLA_MUTABLECONTAINER_H
#define MARVOLA_MUTABLECONTAINER_H

#include <marvola/DataMem.h>
#include <marvola/Iterator.h>
#include <marvola/StoredType.h>
#include <marvola/TwoEndedVector.h>

#include <unordered_map>

namespace mvl {

class IteratorValue;

// Reaches the representation of a container: for the container's own tests only.
template <typename TYPE>
class MutableContainerAccess;

template <typename TYPE>
class MutableContainer {
 public:
  MutableContainer();
  ~MutableContainer();

  // Every id takes `value`; all stored values are released; back to an empty vector.
  // `value` may be the container's own default.
  void setAll(const TYPE& value);
  // Id `i` takes `value`; may switch the representation first.
  void set(unsigned int i, const TYPE& value);
  typename StoredType<TYPE>::ReturnedConstValue get(unsigned int i) const;
  // As get(i); `notDefault` tells whether id `i` holds a value of its own.
  typename StoredType<TYPE>::ReturnedValue get(unsigned int i, bool& notDefault) const;
  // A new iterator over the ids whose value equals (`equal` true) or differs from
  // (`equal` false) `value`; null when `equal` is true and `value` is the default.
  // Ascending ids in the VECT state, the map's order in the HASH state.
  Iterator<unsigned int>* findAll(const TYPE& value, bool equal = true) const;
  // The number of ids holding a value other than the default, kept, not counted.
  unsigned int numberOfNonDefaultValues() const { return elementInserted; }

 private:
  friend class MutableContainerAccess<TYPE>;

  MutableContainer(const MutableContainer&) = delete;
  MutableContainer& operator=(const MutableContainer&) = delete;

  enum State : int { VECT = 0, HASH = 1 };

  IteratorValue* findAllValues(const TYPE& value, bool equal = true) const;
  void compress(unsigned int min, unsigned int max, unsigned int nbElements);
  void vecttohash();
  void hashtovect();
  void vectset(unsigned int i, typename StoredType<TYPE>::Value value);

  TwoEndedVector<typename StoredType<TYPE>::Value>* vData;
  std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>* hData;
  unsigned int minIndex;
  unsigned int maxIndex;
  typename StoredType<TYPE>::Value defaultValue;
  State state;
  unsigned int elementInserted;
  double ratio;
  bool compressing;
  // Where the values live (the strings' cells); made first, gone last.
  typename StoredType<TYPE>::Cells cells;
};

}  // namespace mvl

#include <marvola/cxx/MutableContainer.cxx>

#endif
