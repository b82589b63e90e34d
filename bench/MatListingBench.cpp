// Listing the variables of a MAT file: the "Matlab file" dialog run
// headless on the two channels beside N and 10 x N scalar variables it
// passes over, in a MAT 5 file and in a MAT 7.3 file of HDF5's latest format
// (its links in dense storage). Prints the reader's processor time for each
// and the growth: the time per variable at 10 x N over that at N (1 when the
// listing grows with the file, 10 when with its square). Floor: reading the
// file's bytes once, in the same run (the reader's start, measured on the
// channels alone, is taken off).
//   build/bench/sorvale_mat_listing_bench [N5] [N73]   (10000, 1000)

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/CpuTime.h"
#include "dialogs/DlgMatlabFile.h"
#include "dialogs/MatImportHelper.h"
#include "platform/FormatText.h"
#include "platform/ShellServices.h"
#include "platform/mat/MatioLibrary.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/Mat73Edit.h"
#include "tests/support/TempDir.h"

namespace {

// One channel of 4 samples, then `extra` scalars v0, v1, ...
bool WriteMat(const std::string& path, mat_ft version, int extra) {
  const matlayer::SMatio& m = matlayer::Matio();
  mat_t* file = m.CreateVer(path.c_str(), nullptr, version);
  if (!file) return false;
  uint16_t name[1] = {'a'};
  double size = 4, rate = 1, start = 0, one = 1, data[4] = {1, 2, 3, 4};
  size_t nameDims[2] = {1, 1}, scalar[2] = {1, 1}, row[2] = {1, 4};
  std::vector<matvar_t*> variables = {
      m.VarCreate("ch_name", MAT_C_CHAR, MAT_T_UINT16, 2, nameDims, name, 0),
      m.VarCreate("sizes", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &size, 0),
      m.VarCreate("data", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, row, data, 0),
      m.VarCreate("samplingrate", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &rate, 0),
      m.VarCreate("starttime", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &start, 0),
  };
  for (int i = 0; i < extra; ++i)
    variables.push_back(m.VarCreate(FormatText("v%d", i).c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &one, 0));
  bool ok = true;
  for (matvar_t* variable : variables) {
    ok = ok && variable && m.VarWrite(file, variable, MAT_COMPRESSION_NONE) == 0;
    if (variable) m.VarFree(variable);
  }
  m.Close(file);
  return ok && (version != MAT_FT_MAT73 || RewriteMat73Latest(path).empty());
}

double ChildrenCpuSeconds() {
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  return double(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
         1e-6 * double(children.ru_utime.tv_usec + children.ru_stime.tv_usec);
}

// The reader's processor time for the import of path; negative when it failed.
double ImportSeconds(const std::string& path, const std::string& map) {
  CHeadlessShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  const double before = ChildrenCpuSeconds();
  CDlgMatlabFile dialog(loop, path, map);
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  while (dialog.IsWindow()) loop.RunFor(10);
  std::remove(map.c_str());
  return dialog.GetResult() == IDOK ? ChildrenCpuSeconds() - before : -1.0;
}

double ReadSeconds(const std::string& path) {
  const double began = bench::CpuSeconds();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 16);
  while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
  }
  return bench::CpuSeconds() - began;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  const int n5 = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int n73 = argc > 2 ? std::atoi(argv[2]) : 1000;
  std::string why;
  if (!matlayer::LoadMatio(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  CTempDir dir;
  int status = 0;
  for (const auto& [label, version, n] : {std::tuple{"MAT 5", MAT_FT_MAT5, n5}, {"MAT 7.3", MAT_FT_MAT73, n73}}) {
    // The reader's start and the channels, taken off what each variable costs.
    double base = 0, perVariable[2] = {};
    for (int step = -1; step < 2; ++step) {
      const int count = step < 0 ? 0 : step == 0 ? n : 10 * n;
      const std::string path = dir.File("list.mat");
      if (!WriteMat(path, version, count)) {
        std::fprintf(stderr, "%s: cannot write %d variables\n", label, count);
        return 1;
      }
      const double floor = ReadSeconds(path);
      const double seconds = ImportSeconds(path, dir.File("list.map"));
      if (seconds < 0) {
        std::printf("%s, %d variables: the import failed\n", label, count);
        status = 1;
        break;
      }
      if (step < 0) {
        base = seconds;
        continue;
      }
      perVariable[step] = (seconds - base) / count;
      std::printf("%s, %6d variables: reader %.3f s CPU (%.2f us a variable), floor (reading the file) %.4f s\n", label,
                  count, seconds, 1e6 * perVariable[step], floor);
    }
    if (perVariable[0] > 0 && perVariable[1] > 0)
      std::printf("%s growth: %.2f (1 linear, 10 quadratic)\n", label, perVariable[1] / perVariable[0]);
  }
  return status;
}
