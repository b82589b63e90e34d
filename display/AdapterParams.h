/*
 * Declares the parameter chain CAdapterParams, CAdapterDisplayParams, CAdapterDisplaySpikeParams,
 * CAdapterSegmentedParams and CAdapterSortedSegmentsParams, each deriving from the one before.
 * Each constructor that sets a type overwrites the type field with its own kType. Each IsType
 * answers true only for its own code, never for a base class's code, so a segmented object rejects
 * 0x500. All fields are public with in-class defaults, and Save and Load in the .cpp file persist
 * them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/KVBase.h"

class CXmlStore;

// Parameter classes of the display adapters, one chain; an adapter accepts
// a parameter object whose exact type code it knows.
class CAdapterParams {
 public:
  // The root's code; every derived constructor shown replaces it in type.
  static constexpr int kType = 0xFFF00;

  CAdapterParams() = default;
  virtual ~CAdapterParams() = default;

  virtual void Save(const std::string& pathPrefix, CXmlStore& store) const;
  virtual void Load(const std::string& pathPrefix, CXmlStore& store);
  virtual bool IsType(int code) const { return code == kType; }

  // Holds the code of the most-derived constructor that assigns it. Save does not store it and
  // Copy does not move it.
  int type = kType;
  int ID = 0;
};

class CAdapterDisplayParams : public CAdapterParams {
 public:
  static constexpr int kType = 0x100;

  CAdapterDisplayParams() { type = kType; }
  void Save(const std::string& pathPrefix, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, CXmlStore& store) override;
  // An exact match only: an object of a derived class does not answer to this code.
  bool IsType(int code) const override { return code == kType; }

  int ServerID = 0;
  CFloatRect Position;
};

class CAdapterDisplaySpikeParams : public CAdapterDisplayParams {
 public:
  static constexpr int kType = 0x500;

  CAdapterDisplaySpikeParams() { type = kType; }
  void Save(const std::string& pathPrefix, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, CXmlStore& store) override;
  bool IsType(int code) const override { return code == kType; }

  virtual uint8_t GetShowLevelLine() const { return ShowLevelLine; }
  virtual void SetShowLevelLine(uint8_t value) { ShowLevelLine = value; }
  virtual double GetLevelValue() const { return LevelValue; }
  virtual void SetLevelValue(double value) { LevelValue = value; }
  virtual int GetLevelDirection() const { return LevelDirection; }
  // Mode 4 is not a direction and is ignored.
  virtual void SetLevelDirection(int value) {
    if (value != 4) LevelDirection = value;
  }
  virtual double GetReserved() const { return reserved; }
  virtual void SetReserved(double value) { reserved = value; }

  // Every field but the type; the level fields through the source's getters.
  static void Copy(CAdapterDisplaySpikeParams& destination, const CAdapterDisplaySpikeParams& source);

  std::string AmplitudeCaption = "V";
  // The displayed amplitude range starts equal to the value range, ±1.24.
  double AmplitudeMinDisplay = -1.24;
  double AmplitudeMaxDisplay = 1.24;
  double AmplitudeMinValue = -1.24;
  double AmplitudeMaxValue = 1.24;
  // These bounds are the signed 12-bit range, -2048 to 2047.
  int AmplitudeMinAD = -2048;
  int AmplitudeMaxAD = 2047;
  // These uint8_t fields are used as flags; Save writes any nonzero value as true.
  uint8_t AmplitudeScale = 1;
  uint8_t AmplitudeText = 0;
  std::string DurationCaption = "mSec";
  double DurationMinTime = 0.0;
  double DurationMaxTime = 1000.0;
  uint8_t DurationScale = 1;
  uint8_t DurationText = 0;
  int ChannelID = 0;
  std::string ChannelName;
  double Samplingrate = 1.0;
  // The buffer sizes are persisted under the Buffer group.
  int MaxBlocksToHandle = 1200;
  int MaxSamplesInBlock = 50;
  uint8_t ShowLevelLine = 0;
  double LevelValue = 1.0;
  int LevelDirection = 0;
  int Gain = 1;
  // Persisted under Level/Reserved and copied through GetReserved.
  double reserved = 1.0;
};

class CAdapterSegmentedParams : public CAdapterDisplaySpikeParams {
 public:
  static constexpr int kType = 0x400;
  // Equals the size of DisplaySpikesCount and the loop bound of Save and Load.
  static constexpr int kUnits = 9;

  // Unlike its spike base, this class turns the level line on by default.
  CAdapterSegmentedParams() {
    type = kType;
    ShowLevelLine = 1;
    LevelValue = 1.0;
    LevelDirection = 0;
  }
  void Save(const std::string& pathPrefix, CXmlStore& store) const override;
  void Load(const std::string& pathPrefix, CXmlStore& store) override;
  bool IsType(int code) const override { return code == kType; }

  virtual uint8_t GetEraseOldSpikes() const { return EraseOldSpikes; }
  virtual void SetEraseOldSpikes(uint8_t value) { EraseOldSpikes = value; }

  // The spike fields, then the counts, EraseOldSpikes and the rate period.
  static void Copy(CAdapterSegmentedParams& destination, const CAdapterSegmentedParams& source);

  // When set, retired segments go to the erase queue of the segmented adapter instead of straight
  // back to its pool.
  uint8_t EraseOldSpikes = 1;
  int CalcFiringrateTime = 5000;
  // One count per unit, each 1 by default, so one segment per unit is kept.
  std::array<int, kUnits> DisplaySpikesCount{1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// The parameters of the segmentation-results window's adapters.
class CAdapterSortedSegmentsParams : public CAdapterSegmentedParams {
 public:
  CAdapterSortedSegmentsParams();
};
