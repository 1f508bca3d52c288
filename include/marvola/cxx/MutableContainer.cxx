// Bodies of MutableContainer, included at the end of MutableContainer.h.
//
// A slot or entry holds either a value of its own (owned by the container) or, in the
// vector representation only, the one default pointer; StoredType::same tells the two
// apart without reading the values. vData is null while the state is HASH, hData null
// while it is VECT.
#include <marvola/Diagnostics.h>
#include <marvola/IteratorValue.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

namespace mvl {

namespace container_detail {

// How the compiler spells TYPE and the two returned types in the signatures of the
// container's operations, which name the operation in an internal-error line. One
// specialisation per value type the framework stores.
template <typename TYPE>
struct TypeNames;

template <>
struct TypeNames<std::string> {
  static constexpr const char* type = "std::basic_string<char>";
  static constexpr const char* returned = "std::basic_string<char>&";
  static constexpr const char* returnedConst = "const std::basic_string<char>&";
};

template <>
struct TypeNames<double> {
  static constexpr const char* type = "double";
  static constexpr const char* returned = "double";
  static constexpr const char* returnedConst = "double";
};

template <>
struct TypeNames<int> {
  static constexpr const char* type = "int";
  static constexpr const char* returned = "int";
  static constexpr const char* returnedConst = "int";
};

template <>
struct TypeNames<bool> {
  static constexpr const char* type = "bool";
  static constexpr const char* returned = "bool";
  static constexpr const char* returnedConst = "bool";
};

// Writes "<signature> [with TYPE = <type>[; <typedefName> = <typedefValue>]]" and the
// fixed complaint, as one line on error(). Kept out of line: inlined, the stream code
// would crowd the callers' fast paths (the hash look-up of get then stays a call).
[[gnu::cold, gnu::noinline]] inline void unexpectedState(const char* signature, const char* type,
                                                         const char* typedefName = nullptr,
                                                         const char* typedefValue = nullptr) {
  std::ostream& out = error();
  out << signature << " [with TYPE = " << type;
  if (typedefName != nullptr) out << "; " << typedefName << " = " << typedefValue;
  out << "]unexpected state value (serious bug)" << std::endl;
}

constexpr unsigned int noIndex = UINT_MAX;

template <typename TYPE>
using Vector = TwoEndedVector<typename StoredType<TYPE>::Value>;
template <typename TYPE>
using Map = std::unordered_map<unsigned int, typename StoredType<TYPE>::Value>;

// A copy of a value the container is about to store: released again unless stored.
template <typename TYPE>
class PendingValue {
 public:
  PendingValue(typename StoredType<TYPE>::Cells& room, typename StoredType<TYPE>::Value v) : cells(room), value(v) {}
  ~PendingValue() {
    if (pending) StoredType<TYPE>::destroy(cells, value);
  }
  PendingValue(const PendingValue&) = delete;
  PendingValue& operator=(const PendingValue&) = delete;

  typename StoredType<TYPE>::Value get() const { return value; }
  // The container owns it from now on.
  typename StoredType<TYPE>::Value stored() {
    pending = false;
    return value;
  }

 private:
  typename StoredType<TYPE>::Cells& cells;
  typename StoredType<TYPE>::Value value;
  bool pending = true;
};

// Clears a flag on leaving its scope, by an exception too.
class FlagReset {
 public:
  explicit FlagReset(bool& f) : flag(f) {}
  ~FlagReset() { flag = false; }
  FlagReset(const FlagReset&) = delete;
  FlagReset& operator=(const FlagReset&) = delete;

 private:
  bool& flag;
};

}  // namespace container_detail

// The vector is made before the default, and handed over only once both exist.
template <typename TYPE>
MutableContainer<TYPE>::MutableContainer()
    : vData(nullptr),
      hData(nullptr),
      minIndex(container_detail::noIndex),
      maxIndex(container_detail::noIndex),
      defaultValue(),
      state(VECT),
      elementInserted(0),
      ratio(0.25),
      compressing(false) {
  std::unique_ptr<container_detail::Vector<TYPE>> vector(new container_detail::Vector<TYPE>());
  defaultValue = StoredType<TYPE>::defaultValue(cells);
  vData = vector.release();
}

template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
  switch (state) {
    case VECT:
      for (typename StoredType<TYPE>::Value v : *vData)
        if (!StoredType<TYPE>::same(v, defaultValue)) StoredType<TYPE>::dispose(v);
      break;
    case HASH:
      for (auto& entry : *hData) StoredType<TYPE>::dispose(entry.second);
      break;
    default:
      container_detail::unexpectedState("mvl::MutableContainer<TYPE>::~MutableContainer()",
                                        container_detail::TypeNames<TYPE>::type);
  }
  // Only one of the two is set; in an impossible state the structures still go, the
  // values of unknown ownership do not. The values' cells go with `cells`, at once.
  delete vData;
  delete hData;
  StoredType<TYPE>::dispose(defaultValue);
}

// Everything that can fail (the new default's copy, the vector that replaces a map) is
// made before anything is released.
template <typename TYPE>
void MutableContainer<TYPE>::setAll(const TYPE& value) {
  // Copied before anything is released: `value` may be the default or a stored value.
  container_detail::PendingValue<TYPE> newDefault(cells, StoredType<TYPE>::clone(cells, value));
  switch (state) {
    case VECT:
      for (typename StoredType<TYPE>::Value v : *vData)
        if (!StoredType<TYPE>::same(v, defaultValue)) StoredType<TYPE>::destroy(cells, v);
      vData->clear();
      break;
    case HASH: {
      std::unique_ptr<container_detail::Vector<TYPE>> vector(new container_detail::Vector<TYPE>());
      for (auto& entry : *hData) StoredType<TYPE>::destroy(cells, entry.second);
      delete hData;
      hData = nullptr;
      vData = vector.release();
      break;
    }
    default: {
      container_detail::unexpectedState("void mvl::MutableContainer<TYPE>::setAll(const TYPE&)",
                                        container_detail::TypeNames<TYPE>::type);
      // Leave an empty vector behind, as in the two valid states; the values of
      // unknown ownership are abandoned rather than released twice.
      std::unique_ptr<container_detail::Vector<TYPE>> vector(vData == nullptr ? new container_detail::Vector<TYPE>()
                                                                              : nullptr);
      delete hData;
      hData = nullptr;
      if (vData != nullptr)
        vData->clear();
      else
        vData = vector.release();
    }
  }
  StoredType<TYPE>::destroy(cells, defaultValue);
  defaultValue = newDefault.stored();
  state = VECT;
  minIndex = container_detail::noIndex;
  maxIndex = container_detail::noIndex;
  elementInserted = 0;
}

template <typename TYPE>
void MutableContainer<TYPE>::set(unsigned int i, const TYPE& value) {
  // The "none" marker of the bounds cannot hold a value: storing it would hide the value
  // behind an unset bound, or stretch the vector over four billion slots.
  if (i == container_detail::noIndex) return;

  const bool toDefault = StoredType<TYPE>::equal(defaultValue, value);
  if (toDefault) {
    switch (state) {
      case VECT: {
        if (i < minIndex || i > maxIndex) break;
        typename StoredType<TYPE>::Value& slot = (*vData)[i - minIndex];
        if (StoredType<TYPE>::same(slot, defaultValue)) break;
        StoredType<TYPE>::destroy(cells, slot);
        slot = defaultValue;
        --elementInserted;
        break;
      }
      case HASH: {
        auto entry = hData->find(i);
        if (entry == hData->end()) break;
        StoredType<TYPE>::destroy(cells, entry->second);
        hData->erase(entry);
        --elementInserted;
        break;
      }
      default:
        container_detail::unexpectedState("void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&)",
                                          container_detail::TypeNames<TYPE>::type);
    }
    return;
  }

  // Copied before the switching rule runs, so that a failed copy changes nothing;
  // released again if there is no room to store it.
  container_detail::PendingValue<TYPE> copy(cells, StoredType<TYPE>::clone(cells, value));
  if (!compressing) {
    // A switch that fails leaves the container as it was, and switching on afterwards.
    compressing = true;
    const container_detail::FlagReset reset(compressing);
    compress(i < minIndex ? i : minIndex, i > maxIndex ? i : maxIndex, elementInserted);
  }

  switch (state) {
    case VECT:
      vectset(i, copy.get());
      copy.stored();
      break;
    case HASH: {
      auto entry = hData->find(i);
      if (entry != hData->end()) {
        StoredType<TYPE>::destroy(cells, entry->second);
        entry->second = copy.stored();
      } else {
        hData->emplace(i, copy.get());
        copy.stored();
        ++elementInserted;
      }
      if (i > maxIndex) maxIndex = i;
      if (i < minIndex) minIndex = i;
      break;
    }
    default:
      container_detail::unexpectedState("void mvl::MutableContainer<TYPE>::set(unsigned int, const TYPE&)",
                                        container_detail::TypeNames<TYPE>::type);
  }
}

// The slots are added before the bounds move, so a failed growth changes nothing; the
// value is taken only once it has its slot.
template <typename TYPE>
void MutableContainer<TYPE>::vectset(unsigned int i, typename StoredType<TYPE>::Value value) {
  if (minIndex == container_detail::noIndex) {
    vData->push_back(value);
    minIndex = i;
    maxIndex = i;
    ++elementInserted;
    return;
  }
  if (i > maxIndex) {
    vData->append(i - maxIndex, defaultValue);
    maxIndex = i;
  }
  if (i < minIndex) {
    vData->prepend(minIndex - i, defaultValue);
    minIndex = i;
  }
  typename StoredType<TYPE>::Value& slot = (*vData)[i - minIndex];
  if (StoredType<TYPE>::same(slot, defaultValue))
    ++elementInserted;
  else
    StoredType<TYPE>::destroy(cells, slot);
  slot = value;
}

// The reads are flattened so that the hash look-up is inlined into them, and they
// inline into their callers whole: called out of line, the look-up costs about half as
// much again as the plain map's. The unset-bound test is done on the error path only:
// an empty vector has no slot to find, and the hash state always has an upper bound.
// One unsigned comparison bounds a vector read, since maxIndex stays below 4294967295.
template <typename TYPE>
[[gnu::flatten]] inline typename StoredType<TYPE>::ReturnedConstValue MutableContainer<TYPE>::get(
    unsigned int i) const {
  switch (state) {
    case VECT: {
      const std::size_t k = i - minIndex;
      return StoredType<TYPE>::get(k < vData->size() ? (*vData)[k] : defaultValue);
    }
    case HASH: {
      auto entry = hData->find(i);
      return StoredType<TYPE>::get(entry != hData->end() ? entry->second : defaultValue);
    }
    default:
      if (maxIndex != container_detail::noIndex)
        container_detail::unexpectedState(
            "typename mvl::StoredType<TYPE>::ReturnedConstValue mvl::MutableContainer<TYPE>::get(unsigned int) "
            "const",
            container_detail::TypeNames<TYPE>::type, "typename mvl::StoredType<TYPE>::ReturnedConstValue",
            container_detail::TypeNames<TYPE>::returnedConst);
      return StoredType<TYPE>::get(defaultValue);
  }
}

template <typename TYPE>
[[gnu::flatten]] inline typename StoredType<TYPE>::ReturnedValue MutableContainer<TYPE>::get(unsigned int i,
                                                                                             bool& notDefault) const {
  switch (state) {
    case VECT: {
      const std::size_t k = i - minIndex;
      if (k >= vData->size()) break;
      typename StoredType<TYPE>::Value slot = (*vData)[k];
      notDefault = !StoredType<TYPE>::same(slot, defaultValue);
      return StoredType<TYPE>::get(slot);
    }
    case HASH: {
      auto entry = hData->find(i);
      if (entry == hData->end()) break;
      notDefault = true;
      return StoredType<TYPE>::get(entry->second);
    }
    default:
      if (maxIndex != container_detail::noIndex)
        container_detail::unexpectedState(
            "typename mvl::StoredType<TYPE>::ReturnedValue mvl::MutableContainer<TYPE>::get(unsigned int, bool&) "
            "const",
            container_detail::TypeNames<TYPE>::type, "typename mvl::StoredType<TYPE>::ReturnedValue",
            container_detail::TypeNames<TYPE>::returned);
  }
  notDefault = false;
  return StoredType<TYPE>::get(defaultValue);
}

template <typename TYPE>
IteratorValue* MutableContainer<TYPE>::findAllValues(const TYPE& value, bool equal) const {
  // Every id but a finite few holds the default: that enumeration has no end.
  if (equal && StoredType<TYPE>::equal(defaultValue, value)) return nullptr;
  switch (state) {
    case VECT: return new IteratorVect<TYPE>(value, equal, vData, minIndex);
    case HASH: return new IteratorHash<TYPE>(value, equal, hData);
    default:
      container_detail::unexpectedState(
          "mvl::IteratorValue* mvl::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const",
          container_detail::TypeNames<TYPE>::type);
      return nullptr;
  }
}

template <typename TYPE>
Iterator<unsigned int>* MutableContainer<TYPE>::findAll(const TYPE& value, bool equal) const {
  return findAllValues(value, equal);
}

template <typename TYPE>
void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max, unsigned int nbElements) {
  if (max == container_detail::noIndex || max - min <= 9) return;
  const double limitValue = (static_cast<double>(max - min) + 1.0) * ratio;
  switch (state) {
    case VECT:
      if (limitValue > nbElements) vecttohash();
      break;
    case HASH:
      if (nbElements > limitValue * 1.5) hashtovect();
      break;
    default:
      container_detail::unexpectedState(
          "void mvl::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int)",
          container_detail::TypeNames<TYPE>::type);
  }
}

// Both switches build the new representation whole beside the old one, which still
// owns every value; only then do they switch and let go of the old structure. A
// failure on the way frees what was built and leaves the container as it was.
template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
  std::unique_ptr<container_detail::Map<TYPE>> map(new container_detail::Map<TYPE>());
  map->reserve(elementInserted);
  unsigned int count = 0;
  unsigned int newMax = 0;
  unsigned int newMin = container_detail::noIndex;
  // Walks the slots rather than the ids, so an empty vector (both bounds "none") walks
  // nothing.
  const std::size_t slots = vData->size();
  for (std::size_t k = 0; k != slots; ++k) {
    typename StoredType<TYPE>::Value v = (*vData)[k];
    if (StoredType<TYPE>::same(v, defaultValue)) continue;
    const unsigned int id = minIndex + static_cast<unsigned int>(k);
    map->emplace(id, v);
    if (id > newMax) newMax = id;
    if (id < newMin) newMin = id;
    ++count;
  }
  // The values now belong to the map, or are the default.
  delete vData;
  vData = nullptr;
  hData = map.release();
  state = HASH;
  maxIndex = newMax;
  minIndex = newMin;
  elementInserted = count;
}

// The bounds are found first, so the vector is made at its final size in one step and
// its layout does not depend on the map's order.
template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
  unsigned int count = 0;
  unsigned int newMax = 0;
  unsigned int newMin = container_detail::noIndex;
  for (const auto& entry : *hData) {
    if (StoredType<TYPE>::same(entry.second, defaultValue)) continue;
    if (entry.first > newMax) newMax = entry.first;
    if (entry.first < newMin) newMin = entry.first;
    ++count;
  }
  std::unique_ptr<container_detail::Vector<TYPE>> vector(new container_detail::Vector<TYPE>());
  if (count != 0) {
    vector->append(static_cast<std::size_t>(newMax - newMin) + 1, defaultValue);
    for (const auto& entry : *hData)
      if (!StoredType<TYPE>::same(entry.second, defaultValue)) (*vector)[entry.first - newMin] = entry.second;
  }
  // The values now belong to the vector.
  delete hData;
  hData = nullptr;
  vData = vector.release();
  state = VECT;
  minIndex = count != 0 ? newMin : container_detail::noIndex;
  maxIndex = count != 0 ? newMax : container_detail::noIndex;
  elementInserted = count;
}

}  // namespace mvl
