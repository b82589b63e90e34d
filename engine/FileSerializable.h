#pragma once

#include <cstdint>

#include "common/StatusCodes.h"

class CHashTable;
class CLoggingHandler;
struct SOutputSlot;

// Date and time of day as the file headers take them.
struct SHeaderDate {
  uint8_t m_bDay = 0;
  uint8_t m_bMonth = 0;  // 1..12
  uint16_t m_wYear = 0;
  uint8_t m_bWeekday = 0;  // 1..7, 1 = Sunday
  uint8_t m_bReserved = 0;
};

struct SHeaderTime {
  uint8_t m_bHour = 0;
  uint8_t m_bMinute = 0;
  uint8_t m_bSecond = 0;
  uint8_t m_bHundredths = 0;
};


// Writes and patches the headers of the writer engine's output files: the
// definition records of map files (.map, .mpx) and the file and channel
// headers of Plexon files. Derived classes may replace the two entry points.
//
// Failures of the file writes are returned (the first failing status), so an
// output whose header could not be written is never taken for a good one.
// The window-placement fields of map files are written as zeros: the writer
// does not ask any window for them.
class CFileSerializable {
 public:
  static constexpr uint32_t kPlxFileHeaderBytes = 7504;
  static constexpr uint32_t kPlxSpikeHeaderBytes = 1020;
  static constexpr uint32_t kPlxChannelHeaderBytes = 296;
  static constexpr int32_t kPlxMaxSpikeRows = 130;
  static constexpr int32_t kPlxMaxEventNumbers = 512;
  static constexpr size_t kPlxNameChars = 31;

  virtual uint16_t GetMaxBoardNumber(CLoggingHandler* engine);
  // Board -1 counts every board.
  virtual int32_t GetAnalogChannelCount(CLoggingHandler* engine, int32_t board);
  virtual int32_t GetDigitalChannelCount(CLoggingHandler* engine, int32_t board);
  virtual int32_t GetMaxAnalogChannelNumber(CLoggingHandler* engine, int32_t board);
  virtual int32_t GetMaxDigitalChannelNumber(CLoggingHandler* engine, int32_t board);
  virtual int32_t GetPortChannelCount(CLoggingHandler* engine, int32_t board);
  virtual int IsReady() { return 1; }
  // 1 written, 0 not written (or a write failed).
  virtual int WritePlxHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset, CHashTable* values,
                             double startTime, double endTime, SHeaderDate* date, SHeaderTime time);
  virtual int WriteMapHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset, CHashTable* values,
                             double startTime, double endTime, SHeaderDate* date, SHeaderTime time);
  virtual int WriteMpxHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset, CHashTable* values,
                             double startTime, double endTime, SHeaderDate* date, SHeaderTime time);
  virtual ~CFileSerializable() = default;
  virtual SStatus WriteHeaders(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount, uint32_t* fileOffset,
                               CHashTable* values, double startTime, double endTime, SHeaderDate* date,
                               SHeaderTime time);
  virtual SStatus WriteHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                  uint32_t* fileOffset, CHashTable* values);
  virtual SStatus UpdateHeaders(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                double startSeconds, double endSeconds, uint32_t startTimeStamp,
                                uint32_t endTimeStamp, SHeaderDate* date, SHeaderTime time);
  virtual SStatus UpdateHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount,
                                   double startSeconds, double endSeconds, uint32_t startTimeStamp,
                                   uint32_t endTimeStamp);

  // The current local date and time as the headers take them.
  static void GetHeaderDateTime(SHeaderDate& date, SHeaderTime& time);

 protected:
  // Writes the map definition records with the given MapFormat (3 or 4).
  int WriteMapRecords(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* fileOffset, CHashTable* values,
                      double startTime, double endTime, SHeaderDate* date, SHeaderTime time, int mapFormat);
  // The 7504-byte Plexon file header; closing adds the final counts.
  void BuildPlxFileHeader(CLoggingHandler* engine, uint8_t* header, const SHeaderDate* date, SHeaderTime time,
                          bool closing, uint32_t startTimeStamp, uint32_t endTimeStamp);
  SStatus UpdateMapFile(CLoggingHandler* engine, SOutputSlot& slot, uint32_t startTimeStamp, uint32_t endTimeStamp);
  SStatus UpdatePlxFile(CLoggingHandler* engine, SOutputSlot& slot, uint32_t startTimeStamp, uint32_t endTimeStamp,
                        SHeaderDate* date, SHeaderTime time);

  // First write failure of the header writers since the last WriteHeaders.
  SStatus m_WriteFailure;
};
