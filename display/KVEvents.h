#pragma once

#include <cstdint>

// An event of the display classes' bus. The bus never creates one, so no
// listener ever receives an event; registrations still succeed.
struct CKVEvent {
  int category = 0;
  int id = 0;
  const void* data = nullptr;
};

struct CKVEventUni : CKVEvent {
  CKVEventUni() { category = 1; }
};

class CKVEventListener {
 public:
  virtual ~CKVEventListener() = default;
  virtual void HandleEvent(const CKVEvent& event) {}
  virtual void SendEvent(const CKVEvent& event) {}
  // A graph object owned by this listener finished a drag.
  virtual void OnObjectNotify(int objectId) {}
};

// The event bus: registers nothing and delivers nothing.
namespace KVEventBus {
inline int RegisterEvent(CKVEventListener* listener, int eventId) { return 0; }
inline CKVEvent* CreateEvent(int eventId) { return nullptr; }
inline int SendEvent(CKVEvent* event) { return 0; }
inline int UnregisterListener(CKVEventListener* listener) { return 0; }
}  // namespace KVEventBus
