/*
 * Turns each change of a property's values into a pair of events, one before and one after, sent
 * to listeners with the property as sender; the code that changes the value has to call both
 * halves around its write.
 */
#include <marvola/PropertyInterface.h>

namespace mvl {

PropertyInterface::MetaValueCalculator::~MetaValueCalculator() = default;

PropertyInterface::PropertyInterface() : name(), graph(nullptr), metaValueCalculator(nullptr) {}

PropertyInterface::~PropertyInterface() = default;

// Each notification costs one test when nobody listens: the hot setters stay cheap.
void PropertyInterface::notifyBeforeSetNodeValue(const node n) {
  // Node and edge ids share the same event field, so only the type tells node 7 from edge 7.
  if (hasListeners()) sendEvent(Event{this, EventType::BEFORE_SET_NODE_VALUE, n.id});
}
void PropertyInterface::notifyAfterSetNodeValue(const node n) {
  // Listeners are tested afresh here, so one added since the "before" call receives this event
  // alone.
  if (hasListeners()) sendEvent(Event{this, EventType::AFTER_SET_NODE_VALUE, n.id});
}
void PropertyInterface::notifyBeforeSetEdgeValue(const edge e) {
  if (hasListeners()) sendEvent(Event{this, EventType::BEFORE_SET_EDGE_VALUE, e.id});
}
void PropertyInterface::notifyAfterSetEdgeValue(const edge e) {
  if (hasListeners()) sendEvent(Event{this, EventType::AFTER_SET_EDGE_VALUE, e.id});
}
void PropertyInterface::notifyBeforeSetAllNodeValue() {
  // No single element is concerned, so the id is INVALID_ID and must not be used as an index.
  if (hasListeners()) sendEvent(Event{this, EventType::BEFORE_SET_ALL_NODE_VALUE, INVALID_ID});
}
void PropertyInterface::notifyAfterSetAllNodeValue() {
  if (hasListeners()) sendEvent(Event{this, EventType::AFTER_SET_ALL_NODE_VALUE, INVALID_ID});
}
void PropertyInterface::notifyBeforeSetAllEdgeValue() {
  if (hasListeners()) sendEvent(Event{this, EventType::BEFORE_SET_ALL_EDGE_VALUE, INVALID_ID});
}
void PropertyInterface::notifyAfterSetAllEdgeValue() {
  if (hasListeners()) sendEvent(Event{this, EventType::AFTER_SET_ALL_EDGE_VALUE, INVALID_ID});
}

}  // namespace mvl
