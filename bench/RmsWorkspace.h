#pragma once

// The workspace the post-processing benches run: RMS detection on each of
// the first channels continuous channels (10001 on, named "Elec1" on, as
// sorvale_make_recording and bench::WriteSpikyRecording name them), made the
// most recent workspace of the program settings in home.

#include <string>

#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"

namespace bench {

// show: "Show Segmentation Results"; plexon: a Plexon file beside the map file.
inline void WriteRmsWorkspace(const std::string& home, const std::string& out, int channels, int show,
                              bool plexon = false) {
  CConversionWorkspace w;
  w.SetPath(home + "/job.ini");
  w.SetOutputFolder(out);
  w.SetSaveAsMap(1);
  w.SetSaveAsPlx(plexon ? 1 : 0);
  for (int c = 0; c < channels; ++c) {
    SConversionChannelParams p;
    p.SetChannelId(uint32_t(10001 + c));
    p.SetChannelType(eChannelContinuous);
    p.SetChannelName("Elec" + std::to_string(c + 1));
    p.SetOutputChannelName("Elec" + std::to_string(c + 1));
    p.SetParams({1, 1, 1, 1, 3, 0, 1, 1.0f, 1.0f, 0.5f, 5.0, 1000.0f, 0, "Elec" + std::to_string(c + 1) + "_s"});
    w.SetChannelParams(p, 1);
  }
  w.Save();
  WritePrivateProfileString("Post Processing Output", "ShowSpikes", std::to_string(show), home + "/job.ini");
  CRecentFiles recent(10);
  recent.AddToFront(home + "/job.ini");
  recent.Write(home + "/Sorvale.ini", "Post Processing Recent Workspaces");
}

}  // namespace bench
