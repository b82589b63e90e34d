#pragma once

// A document host whose Splitter dialog is answered OK with pieces of 1 MB,
// as map and Plexon files.

#include "dialogs/SplitterOptions.h"
#include "tests/doc/DocFixture.h"

class CSplitHost : public CTestDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    data.m_uSizeMB = 1;
    data.m_uTimeMinutes = 0;
    data.m_bPlexonFiles = 1;
    return true;
  }
};
