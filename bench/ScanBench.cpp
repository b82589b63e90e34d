// Times the scan pass every job runs when it opens a recording (the document's
// open and scan, nothing converted), beside a floor measured in the same run:
// one thread reading the whole file with pread in 64 KiB blocks. The process's
// CPU time is split into the scanning thread's and the others' (reading ahead).
//   sorvale_scan_bench SOURCE.map [REPEATS]
// Prints one line per repeat and the medians; exit status 1 when the
// recording cannot be opened and scanned.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "bench/CpuTime.h"
#include "platform/ShellServices.h"

namespace {

// Seconds to read the file once; negative when it cannot be read.
double ReadFloor(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return -1;
  constexpr size_t kBlock = size_t(64) << 10;
  std::unique_ptr<char[]> block(new char[kBlock]);
  const double start = bench::WallSeconds();
  off_t at = 0;
  for (ssize_t n; (n = ::pread(fd, block.get(), kBlock, at)) > 0;) at += n;
  const double seconds = bench::WallSeconds() - start;
  ::close(fd);
  return seconds;
}

bool OpenAndScan(const char* path) {
  CSorvaleDoc doc;
  if (!doc.OnOpenDocument(path)) return false;
  for (long i = 0; i < 1000000000L && !doc.IsIdle(); ++i) doc.ConvertNextRecord();
  return doc.IsIdle();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SOURCE.map [REPEATS]\n", argv[0]);
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  CScriptedShell shell;
  CScopedShell scope(shell);
  std::vector<double> floors, scans, cpus;
  for (int r = 0; r < repeats; ++r) {
    const double floor = ReadFloor(argv[1]);
    const double cpuBefore = bench::CpuSeconds();
    const double scannerBefore = bench::ThreadCpuSeconds();
    const double start = bench::WallSeconds();
    if (floor < 0 || !OpenAndScan(argv[1])) {
      std::fprintf(stderr, "cannot open and scan %s\n", argv[1]);
      return 1;
    }
    const double scan = bench::WallSeconds() - start;
    const double cpu = bench::CpuSeconds() - cpuBefore;
    const double scanner = bench::ThreadCpuSeconds() - scannerBefore;
    std::printf("scan %.4f s  cpu %.4f s (scanning thread %.4f s, others %.4f s)  read floor %.4f s  ratio %.2f\n",
                scan, cpu, scanner, cpu - scanner, floor, scan / floor);
    floors.push_back(floor);
    scans.push_back(scan);
    cpus.push_back(cpu);
  }
  std::printf("median: scan %.4f s  cpu %.4f s  read floor %.4f s  ratio %.2f\n", Median(scans), Median(cpus),
              Median(floors), Median(scans) / Median(floors));
  return 0;
}
