#include <marvola/Observable.h>

#include <algorithm>

namespace mvl {

Observable::~Observable() = default;

void Observable::treatEvents(const std::vector<Event>& events) {
  for (const Event& event : events) treatEvent(event);
}

void Observable::treatEvent(const Event&) {}

void Observable::addListener(Observable* listener) { listeners.push_back(listener); }

void Observable::removeListener(Observable* listener) {
  auto found = std::find(listeners.begin(), listeners.end(), listener);
  if (found != listeners.end()) listeners.erase(found);
}

void Observable::sendEvent(const Event& event) const {
  // A listener may remove itself while it is told; deliver to the list as it was.
  if (listeners.size() == 1) {
    listeners.front()->treatEvent(event);
    return;
  }
  const std::vector<Observable*> receivers = listeners;
  for (Observable* listener : receivers) listener->treatEvent(event);
}

}  // namespace mvl
