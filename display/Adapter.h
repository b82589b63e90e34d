#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "display/AdapterHost.h"
#include "display/AdapterParams.h"
#include "display/AdapterWindowContainer.h"
#include "display/DisplayPainter.h"
#include "display/KVBase.h"
#include "display/KVEvents.h"
#include "ui/Rect.h"

// A display adapter draws the data of one channel inside one cell of a
// window and answers the mouse there. Its settings live in a parameter
// object of its own class, made by the first SetParams. Mouse handlers
// return nonzero when the adapter took the event. A null window stands for
// a window that could not be reached (nothing is drawn or invalidated).
class CAdapter : public CKVBase, public CKVEventListener, public CAdapterWindowContainer {
 public:
  static constexpr uint32_t kType = 0xFFF00;
  static constexpr int kNullParams = -2;
  static constexpr int kWrongParams = 51;
  static constexpr int kNoMemory = 1;

  CAdapter();
  // Removes itself from the windows that still show it.
  ~CAdapter() override;

  void Reset() override {}
  void Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store) override;

  virtual int OnLButtonDown(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnLButtonUp(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnLButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonDown(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonUp(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnRButtonDblClk(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnMouseMove(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual int OnSetCursor(IAdapterHost* window, unsigned flags, SPoint point) { return 0; }
  virtual void Draw(IAdapterHost* window, IDisplayPainter& dc) {}
  virtual void SetRect(IAdapterHost* window, const SRect& cell) {}
  virtual void Reserved15() {}
  virtual void Reserved16() {}
  virtual void OnTick() {}
  // The window lost the mouse: a drag under way ends where it began.
  virtual void CancelDrag() {}
  // Called before every Draw.
  virtual void PrepareDraw() {}
  virtual void DrawFrame(IAdapterHost* window, IDisplayPainter& dc) { m_frameErasePending = 0; }
  virtual void Reserved20() {}
  virtual void Reserved21() {}
  virtual void SerializeObjects() {}
  virtual bool IsDisplay() const { return false; }
  virtual void AcquisitionStarted() { Reset(); }
  virtual void AcquisitionStopped() {}
  // Frees the parameters.
  virtual void Clear();
  // -2 for null; without parameters yet, 51 for an object of another type
  // and 1 when they cannot be made; 0.
  virtual int SetParams(CAdapterParams* params);
  // One stream record for the adapter to keep when it is its own.
  virtual void AddData(const uint8_t* record) {}
  // Takes what the adapter needs of the parameters (and may change them).
  virtual void CopyParams(CAdapterParams& params);

  CAdapterParams* GetParams() const { return m_params.get(); }

 protected:
  // The type check and creation shared by the SetParams of the chain: -2,
  // 51 or 1 as SetParams gives them, else 0 with the own parameters made.
  template <class TParams>
  int EnsureParams(const CAdapterParams* given);

  std::unique_ptr<CAdapterParams> m_params;
  uint8_t m_frameErasePending = 1;
  uint8_t m_dataEnabled = 1;
};

class CAdapterDisplay : public CAdapter {
 public:
  static constexpr uint32_t kType = 0x100;

  CAdapterDisplay();

  bool IsDisplay() const override { return true; }
  int SetParams(CAdapterParams* params) override;
  void CopyParams(CAdapterParams& params) override;
  virtual bool IsOwnChannelNumber(int number) const { return true; }
};

template <class TParams>
int CAdapter::EnsureParams(const CAdapterParams* given) {
  if (!given) return kNullParams;
  if (!m_params) {
    if (!given->IsType(TParams::kType)) return kWrongParams;
    m_params.reset(new (std::nothrow) TParams());
    if (!m_params) return kNoMemory;
  }
  return 0;
}
