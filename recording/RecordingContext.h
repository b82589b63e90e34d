#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "recording/DataLoss.h"
#include "recording/ExportOptions.h"

class IItemLookAhead;

// Values that describe one open recording and that its channels read or set
// while converting. Each board set owns one, so several open recordings do
// not share them.
struct SRecordingContext {
  // Application version of the 'h' record (0 without one), signed.
  int16_t appVersion = 0;
  // The recording program's name: the first 10 characters of the 'h' record's.
  std::string recordingProgram;
  // Time stamp of the last block a channel handled; marks are placed there.
  uint32_t lastTimeStamp = 0;
  // Items of data blocks that could not be decoded while converting (their
  // samples, and those of a block cut short, are lost); only grows.
  uint64_t undecodedItems = 0;
  // Items left out while converting because their time stamps lie outside
  // the recording's trusted span; only grows.
  uint64_t itemsOutsideSpan = 0;
  // Continuous items left out because their samples fall on samples of the
  // channel already read in the pass (a damaged stamp); only grows.
  uint64_t itemsColliding = 0;

  // How far the continuous data kept in the pass reach (seconds; -1: none
  // yet) and the length of the item that reached there (CSetBoards::RestartPass
  // starts it over). Events come with the data of their time: one stamped
  // beyond them by more than two of their items, and more than four stamps
  // of its own (tick: seconds), lies ahead of the data around it.
  double dataReach = -1.0;
  double dataItemLength = 0.0;
  void NoteContinuousData(double last, double length) {
    if (last <= dataReach) return;
    dataReach = last;
    dataItemLength = length;
  }
  bool IsAheadOfData(double time, double tick) const {
    return dataReach >= 0.0 && time > dataReach + std::max(2.0 * dataItemLength, 4.0 * tick);
  }

  // The gravest loss the counters hold.
  EDataLoss ItemLoss() const {
    if (undecodedItems) return EDataLoss::eUndecoded;
    if (itemsColliding) return EDataLoss::eCollision;
    if (itemsOutsideSpan) return EDataLoss::eOutsideSpan;
    return EDataLoss::eNone;
  }

  // The options the exports follow (the program's, handed down by the
  // document); null: the defaults.
  const SExportOptions* exportOptions = nullptr;
  // A look further into the data than the reader is, set by a reader of the
  // recording's data while it reads (AChannel::KeepsItem); null: none.
  IItemLookAhead* lookAhead = nullptr;

  void SetRecordingProgram(const std::string& name) { recordingProgram = name.substr(0, 10); }
  const SExportOptions& ExportOptions() const {
    static const SExportOptions kDefaults;
    return exportOptions ? *exportOptions : kDefaults;
  }
};
