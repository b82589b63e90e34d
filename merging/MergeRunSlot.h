#pragma once

// One merge run at a time among the runs that share the slot: the program's
// merging window is handed the main frame's.
class CMergeRunSlot {
 public:
  bool IsTaken() const { return m_bTaken; }
  void Take() { m_bTaken = true; }
  void Give() { m_bTaken = false; }

 private:
  bool m_bTaken = false;
};
