// The recording model's settings file: boards, channels, triggers and groups
// in private-profile sections. Besides the keys the file has always had,
// "MapFormat" (board) and "Value" (group) keep what the definition records
// carry, so that a saved model loads back whole.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/ModelSettings.h"
#include "recording/SetBoards.h"
#include "recording/WindowDisc.h"

namespace {

using S = CModelSettings;
// Section of the file-wide keys: the version, the number of boards and the number of groups.
constexpr const char* kSettings = "Settings";

// Channel numbers are 16-bit: boards 1 to 3, indexes below 1000.
constexpr int kMaxBoards = 3;
// The line counts stay below 1000, so the largest digital channel number, 3*10000 + 1000 + 999 =
// 31999, still fits the int16_t channel numbers.
constexpr int kMaxLines = 999;
// Trigger ids are board*10000 + index, so the largest is 30999.
constexpr int kMaxTriggers = 999;
// Group numbers are cast to int16_t, so they stay within its positive range.
constexpr int kMaxGroups = 32767;

// The channel section's "Mode" key picks the analog channel class. Any other mode gives null, and
// ReadSettings then skips that channel without recording damage.
std::unique_ptr<AChannel> MakeAnalogByMode(int mode, int16_t number, CBoard* board) {
  switch (mode) {
    case 0:
      return std::make_unique<CContinAnalog>(number, board);
    case 1:
      return std::make_unique<CChannelLevel>(number, board);
    case 2:
      return std::make_unique<CChanAnalExtTrigger>(number, board);
    case 3:
      return std::make_unique<CWindowDisc>(number, board);
    default:
      return nullptr;
  }
}

// Ten placement fields joined by commas, for "WindowPos" and "LocationGr". Flags and show command
// are printed unsigned, so a field of -1 is written as 4294967295; Numbers accepts it because it
// fits in 32 bits, and WholeOf wraps it back to -1.
std::string PlacementText(const maprec::SWindowPlacement& p) {
  return S::Format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<unsigned>(p.flags),
                   static_cast<unsigned>(p.showCommand), p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right,
                   p.bottom);
}

// Expects at least ten values. Numbers always returns the requested count (10 or 11 here) or the
// defaults, which have the same length.
maprec::SWindowPlacement PlacementOf(const std::vector<double>& v) {
  maprec::SWindowPlacement p;
  int32_t* fields[10] = {&p.flags, &p.showCommand, &p.minX, &p.minY,  &p.maxX,
                         &p.maxY,  &p.left,        &p.top,  &p.right, &p.bottom};
  for (size_t i = 0; i < 10; ++i) *fields[i] = WholeOf(v[i]);
  return p;
}

// The inverse of PlacementOf, used as the defaults so that a missing or damaged key leaves the
// current placement as it is.
std::vector<double> PlacementValues(const maprec::SWindowPlacement& p) {
  return {double(p.flags), double(p.showCommand), double(p.minX), double(p.minY),  double(p.maxX),
          double(p.maxY),  double(p.left),        double(p.top),  double(p.right), double(p.bottom)};
}

// Four floats, each followed by two blanks. The trailing blanks let SubGr values append the next
// number directly.
std::string RectangleText(const std::array<float, 4>& r) {
  std::string text;
  for (float v : r) text += S::Float(v, 6) + "  ";
  return text;
}

}  // namespace

// ---- Triggers -----------------------------------------------------------------

void CTrigger::ReadSettings(CModelSettings& in) {
  const std::string s = SettingsSection("TRIGGER", m_nId);
  m_sName = in.Text(s, "Name", S::Format("Trg%d", m_nId));
  // Eight (channel number, mode) pairs. A missing key gives sixteen zeros and so no members.
  const std::vector<double> v = in.Numbers(s, "Channels", 16, std::vector<double>(16, 0.0));
  m_pMembers.clear();
  for (size_t i = 0; i < 8; ++i) {
    const int16_t number = static_cast<int16_t>(WholeOf(v[2 * i]));
    // The first zero channel number ends the list, so pairs after a gap are dropped.
    if (number == 0) break;
    // Without a board, or when no channel has that number, the member gets a null channel but
    // keeps the number that was read.
    AddMember(m_pBoard ? m_pBoard->FindChannel(number) : nullptr, number, static_cast<int16_t>(WholeOf(v[2 * i + 1])));
  }
}

// Always writes eight pairs, padding with "0 0", so the reader finds its sixteen numbers. For
// example, one member 10001 in mode 2 gives "10001 2 0 0 0 0 …". Members beyond the eighth are not
// written.
void CTrigger::WriteSettings(CModelSettings& out) const {
  const std::string s = SettingsSection("TRIGGER", m_nId);
  out.Put(s, "Name", m_sName);
  std::string channels;
  for (size_t i = 0; i < 8; ++i) {
    const CInfoTrigChannel* member = i < m_pMembers.size() ? m_pMembers[i].get() : nullptr;
    // The linked channel's current number wins over the stored one, so renumbered boards write
    // matching numbers.
    const int number = member ? (member->m_pChannel ? member->m_pChannel->m_nNumber : member->m_nNumber) : 0;
    channels += S::Format(i ? " %d %d" : "%d %d", number, member ? member->m_nMode : 0);
  }
  out.Put(s, "Channels", channels);
}

// ---- Boards -------------------------------------------------------------------

void CBoard::ReadSettings(CModelSettings& in, int16_t appVersion) {
  const std::string s = SettingsSection("BOARD", m_nBoardNumber);
  m_sTypeName = in.Text(s, "Type", m_sTypeName);
  m_nDapVersion = in.Int(s, "Dap Version", 1);
  // Only the exact text "Yes" turns the expansion on.
  m_bAnalogInputExpansion = in.Text(s, "Analog Input Expansion Board", "No") == "Yes";
  m_fDapTime = static_cast<float>(in.Number(s, "DAP time", 2.0));
  // The default is the board's current format, and values outside 1..255 are damage.
  m_nMapFormat = in.Int(s, "MapFormat", m_nMapFormat, 1, 255);
  m_nAnIn = static_cast<int16_t>(in.Int(s, "AnIn", 0, 0, kMaxLines));
  m_nAnOut = static_cast<int16_t>(in.Int(s, "AnOut", 0, 0, kMaxLines));
  m_nDigIn = static_cast<int16_t>(in.Int(s, "DigIn", 0, 0, kMaxLines));
  m_nDigOut = static_cast<int16_t>(in.Int(s, "DigOut", 0, 0, kMaxLines));
  // Seven numbers: the five float defaults, then two integers, in the order WriteSettings puts
  // them.
  const std::vector<double> d =
      in.Numbers(s, "Default Values", 7, {5.0, 10.0, 10.0, 1.0, 1.0, 0.0, double(int16_t(0xE667))});
  for (size_t i = 0; i < 5; ++i) m_fDefaultValues[i] = static_cast<float>(d[i]);
  m_nDefaultInt1 = WholeOf(d[5]);
  m_nDefaultInt2 = static_cast<int16_t>(WholeOf(d[6]));
  // Integers and floats alternate as written at the "RMS" Put below.
  const std::vector<double> r = in.Numbers(s, "RMS", 6, {0.0, 1.0, 0.0, 1.0, 0.0, 0.0});
  m_nRms1 = static_cast<int16_t>(WholeOf(r[0]));
  m_fRms2 = static_cast<float>(r[1]);
  m_nRms3 = WholeOf(r[2]);
  m_fRms4 = static_cast<float>(r[3]);
  m_nRms5 = static_cast<int16_t>(WholeOf(r[4]));
  m_nRms6 = WholeOf(r[5]);
  const int triggers = in.Int(s, "Triggers", 0, 0, kMaxTriggers);
  // On any damage, the reading stops before the existing triggers and channels are torn down, and
  // the caller reports the error.
  if (in.Failed()) return;

  // Triggers first, so that external-trigger channels find theirs; their
  // members once the channels exist.
  RemoveAllTriggers();
  RemoveAllChannels();
  // Ids are board*10000 + i + 1; for example, board 2's third trigger is 20003, the same id
  // WriteSettings renumbers to. Names and members come from trigger ReadSettings at the end.
  for (int i = 0; i < triggers; ++i)
    AddTrigger(std::make_unique<CTrigger>(this, std::string(), static_cast<int16_t>(m_nBoardNumber * 10000 + i + 1)));
  const int16_t base = static_cast<int16_t>(m_nBoardNumber * 10000);
  // Analog channel i of board 1 is 10001 + (i - 1), for example 10005 in section "CHANNEL 10005".
  for (int i = 1; i <= m_nAnIn; ++i) {
    const int16_t number = static_cast<int16_t>(base + i);
    const std::string section = SettingsSection("CHANNEL", number);
    // Indexes without a "Mode" key have no channel and are skipped.
    if (!in.Has(section, "Mode")) continue;
    if (auto channel = MakeAnalogByMode(in.Int(section, "Mode", -1), number, this))
      AddChannel(std::move(channel))->ReadSettings(in);
  }
  // Which key marks a digital channel depends on the map format together with the application
  // version.
  const bool newLayout = maprec::SMapVersion{m_nMapFormat, appVersion}.NewDigitalLayout();
  // Digital channel i is base + 1000 + i, for example 11003 on board 1.
  for (int i = 1; i <= m_nDigIn; ++i) {
    const int16_t number = static_cast<int16_t>(base + 1000 + i);
    const std::string section = SettingsSection("CHANNEL", number);
    const bool present = newLayout
                             ? !in.Text(section, "SaveTrigger", "").empty() && !in.Text(section, "Duration", "").empty()
                             : in.Has(section, "Digital Input");
    if (present) AddChannel(std::make_unique<CChanDigital>(number, this))->ReadSettings(in);
  }
  // Members are resolved by channel number, so this runs only after every channel exists.
  for (auto& trigger : m_aTriggers) trigger->ReadSettings(in);
}

void CBoard::WriteSettings(CModelSettings& out) {
  const std::string s = SettingsSection("BOARD", m_nBoardNumber);
  out.Put(s, "Type", m_sTypeName);
  out.Put(s, "Dap Version", S::Format("%d", m_nDapVersion));
  out.Put(s, "Analog Input Expansion Board", m_bAnalogInputExpansion ? "Yes" : "No");
  // One decimal, or more when needed to read back as the same float.
  out.Put(s, "DAP time", S::Float(m_fDapTime, 1));
  out.Put(s, "MapFormat", S::Format("%d", m_nMapFormat));
  out.Put(s, "AnIn", S::Format("%d", m_nAnIn));
  out.Put(s, "AnOut", S::Format("%d", m_nAnOut));
  out.Put(s, "DigIn", S::Format("%d", m_nDigIn));
  out.Put(s, "DigOut", S::Format("%d", m_nDigOut));
  std::string defaults;
  // Five floats and two integers: the seven numbers ReadSettings expects.
  for (float v : m_fDefaultValues) defaults += S::Float(v, 3) + " ";
  out.Put(s, "Default Values", defaults + S::Format("%d %d", m_nDefaultInt1, m_nDefaultInt2));
  out.Put(s, "RMS",
          S::Format("%d ", m_nRms1) + S::Float(m_fRms2, 3) + S::Format(" %d ", m_nRms3) + S::Float(m_fRms4, 3) +
              S::Format("  %d %d", m_nRms5, m_nRms6));
  out.Put(s, "Triggers", S::Format("%d", GetTriggerCount()));
  for (auto& channel : m_aChannels) channel->WriteSettings(out);
  RebuildChannelCache();  // the numbers follow the board's
  for (auto& trigger : m_aTriggers) {
    // The trigger keeps its index (id % 10000) and takes the board's current number. For example,
    // 10002 on a board now numbered 2 becomes 20002. SaveSettings renumbers boards before this.
    trigger->m_nId = static_cast<int16_t>(m_nBoardNumber * 10000 + trigger->m_nId % 10000);
    trigger->WriteSettings(out);
  }
}

// ---- Groups -------------------------------------------------------------------

void CGroupChannel::ReadSettings(CModelSettings& in, int number) {
  const std::string s = SettingsSection("GROUP", number);
  // A group read from the file is not new.
  m_bNewGroup = false;
  m_nNumber = static_cast<int16_t>(number);
  m_sName = in.Text(s, "Name", std::to_string(number));
  // Accepts both signed and unsigned 16-bit text; 65535 becomes -1 after the cast.
  m_nValue = static_cast<int16_t>(in.Int(s, "Value", 0, -32768, 65535));
  // Eleven defaults, the ten placement fields and the option, so a missing key keeps the current
  // values.
  std::vector<double> defaults = PlacementValues(m_placement.values);
  defaults.push_back(m_nOption);
  const std::vector<double> location = in.Numbers(s, "LocationGr", 11, defaults);
  m_placement.length = 44;
  m_placement.values = PlacementOf(location);
  m_nOption = WholeOf(location[10]);
  const std::vector<double> rect =
      in.Numbers(s, "LocationMax", 4, {m_location[0], m_location[1], m_location[2], m_location[3]});
  for (size_t i = 0; i < 4; ++i) m_location[i] = static_cast<float>(rect[i]);

  // Members are resolved through the owner's boards. In LoadSettings these are the boards already
  // read into the same set.
  CSetBoards* boards = m_pOwner;
  // Subgroups are read from SubGr1 upwards and stop at the first missing id, so a gap drops the
  // ones after it.
  for (int id = 1; id <= 32767 && in.Has(s, S::Format("SubGr%d", id)); ++id) {
    // Value, four location floats, the current flag, eight member numbers and the index: fifteen
    // numbers.
    const std::vector<double> v = in.Numbers(s, S::Format("SubGr%d", id), 15, std::vector<double>(15, 0.0));
    auto subGroup = std::make_unique<CSubGroupChannel>(static_cast<int16_t>(id), this);
    subGroup->m_nValue = static_cast<int16_t>(WholeOf(v[0]));
    for (size_t i = 0; i < 4; ++i) subGroup->m_location[i] = static_cast<float>(v[1 + i]);
    // An all-zero rectangle marks the location as unset.
    subGroup->m_bLocationUnset = subGroup->m_location == std::array<float, 4>{};
    subGroup->m_bCurrent = WholeOf(v[5]);
    // When several subgroups are flagged, the last one read becomes current.
    if (subGroup->m_bCurrent) m_nCurrentSubGroup = subGroup->m_nId;
    for (size_t i = 0; i < 8; ++i) {
      const int16_t member = static_cast<int16_t>(WholeOf(v[6 + i]));
      // The board index comes from the channel number; for example, 20003 gives 20003/10000 - 1 =
      // 1, the second board. Zero members and numbers with no channel are skipped.
      CBoard* board = boards && member ? boards->GetBoard(member / 10000 - 1) : nullptr;
      if (AChannel* channel = board ? board->FindChannel(member) : nullptr) subGroup->AddChannel(channel);
    }
    subGroup->m_nIndex = static_cast<int16_t>(WholeOf(v[14]));
    subGroup->BuildName();
    AddSubGroup(std::move(subGroup));
  }
}

void CGroupChannel::WriteSettings(CModelSettings& out, int number) const {
  const std::string s = SettingsSection("GROUP", number);
  out.Put(s, "Name", m_sName);
  out.Put(s, "Value", S::Format("%d", m_nValue));
  // Ten placement fields plus the option: the eleven numbers the reader takes.
  out.Put(s, "LocationGr", PlacementText(m_placement.values) + S::Format(",%d", m_nOption));
  out.Put(s, "LocationMax", RectangleText(m_location));
  for (const auto& subGroup : m_aSubGroups) {
    std::string members;
    // Empty slots are written as 0, which the reader skips.
    for (int i = 0; i < CSubGroupChannel::kMaxChannels; ++i) {
      const AChannel* channel = subGroup->GetChannel(i);
      members += S::Format("%d ", channel ? channel->m_nNumber : 0);
    }
    out.Put(s, S::Format("SubGr%d", subGroup->m_nId),
            S::Format("%d ", subGroup->m_nValue) + RectangleText(subGroup->m_location) +
                S::Format("%d ", subGroup->m_bCurrent) + members + S::Format(" %d", subGroup->m_nIndex));
  }
}

// ---- The board set ------------------------------------------------------------

bool CSetBoards::LoadSettings(const std::string& path, std::string& error) {
  std::error_code ec;
  // Checked first so that a missing file gets its own message instead of looking like a foreign
  // file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + ": no such settings file";
    return false;
  }
  CModelSettings in(path);
  auto fail = [&](const std::string& why) {
    error = path + ": " + why;
    return false;
  };
  // The board count key marks the file as a recording's settings.
  if (!in.Has(kSettings, "Number of boards"))
    return fail("not a settings file of a recording (no \"Number of boards\")");

  // Everything is read into a separate set, and the model is replaced only after the whole file
  // reads without damage.
  CSetBoards loaded;
  // The context carries the application version that board reading needs.
  loaded.m_context = m_context;
  loaded.m_placement.length = 44;
  loaded.m_placement.values = PlacementOf(in.Numbers("WINDOWS", "WindowPos", 10, PlacementValues(m_placement.values)));
  loaded.m_bPlacementInvalid = false;
  // Read only so that a damaged or out-of-range version fails the load; the value itself is not
  // kept.
  in.Int(kSettings, "Version", 0, 0, 1);
  const int boards = in.Int(kSettings, "Number of boards", 0, 0, kMaxBoards);
  // Each loop stops at the first damage, and the error is reported once at the check below.
  for (int i = 1; i <= boards && !in.Failed(); ++i) {
    const std::string section = SettingsSection("BOARD", i);
    if (!in.Has(section, "Type")) return fail("the section [" + section + "] is missing");
    auto board = std::make_unique<CBoard>(in.Text(section, "Type", ""), static_cast<int16_t>(i), 1.0f);
    board->SetOwner(&loaded);
    CBoard* added = board.get();
    // The board joins the set before its channels are read, so group members can find it later
    // through the owner.
    loaded.m_aBoards.push_back(std::move(board));
    added->ReadSettings(in, m_context.appVersion);
  }
  // Groups come after all boards, because their subgroup members name channels of any board.
  const int groups = in.Int(kSettings, "Number of groups", 0, 0, kMaxGroups);
  for (int g = 1; g <= groups && !in.Failed(); ++g) {
    const std::string section = SettingsSection("GROUP", g);
    if (!in.Has(section, "Name")) return fail("the section [" + section + "] is missing");
    auto group = std::make_unique<CGroupChannel>(static_cast<int16_t>(g), std::string(), &loaded);
    group->ReadSettings(in, g);
    loaded.m_aGroups.push_back(std::move(group));
  }
  if (in.Failed()) return fail(in.Error());

  for (const auto& board : loaded.m_aBoards) {
    board->ComputeBoardRate();
    board->ComputeOldBlocks();
    // Raises the board's maximum to each channel's item length, capped at 32767. For example, a
    // maximum of 10 and an item of 40 give 40, while an item of 5 leaves 10.
    for (const auto& channel : board->m_aChannels)
      board->m_nMaxItemLength =
          static_cast<int16_t>(std::clamp<int>(channel->GetItemLength(), board->m_nMaxItemLength, 32767));
  }
  // The whole file read: it replaces the model.
  m_aGroups.swap(loaded.m_aGroups);
  m_aBoards.swap(loaded.m_aBoards);
  // The boards and groups still point at the local set, which dies on return, so they are
  // re-pointed here.
  for (const auto& board : m_aBoards) board->SetOwner(this);
  for (const auto& group : m_aGroups) group->m_pOwner = this;
  m_placement = loaded.m_placement;
  m_bPlacementInvalid = false;
  return true;
}

bool CSetBoards::SaveSettings(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The old file is kept as the backup; "model.ini" gives "model.oni", and a path already ending
  // in ".oni" gives "model.oni.oni".
  fs::path backup = fs::path(path).replace_extension(".oni");
  if (backup == fs::path(path)) backup += ".oni";  // never the file itself
  const bool hadFile = fs::exists(path, ec);
  if (hadFile) {
    // The old backup is removed first so the rename can take its place. A failed rename stops the
    // save before anything is written.
    fs::remove(backup, ec);
    fs::rename(path, backup, ec);
    if (ec) {
      error = path + ": could not be moved aside to " + backup.string() + " (" + ec.message() + ")";
      return false;
    }
  }
  // Every Put only queues the key; nothing reaches the file until Flush.
  CModelSettings out(path);
  out.Put(kSettings, "Version", "1");
  out.Put("WINDOWS", "WindowPos", PlacementText(m_placement.values));
  out.Put(kSettings, "Number of boards", S::Format("%d", GetBoardCount()));
  for (size_t i = 0; i < m_aBoards.size(); ++i) {
    // Boards are renumbered 1, 2, … so their sections match "Number of boards", and their trigger
    // ids follow.
    m_aBoards[i]->m_nBoardNumber = static_cast<int16_t>(i + 1);
    m_aBoards[i]->WriteSettings(out);
  }
  int written = 0;
  // Groups without subgroups are left out, and the rest are numbered consecutively, so "GROUP 1"
  // to "GROUP n" are exactly what LoadSettings expects.
  for (const auto& group : m_aGroups)
    if (group->GetSubGroupCount() > 0) group->WriteSettings(out, ++written);
  out.Put(kSettings, "Number of groups", S::Format("%d", written));
  // If Flush fails, the partial file is removed and the previous one, if there was one, is renamed
  // back.
  if (!out.Flush()) {
    // The previous file comes back in place of the partial one.
    fs::remove(path, ec);
    if (hadFile) fs::rename(backup, path, ec);
    error = out.Error();
    return false;
  }
  return true;
}
