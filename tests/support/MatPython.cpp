/*
 * Runs caller-supplied Python lines against MAT files read by scipy's loadmat, every file in a
 * single Python process. The embedded script compiles the lines once. For each path it loads the
 * file, runs the lines with m, np, sio and sys bound, captures what they print, and ends that
 * output with kFileEnd. The C++ side splits standard output at that character, giving one string
 * per file.
 */
#include "tests/support/MatPython.h"

#include "tests/support/RunProgram.h"

namespace {

// Ends what the lines print for one file.
constexpr char kFileEnd = '\x1e';

}  // namespace

// A failed load, or an exception in the lines, is printed as "error ..." for that file only, so
// later files still run. sys.argv is reset per file, so the lines see the current path as
// sys.argv[1].
std::vector<std::string> RunOnEachMat(const std::vector<std::string>& paths, const std::string& code) {
  const std::string script =
      "import contextlib\n"
      "import io\n"
      "import sys\n"
      "import traceback\n"
      "import numpy as np\n"
      "import scipy.io as sio\n"
      "code = compile(sys.argv[1], 'lines', 'exec')\n"
      "paths = sys.argv[2:]\n"
      "for path in paths:\n"
      "    sys.argv = [sys.argv[0], path]\n"
      "    out = io.StringIO()\n"
      "    with contextlib.redirect_stdout(out):\n"
      "        try:\n"
      "            m = sio.loadmat(path)\n"
      "        except Exception as e:\n"
      "            print('error %s' % e)\n"
      "        else:\n"
      "            try:\n"
      "                exec(code, {'m': m, 'np': np, 'sio': sio, 'sys': sys})\n"
      "            except Exception:\n"
      "                print('error ' + traceback.format_exc())\n"
      "    sys.stdout.write(out.getvalue() + '\\x1e')\n";
  std::vector<std::string> args = {"-c", script, code};
  args.insert(args.end(), paths.begin(), paths.end());
  const SProgramRun run = RunProgram("/usr/bin/python3", args);
  // A failed process gives every path the same error text, so the result still has one entry per
  // path.
  if (run.exitCode != 0)
    return std::vector<std::string>(paths.size(), "error exit " + std::to_string(run.exitCode) + ": " + run.err);
  std::vector<std::string> printed;
  size_t start = 0;
  // Text after the last separator is dropped. A process that exits 0 with fewer separators than
  // paths yields a shorter vector.
  for (size_t end; (end = run.out.find(kFileEnd, start)) != std::string::npos; start = end + 1)
    printed.push_back(run.out.substr(start, end - start));
  return printed;
}

std::string RunOnMat(const std::string& path, const std::string& code) {
  const std::vector<std::string> printed = RunOnEachMat({path}, code);
  // Guards front() when the process printed no separator at all.
  return printed.empty() ? "error: nothing printed" : printed.front();
}
