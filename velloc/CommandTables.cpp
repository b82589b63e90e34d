/*
 * Holds four maps from int keys to entries that carry a status and two texts. Index 0 is the
 * command table: the constructor and FillDefaultCommands fill it from a fixed row list, and
 * indices 1-3 start empty. Status reads and writes go through SelectTable, which turns a bad index
 * into a -1 result instead of an access. Lookups by id and walks by index use only the command
 * table.
 */
#include "velloc/CommandTables.h"

#include <iterator>

namespace velloc {
namespace {

// Raw default row. FillDefaultCommands moves its two texts into SCommandTableEntry's order, which
// puts the description first and the abbreviation second.
struct SDefaultRow {
  int id;
  const char* abbreviation;
  const char* description;
};

// Rows are listed by ascending id, which is also the order the map keeps. The id-0 row is the only
// one with an empty abbreviation.
constexpr SDefaultRow kDefaultRows[] = {
    {0, "", "All Other Commands"},
    {1, "ACQ_ON_OFF", "Channel Aquisition"},
    {2, "SR_DOWN_SAMP", "Channel Down Sample"},
    {3, "LEVEL", "Channel Level Line"},
    {4, "FILTER", "Channel Filter"},
    {5, "REF_ELEC", "Channel Reference"},
    {6, "LP_FILTER", "Channel LP Filter"},
    {7, "HP_FILTER", "Channel HP Filter"},
    {8, "STIM_PARAMS", "Channel Stimulation Parameters"},
    {100, "TEMP_VALUE", "Template Points"},
    {101, "TEMP_THRESH", "Template Threshold"},
    {102, "TEMP_ON_OFF", "Template Active"},
    {103, "TEMP_INC", "Template Discriminator"},
    {150, "TEXT_MSG", "Text Message Event"},
    {151, "PRINT_MSG", "Script Prints"},
    {200, "CONTACT_TYPE", "Contact Type"},
    {201, "HS_GAIN", "Contact Gain"},
    {202, "PRE_GAIN", "Contact Pre Amp"},
    {203, "IMP_WAVE", "Contact Impedance"},
    {204, "IMP_VALUE", "Contact Impedance Value"},
    {205, "ELEC_GROUND", "Contact Ground"},
    {206, "ELEC_POSITION", "Contact Depth"},
    {207, "ELEC_TOT_GAIN", "Contact Total Gain"},
    {250, "EV_ANIM_POS", "Ethovision Sample Info"},
    {251, "NORPIX_FRAME", "Norpix Frame Info"},
    {300, "DRIVE_UP", "Drive Up"},
    {301, "DRIVE_DOWN", "Drive Down"},
    {302, "DRIVE_STOP", "Drive Stop"},
    {303, "DRIVE_RESET", "Drive Reset"},
    {304, "DRIVE_SET_POS", "Drive Set Position"},
    {305, "DRIVE_SET_SPEED", "Drive Set Speed"},
    {306, "DRIVE_CONF", "Drive Configurations"},
    {307, "DETECTION_CONF", "Detection Configurations"},
    {308, "DETECTION_START", "Detection start"},
    {350, "SENSOR_OFFSET", "Sensor Offset"},
    {400, "NAV_SMART_DRIVE", "Nav Smart Drive"},
    {401, "NAV_COLLECT_DATA", "Nav Collect Data"},
    {402, "NAV_CALCULATE_DATA", "Nav Calculate Data"},
    {403, "NAV_CALCULATION_DONE", "Nav Calculation Done"},
    {404, "NAV_WARNING", "Nav Warning"},
    {405, "NAV_RECOM_STIM", "Nav Recom Stim"},
    {406, "NAV_ACTIVATE", "Nav Activate"},
    {407, "NAV_FORCE_RECOM_STIM", "Nav Force Recom Stim"},
    {408, "NAV_WAIT_USER_RESPOND", "Nav Wait User Respond"},
    {409, "NAV_SETTINGS", "Nav settings"},
    {410, "NAV_RES_REGIONS", "Nav Res Regions"},
    {411, "NAV_SITE_STATE", "Nav Site State"},
    {412, "NAV_ACTIVATE_STATE", "Nav Activate State"},
    {413, "NAV_CALCULATE_PSD", "Nav Calculate PSD"},
    {414, "NAV_CALCULATE_RMS", "Nav Calculate RMS"},
    {415, "NAV_CLEAR_RECOM", "Nav Clear Recommendation"},
};

}  // namespace

CCommandTables::CCommandTables() { FillDefaultCommands(); }

CCommandTables::CTable* CCommandTables::SelectTable(int index) {
  if (index < 0 || index >= static_cast<int>(m_tables.size())) return nullptr;
  return &m_tables[static_cast<size_t>(index)];
}

const CCommandTables::CTable* CCommandTables::SelectTable(int index) const {
  // Casting away const lets this reuse the bounds check. The non-const overload only returns a
  // pointer and changes nothing.
  return const_cast<CCommandTables*>(this)->SelectTable(index);
}

int CCommandTables::LookupStatus(int index, int key) const {
  const CTable* table = SelectTable(index);
  if (!table) return -1;
  auto it = table->find(key);
  if (it == table->end()) return -1;
  return it->second.status ? 1 : 0;
}

int CCommandTables::SetStatus(int index, int key, bool status) {
  CTable* table = SelectTable(index);
  if (!table) return -1;
  (*table)[key].status = status;
  return 1;
}

void CCommandTables::FillDefaultCommands() {
  CTable& table = m_tables[kCommandTable];
  // Clearing first drops every key added by SetStatus and every status change, leaving exactly the
  // default rows.
  table.clear();
  for (const SDefaultRow& row : kDefaultRows) {
    // Every row starts on except id 0.
    table[row.id] = SCommandTableEntry{row.id != 0, row.description, row.abbreviation};
  }
}

const SCommandTableEntry* CCommandTables::FindCommand(int id) const {
  const CTable& table = m_tables[kCommandTable];
  auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

int CCommandTables::CommandByIndex(int index) const {
  const CTable& table = m_tables[kCommandTable];
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return -1;
  // Map order is key order, and std::next walks the map linearly. With the defaults, index 9 gives
  // 100, the first id after 8.
  return std::next(table.begin(), index)->first;
}

}  // namespace velloc
