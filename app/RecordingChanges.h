#pragma once

// What a run changes in the recording it converts. The outputs see the
// recording read only (IRecordingView); the document makes these changes
// for them when they ask through the recording pass (IRecordingPass).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/UserMessage.h"

class AChannel;
class CSetBoards;
class ISorvaleDocHost;
struct MATFile;
struct SConversionRequest;

// Clears the marks every channel of the boards has gathered.
void ClearChannelMarks(CSetBoards* boards);
// The converter's channel choice (its check state per channel or port
// number) applied to the selection.
void ApplyChannelChoice(CSetBoards& boards, const SConversionRequest& request);
// The host's sound dialog over the boards: the channel it marks is the one
// the sound pass dumps raw. The target chosen, or nullopt when cancelled or
// without a host.
std::optional<std::string> RunSoundDialog(CSetBoards* boards, ISorvaleDocHost* host);
// The boards hand the pass one channel's raw samples (on) or the records.
void SetSoundMode(CSetBoards& boards, bool on);

// The MATLAB export, which the channels collect: every channel (only null)
// or only that one keeps its samples over the export span, and the
// selected ports their transitions; the number of channels that could not.
// pump runs between channels; a series that cannot be made is shown with show.
int BeginChannelExport(CSetBoards& boards, const AChannel* only, const std::function<void()>& pump,
                       const FShowUserMessage& show);
// A mark record's time stamp, kept by the channel of that number.
void KeepChannelMark(CSetBoards& boards, int16_t number, uint32_t timeStamp);
// What the channels collected, written to file as the export's variables
// (every channel with the ports, or only that one's); the number that
// could not be written.
int WriteChannelExport(CSetBoards& boards, MATFile* file, const AChannel* only, const std::function<void()>& pump);
