#include "tests/support/MatFixtures.h"

#include "tests/support/RunProgram.h"

std::string SaveMatsWithScipy(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string script =
      "import sys\n"
      "import numpy as np\n"
      "import scipy.io as sio\n";
  std::vector<std::string> args = {"-c", ""};
  for (size_t i = 0; i < files.size(); ++i) {
    script += "sio.savemat(sys.argv[" + std::to_string(i + 1) + "], " + files[i].second + ")\n";
    args.push_back(files[i].first);
  }
  args[1] = script;
  const SProgramRun run = RunProgram("/usr/bin/python3", args);
  return run.exitCode == 0 ? std::string() : "python exit " + std::to_string(run.exitCode) + ": " + run.err;
}
