#pragma once

#include <cstdint>

// The data extent of one channel: its first and last times with their sample
// indexes, and a sample total.
class CDataInfoHandler {
 public:
  virtual ~CDataInfoHandler() = default;

  // Keeps the time whose sample index is smallest; the first update of
  // either end sets both.
  void UpdateFirst(double time, int64_t sampleIndex);
  // Keeps the time whose sample index is largest.
  void UpdateLast(double time, int64_t sampleIndex);
  void AddToTotal(int64_t samples) { m_nTotal += samples; }

  double GetFirstTime() const { return m_dFirstTime; }
  double GetLastTime() const { return m_dLastTime; }
  int64_t GetTotal() const { return m_nTotal; }
  int64_t GetFirstIndex() const { return m_nFirstIndex; }
  int64_t GetLastIndex() const { return m_nLastIndex; }
  double GetValue() const { return m_dValue; }
  int GetFlag() const { return m_nFlag; }

 private:
  void SetBoth(double time, int64_t sampleIndex);

  double m_dFirstTime = 0.0;
  double m_dLastTime = 0.0;
  double m_dValue = 0.0;
  int m_nFlag = 0;  // 1 once either end was set
  int64_t m_nTotal = 0;
  int64_t m_nFirstIndex = 0;
  int64_t m_nLastIndex = 0;
};
