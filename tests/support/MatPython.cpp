#include "tests/support/MatPython.h"

#include "tests/support/RunProgram.h"

std::string RunOnMat(const std::string& path, const std::string& code) {
  const std::string script =
      "import sys\n"
      "import numpy as np\n"
      "import scipy.io as sio\n"
      "try:\n"
      "    m = sio.loadmat(sys.argv[1])\n"
      "except Exception as e:\n"
      "    print('error %s' % e)\n"
      "    sys.exit(0)\n" +
      code + "\n";
  SProgramRun run = RunProgram("/usr/bin/python3", {"-c", script, path});
  if (run.exitCode != 0) return "error exit " + std::to_string(run.exitCode) + ": " + run.err;
  return run.out;
}
