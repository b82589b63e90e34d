#pragma once

// Allocations that may fail (new (std::nothrow)) fail while a
// CFailingAllocations lives: the out-of-memory paths of the code under test.
// Every other allocation goes on as usual.
class CFailingAllocations {
 public:
  CFailingAllocations();
  ~CFailingAllocations();
  CFailingAllocations(const CFailingAllocations&) = delete;
  CFailingAllocations& operator=(const CFailingAllocations&) = delete;
};
