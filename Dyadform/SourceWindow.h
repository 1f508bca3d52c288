#ifndef DYADFORM_SOURCEWINDOW_H
#define DYADFORM_SOURCEWINDOW_H

#include "TextNodeMap.h"

#include <marvola/Elements.h>
#include <marvola/Graph.h>
#include <marvola/Iterator.h>
#include <marvola/PackedStringProperty.h>
#include <marvola/PropertyInterface.h>
#include <marvola/StringProperty.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

namespace dyadform_plugin {

// The source nodes of a run, in the order of their iterator, each with its texts of the
// two part properties. The texts are read a few nodes ahead of their use, and each read
// asks the two maps to bring in the slots the texts will be looked up in: once a part
// has more texts than the caches hold, every look-up misses them, and reading ahead lets
// several of those misses be under way at once instead of one after the other.
//
// Reading ahead moves the reads of the texts (and the iterator's steps) before the
// writes of the nodes in between, which a host could see. The run reads ahead only when
// no one can see it, by this rule (readAheadIsUnseen):
//   - the source graph and the new subgraph are the framework's own graphs, so the
//     iterator and the graph operations run no host code;
//   - the two part properties and the edge property are each exactly one of the
//     framework's own property classes (not a class derived from one), so reading a
//     text runs no host code and changes nothing;
//   - none of the three has a listener, so no write of the run reaches host code.
// Under it nothing but the run itself runs between two reads, and nothing the run does
// changes a source node's values: the texts read ahead are those the steps' order
// would read, and the host sees the same calls, values and notifications (none). Else
// the run reads each text when the steps say, without this window.
//
// A text of the framework's own string property is its value: it is copied straight
// into the window's buffer, which keeps its capacity from node to node, rather than
// returned as a new string and moved in. A text of the framework's packed string
// property is read as a view of where the property keeps it; such a view lasts only
// until the next change to the property (a change may move every text), so it is
// handed out as it is only when the caller says that nothing changes either part
// property while the window lives (partsUnchanged), and copied into the buffer
// otherwise.
//
// A read that fails (an allocation failure in a text's copy) is not reported when it
// happens, ahead of its node, but where the steps' order meets it: when its node is
// reached, or for the second text when the caller asks for it (secondText), so that
// what the run made before the failure is what that order makes.
class SourceWindow {
 public:
  struct Source {
    mvl::node node;
    // The texts: views of the buffers below, or of the property's own bytes.
    std::string_view text1;
    std::string_view text2;
    // The window's copies of the texts, where it copies them.
    std::string copy1;
    std::string copy2;
    // TextNodeMap::hashOf of each text, for the look-ups.
    std::uint64_t hash1 = 0;
    std::uint64_t hash2 = 0;
    // The read of text2 failed: secondText reports it.
    bool secondFailed = false;
  };

  // The rule above.
  static bool readAheadIsUnseen(const mvl::Graph* source, const mvl::Graph* target,
                                const mvl::PropertyInterface* property1, const mvl::PropertyInterface* property2,
                                const mvl::PropertyInterface* edgeProperty) {
    for (const mvl::PropertyInterface* property : {property1, property2, edgeProperty})
      if (!mvl::isFrameworkProperty(property) || property->hasListeners()) return false;
    return mvl::isFrameworkGraph(source) && mvl::isFrameworkGraph(target);
  }

  // `partsUnchanged`: nothing changes property1 or property2 from here until the window
  // and every text it handed out are gone.
  SourceWindow(mvl::Iterator<mvl::node>& nodes, const mvl::PropertyInterface& property1,
               const mvl::PropertyInterface& property2, const TextNodeMap& map1, const TextNodeMap& map2,
               bool partsUnchanged = false)
      : nodes_(nodes),
        property1_(property1),
        property2_(property2),
        map1_(map1),
        map2_(map2),
        reading1_(readingOf(property1, partsUnchanged)),
        reading2_(readingOf(property2, partsUnchanged)) {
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
    if (count_ == 0) {
      if (failure_) std::rethrow_exception(failure_);
      return nullptr;
    }
    last_ = head_;
    head_ = (head_ + 1) % AHEAD;
    --count_;
    handedOut_ = true;
    return &ring_[last_];
  }

  // The second text of a source this window handed out; throws what its read threw.
  std::string_view secondText(const Source& source) const {
    if (source.secondFailed) std::rethrow_exception(failure_);
    return source.text2;
  }

 private:
  // Far enough ahead to overlap the misses, near enough to keep the texts in the cache.
  static constexpr std::size_t AHEAD = 8;

  // How a part property's texts are read.
  enum class Reading {
    // Through the text form: a new string, moved into the buffer.
    TextForm,
    // The framework's string property: its value, copied into the buffer.
    StringValue,
    // The framework's packed string property: its bytes, copied into the buffer.
    PackedCopy,
    // The same, viewed where the property keeps them.
    PackedView,
  };

  static Reading readingOf(const mvl::PropertyInterface& property, bool partsUnchanged) {
    const std::type_info& type = typeid(property);
    if (type == typeid(mvl::StringProperty)) return Reading::StringValue;
    if (type == typeid(mvl::PackedStringProperty)) return partsUnchanged ? Reading::PackedView : Reading::PackedCopy;
    return Reading::TextForm;
  }

  static void readText(const mvl::PropertyInterface& property, Reading reading, mvl::node n, std::string& copy,
                       std::string_view& text) {
    switch (reading) {
      case Reading::PackedView: text = static_cast<const mvl::PackedStringProperty&>(property).getNodeText(n); return;
      case Reading::PackedCopy:
        copy.assign(static_cast<const mvl::PackedStringProperty&>(property).getNodeText(n));
        break;
      case Reading::StringValue:
        copy.assign(static_cast<const mvl::StringProperty&>(property)
                        .mvl::AbstractProperty<mvl::StringType, mvl::StringType>::getNodeValue(n));
        break;
      case Reading::TextForm: copy = property.getNodeStringValue(n); break;
    }
    text = copy;
  }

  bool read(Source& source) {
    if (ended_) return false;
    source.secondFailed = false;
    try {
      if (!nodes_.hasNext()) {
        ended_ = true;
        return false;
      }
      source.node = nodes_.next();
      readText(property1_, reading1_, source.node, source.copy1, source.text1);
    } catch (...) {
      // Kept for when the nodes read before it are used; nothing is read after it.
      failure_ = std::current_exception();
      ended_ = true;
      return false;
    }
    source.hash1 = TextNodeMap::hashOf(source.text1);
    map1_.prefetch(source.hash1);
    try {
      readText(property2_, reading2_, source.node, source.copy2, source.text2);
    } catch (...) {
      // The node is still handed out: the steps' order may use its first text first.
      failure_ = std::current_exception();
      ended_ = true;
      source.secondFailed = true;
      return true;
    }
    source.hash2 = TextNodeMap::hashOf(source.text2);
    map2_.prefetch(source.hash2);
    return true;
  }

  mvl::Iterator<mvl::node>& nodes_;
  const mvl::PropertyInterface& property1_;
  const mvl::PropertyInterface& property2_;
  const TextNodeMap& map1_;
  const TextNodeMap& map2_;
  const Reading reading1_;
  const Reading reading2_;
  std::array<Source, AHEAD> ring_;
  std::size_t head_ = 0;   // the next to hand out
  std::size_t count_ = 0;  // read and not handed out yet
  std::size_t last_ = 0;   // the one handed out last
  bool handedOut_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
};

}  // namespace dyadform_plugin

#endif
