#pragma once

// The slash-form job of the command line: one recording to one MATLAB file
// with the given pin lists, run as a menu batch of one item.

#include <string>

class CMenuBatch;
class IDriverHost;

class CSlashJob {
 public:
  CSlashJob(IDriverHost& host, CMenuBatch& batch) : m_host(host), m_batch(batch) {}

  // The job of the raw line. A wrong pin list ends the program as failed.
  void Run(const std::string& line);

 private:
  IDriverHost& m_host;
  CMenuBatch& m_batch;
};
