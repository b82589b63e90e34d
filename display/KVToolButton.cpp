/*
 * A bitmap button keeps one image per look. It is hit only when not disabled, is pressed by a
 * left-button down inside it, and is released by the button up, which marks it for redraw. The
 * container keeps the bounding rectangle of its buttons' image rectangles and marks every button
 * for redraw when a point falls inside it.
 */
#include "display/KVToolButton.h"

#include <algorithm>

void CKVToolButton::Release() {
  for (auto& image : m_images) image = Image{};
}

bool CKVToolButton::LoadImages(const std::string& normal, const std::string& focus, const std::string& disabled,
                               const std::string& selected, const ImageSizer& sizer) {
  // The arguments come as normal, focus, disabled and selected, and are reordered here to match
  // the ELook values.
  const std::array<std::string, 4> files{normal, disabled, selected, focus};  // by look
  std::array<Image, 4> loaded;
  for (size_t i = 0; i < files.size(); ++i) {
    loaded[i].file = files[i];
    // A missing sizer or an unreadable file returns false and leaves the stored images unchanged,
    // because they are replaced only after all four are sized.
    if (!sizer || !sizer(files[i], loaded[i].width, loaded[i].height)) return false;
  }
  m_images = loaded;
  return true;
}

SRect CKVToolButton::ImageRect() const {
  int width = 0, height = 0;
  for (const auto& image : m_images) {
    width = std::max(width, image.width);
    height = std::max(height, image.height);
  }
  return {m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height};
}

void CKVToolButton::SetRect(IDisplayPainter* window, const SRect* rect) {
  if (!rect) return;
  // The corner is set first because ImageRect builds on m_rect's top-left.
  m_rect = {rect->left, rect->top, rect->left, rect->top};
  m_rect = ImageRect();
}

bool CKVToolButton::HitTest(SPoint point) const { return m_look != eDisabled && m_rect.Contains(point); }

int CKVToolButton::OnLButtonDown(IDisplayPainter* window, unsigned flags, SPoint point) {
  if (!HitTest(point)) return 0;
  m_pressed = 1;
  return 1;
}

int CKVToolButton::OnLButtonUp(IDisplayPainter* window, unsigned flags, SPoint point) {
  // A button up without an earlier press on this button is not taken.
  if (!m_pressed) return 0;
  m_pressed = 0;
  // The bus gives no control event, so the click reaches nobody.
  if (CKVEvent* event = KVEventBus::CreateEvent(kControlEventId)) KVEventBus::SendEvent(event);
  m_redrawPending = true;
  return 1;
}

void CKVToolButton::Draw(IDisplayPainter& dc) {
  if (m_redrawPending) {
    // The look indexes the images; an image with no file draws nothing.
    const Image& image = m_images[static_cast<size_t>(m_look)];
    if (!image.file.empty()) dc.Image(image.file, m_rect.left, m_rect.top);
  }
  CGraphObject::Draw(dc);
}

int CKVToolButtonsContainer::RemoveAt(int index) { return m_buttons.RemoveAt(index); }

CKVToolButton* CKVToolButtonsContainer::GetAt(int index) const { return m_buttons.GetAt(index); }

int CKVToolButtonsContainer::Add(CKVToolButton* button) { return m_buttons.Add(button); }

void CKVToolButtonsContainer::UpdateBounds() {
  m_bounds = {};
  for (int i = 0; i < m_buttons.Count(); ++i) {
    const SRect r = m_buttons.GetAt(i)->ImageRect();
    // A button with an empty image rectangle adds nothing to the bounds.
    if (r.IsEmpty()) continue;
    // The first non-empty rectangle starts the bounds, and each later one widens them.
    if (m_bounds.IsEmpty()) {
      m_bounds = r;
    } else {
      m_bounds = {std::min(m_bounds.left, r.left), std::min(m_bounds.top, r.top), std::max(m_bounds.right, r.right),
                  std::max(m_bounds.bottom, r.bottom)};
    }
  }
}

bool CKVToolButtonsContainer::HitTest(SPoint point) {
  if (!m_bounds.Contains(point)) return false;
  MarkAllForDraw();
  return true;
}

void CKVToolButtonsContainer::MarkAllForDraw() {
  for (int i = 0; i < m_buttons.Count(); ++i) m_buttons.GetAt(i)->MarkForDraw();
}
