// Change notifications. An Observable sends events synchronously, on the calling thread,
// to the listeners registered with it; a listener is itself an Observable that receives
// them through treatEvent (treatEvents hands over several at once).
//
// Cost: sending with no listener is one test of an empty list.
#ifndef MARVOLA_OBSERVABLE_H
#define MARVOLA_OBSERVABLE_H

#include <marvola/Elements.h>

#include <vector>

namespace mvl {

class Observable;

enum class EventType {
  BEFORE_SET_NODE_VALUE,
  AFTER_SET_NODE_VALUE,
  BEFORE_SET_EDGE_VALUE,
  AFTER_SET_EDGE_VALUE,
  BEFORE_SET_ALL_NODE_VALUE,
  AFTER_SET_ALL_NODE_VALUE,
  BEFORE_SET_ALL_EDGE_VALUE,
  AFTER_SET_ALL_EDGE_VALUE,
};

struct Event {
  const Observable* sender;
  EventType type;
  // The node or edge id the event is about; INVALID_ID for the "all" events.
  unsigned int id;
};

class Observable {
 public:
  Observable() = default;
  // Listeners are not copied: a copy starts with none.
  Observable(const Observable&) : listeners() {}
  Observable& operator=(const Observable&) { return *this; }
  virtual ~Observable();

  virtual void treatEvents(const std::vector<Event>& events);
  virtual void treatEvent(const Event& event);

  // A listener is borrowed; adding one twice delivers each event to it twice.
  void addListener(Observable* listener);
  void removeListener(Observable* listener);
  bool hasListeners() const { return !listeners.empty(); }

 protected:
  void sendEvent(const Event& event) const;

 private:
  std::vector<Observable*> listeners;
};

}  // namespace mvl

#endif
