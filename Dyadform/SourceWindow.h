#ifndef DYADFORM_SOURCEWINDOW_H
#define DYADFORM_SOURCEWINDOW_H

#include "TextNodeMap.h"

#include <marvola/Elements.h>
#include <marvola/Iterator.h>
#include <marvola/PropertyInterface.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The source nodes of a run, in the order of their iterator, each with its texts of the
// two part properties. The texts are read a few nodes ahead of their use, and each read
// asks the two maps to bring in the slots the texts will be looked up in: once a part
// has more texts than the caches hold, every look-up misses them, and reading ahead lets
// several of those misses be under way at once instead of one after the other.
//
// Reading ahead is sound because nothing a run does changes a source node's values; the
// texts of a node are read exactly once, in the iterator's order.
class SourceWindow {
 public:
  struct Source {
    mvl::node node;
    std::string text1;
    std::string text2;
    // TextNodeMap::hashOf of each text, for the look-ups.
    std::uint64_t hash1 = 0;
    std::uint64_t hash2 = 0;
  };

  SourceWindow(mvl::Iterator<mvl::node>& nodes, const mvl::PropertyInterface& property1,
               const mvl::PropertyInterface& property2, const TextNodeMap& map1, const TextNodeMap& map2)
      : nodes_(nodes), property1_(property1), property2_(property2), map1_(map1), map2_(map2) {
    while (count_ < AHEAD && read(ring_[count_])) ++count_;
  }

  // The next source node with its texts, or null after the last one. What it points to
  // lasts until the next call.
  const Source* next() {
    if (handedOut_) {
      // The slot just used becomes the last in line.
      if (read(ring_[last_])) ++count_;
      handedOut_ = false;
    }
    if (count_ == 0) return nullptr;
    last_ = head_;
    head_ = (head_ + 1) % AHEAD;
    --count_;
    handedOut_ = true;
    return &ring_[last_];
  }

 private:
  // Far enough ahead to overlap the misses, near enough to keep the texts in the cache.
  static constexpr std::size_t AHEAD = 8;

  bool read(Source& source) {
    if (ended_ || !nodes_.hasNext()) {
      ended_ = true;
      return false;
    }
    source.node = nodes_.next();
    source.text1 = property1_.getNodeStringValue(source.node);
    source.text2 = property2_.getNodeStringValue(source.node);
    source.hash1 = TextNodeMap::hashOf(source.text1);
    source.hash2 = TextNodeMap::hashOf(source.text2);
    map1_.prefetch(source.hash1);
    map2_.prefetch(source.hash2);
    return true;
  }

  mvl::Iterator<mvl::node>& nodes_;
  const mvl::PropertyInterface& property1_;
  const mvl::PropertyInterface& property2_;
  const TextNodeMap& map1_;
  const TextNodeMap& map2_;
  std::array<Source, AHEAD> ring_;
  std::size_t head_ = 0;   // the next to hand out
  std::size_t count_ = 0;  // read and not handed out yet
  std::size_t last_ = 0;   // the one handed out last
  bool handedOut_ = false;
  bool ended_ = false;
};

#endif
