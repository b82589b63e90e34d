#pragma once

#include <cstdint>
#include <string>

class CXmlStore;

// A rectangle of floats (relative positions).
struct CFloatRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  CFloatRect() = default;
  CFloatRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  bool operator==(const CFloatRect&) const = default;
};

// Identity of a display object.
class CKVBase {
 public:
  static constexpr uint64_t kNoID = 4294967295ull;

  CKVBase() = default;
  virtual ~CKVBase() = default;

  // "Name=%s&Class=%s&Type=%u&ID=%I64u" of the four fields.
  virtual std::string GetIdentity() const;
  virtual void Reset() {}
  virtual void Save(const std::string& pathPrefix, const std::string& name, CXmlStore& store) const;
  virtual void Load(const std::string& pathPrefix, const std::string& name, CXmlStore& store);

  // Sets Class and Type; Name becomes "" and ID the no-id value.
  void SetIdentity(const std::string& className, uint32_t type);

  std::string Name;
  std::string Class;
  uint32_t Type = 0;
  uint64_t ID = kNoID;
};
