#pragma once

#include <memory>
#include <vector>

#include "display/GraphObject.h"

// The graph objects of an adapter, in the order added, and the one being dragged.
class CGraphObjectsContainer {
 public:
  virtual ~CGraphObjectsContainer() = default;

  virtual void RemoveAll();
  virtual void DetachAll();
  // Deletes the object and removes its entry; 0.
  virtual int RemoveAt(size_t index);
  // Removes the entry and hands the object back to the caller; 0.
  virtual int DetachAt(size_t index, std::unique_ptr<CGraphObject>* detached = nullptr);
  // -2 for null; 0.
  virtual int AddGraphObject(std::unique_ptr<CGraphObject> object);

  CGraphObject* GetAt(size_t index) const;
  size_t GetCount() const { return m_objects.size(); }
  CGraphObject* GetCaptured() const { return m_captured; }
  void SetCaptured(CGraphObject* object) { m_captured = object; }

  // The mouse for the objects: the captured one first, else the first that
  // accepts a left-button down (it becomes captured). 1 when taken.
  int RouteLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point);
  int RouteMouseMove(IDisplayPainter* window, unsigned flags, SPoint point);
  int RouteLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point);
  void DrawObjects(IDisplayPainter& dc);

 private:
  void Forget(CGraphObject* object);

  std::vector<std::unique_ptr<CGraphObject>> m_objects;
  CGraphObject* m_captured = nullptr;
};
