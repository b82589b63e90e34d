/*
 * Owns graph objects in the order added and routes mouse events to them, keeping a non-owning
 * pointer to the object that captured the mouse. A left-button down goes to the captured object,
 * or else to each object in turn until one accepts it and becomes captured. Moves go only to the
 * captured object, and the button up releases capture before delivering. Removing or detaching an
 * object first clears the capture when it points at that object, so the pointer is not left
 * dangling.
 */
#include "display/GraphObjectsContainer.h"

void CGraphObjectsContainer::Forget(CGraphObject* object) {
  if (m_captured == object) m_captured = nullptr;
}

// Removes from the back, so no erase has to shift later entries.
void CGraphObjectsContainer::RemoveAll() {
  while (!m_objects.empty()) RemoveAt(m_objects.size() - 1);
}

void CGraphObjectsContainer::DetachAll() {
  while (!m_objects.empty()) DetachAt(m_objects.size() - 1);
}

int CGraphObjectsContainer::RemoveAt(size_t index) {
  if (index >= m_objects.size()) return 0;
  Forget(m_objects[index].get());
  m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
  return 0;
}

int CGraphObjectsContainer::DetachAt(size_t index, std::unique_ptr<CGraphObject>* detached) {
  if (index >= m_objects.size()) return 0;
  Forget(m_objects[index].get());
  if (detached)
    *detached = std::move(m_objects[index]);
  else
    m_objects[index].release();  // the caller owns it elsewhere
  m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
  return 0;
}

int CGraphObjectsContainer::AddGraphObject(std::unique_ptr<CGraphObject> object) {
  if (!object) return -2;
  m_objects.push_back(std::move(object));
  return 0;
}

CGraphObject* CGraphObjectsContainer::GetAt(size_t index) const {
  return index < m_objects.size() ? m_objects[index].get() : nullptr;
}

int CGraphObjectsContainer::RouteLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) {
  if (m_captured) return m_captured->OnLButtonDown(window, flags, point);
  for (auto& object : m_objects) {
    if (object->OnLButtonDown(window, flags, point)) {
      m_captured = object.get();
      return 1;
    }
  }
  return 0;
}

int CGraphObjectsContainer::RouteMouseMove(IDisplayPainter* window, unsigned flags, SPoint point) {
  return m_captured ? m_captured->OnMouseMove(window, flags, point) : 0;
}

int CGraphObjectsContainer::RouteLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) {
  if (!m_captured) return 0;
  CGraphObject* object = m_captured;
  // Capture is cleared before the call, so the handler can capture again or remove the object
  // without leaving a stale pointer.
  m_captured = nullptr;
  return object->OnLButtonUp(window, flags, point);
}

void CGraphObjectsContainer::DrawObjects(IDisplayPainter& dc) {
  for (auto& object : m_objects) {
    if (object->IsVisible()) object->Draw(dc);
    // The pending redraw flag is cleared for hidden objects as well.
    object->ClearRedrawPending();
  }
}
