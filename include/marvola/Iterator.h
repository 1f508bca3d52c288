// The one enumeration interface of the framework, and the adapter that turns an
// iterator over raw ids into one over nodes or edges.
//
// Ownership: whoever receives an Iterator deletes it through the virtual destructor.
// An adapter owns the iterator it wraps and deletes it with itself. Callers follow one
// pattern: while hasNext() answers true, take next(); then delete the iterator. next()
// may be called only after hasNext() answered true.
#ifndef MARVOLA_ITERATOR_H
#define MARVOLA_ITERATOR_H

namespace mvl {

template <typename T>
class Iterator {
 public:
  virtual ~Iterator() {}
  virtual T next() = 0;
  virtual bool hasNext() = 0;
};

// Gives the node or edge whose id the wrapped iterator answers. Keeps no state of its
// own beyond the wrapped iterator, which it owns. A null wrapped iterator is taken as
// an empty one.
template <typename T>
class UINTIterator : public Iterator<T> {
 public:
  explicit UINTIterator(Iterator<unsigned int>* ids) : it(ids) {}
  ~UINTIterator() override { delete it; }
  UINTIterator(const UINTIterator&) = delete;
  UINTIterator& operator=(const UINTIterator&) = delete;

  bool hasNext() override { return it != nullptr && it->hasNext(); }
  T next() override { return T(it->next()); }

 private:
  Iterator<unsigned int>* it;
};

}  // namespace mvl

#endif
