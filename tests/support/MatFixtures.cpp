/*
 * Builds MAT test files by running the system's Python 3 with scripts passed on its command line.
 * SaveMatsWithScipy writes several files through scipy's savemat in one process. SaveBigEndianMat5
 * rewrites a little-endian MAT 5 file into its big-endian form. Both return an empty string on
 * exit code 0, and otherwise the exit code and Python's standard error.
 */
#include "tests/support/MatFixtures.h"

#include "tests/support/RunProgram.h"

std::string SaveMatsWithScipy(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string script =
      "import sys\n"
      "import numpy as np\n"
      "import scipy.io as sio\n";
  // args[1] is filled only after the loop, once the script is complete. Paths follow as
  // sys.argv[1..], so entry i's path is argv[i + 1]: with two entries, the lines read sys.argv[1]
  // and sys.argv[2].
  std::vector<std::string> args = {"-c", ""};
  for (size_t i = 0; i < files.size(); ++i) {
    // The dict expression is pasted as it stands, so any further savemat arguments land inside the
    // call's parentheses. Paths travel through argv, never through the script text, so they need
    // no quoting.
    script += "sio.savemat(sys.argv[" + std::to_string(i + 1) + "], " + files[i].second + ")\n";
    args.push_back(files[i].first);
  }
  args[1] = script;
  const SProgramRun run = RunProgram("/usr/bin/python3", args);
  return run.exitCode == 0 ? std::string() : "python exit " + std::to_string(run.exitCode) + ": " + run.err;
}

std::string SaveBigEndianMat5(const std::string& little, const std::string& big) {
  // The script checks the "IM" marker at bytes 126 and 127, keeps the first 124 header bytes and
  // appends the new marker. It then walks the elements after byte 128 and reverses each value's
  // bytes by the width of its type. One element kind is walked recursively, and another is
  // decompressed, walked, recompressed and given its new length without padding.
  const std::string script = R"(import struct, sys, zlib
# Bytes of one value of each data type that holds numbers or text.
WIDTH = {3: 2, 4: 2, 5: 4, 6: 4, 7: 4, 9: 8, 12: 8, 13: 8, 17: 2, 18: 4}

def swapped(data, kind):
    w = WIDTH.get(kind, 1)
    d = bytearray(data)
    for i in range(0, len(d) - len(d) % w, w):
        d[i:i + w] = d[i:i + w][::-1]
    return bytes(d)

def elements(buf):
    out, p = b'', 0
    while p + 8 <= len(buf):
        kind, n = struct.unpack_from('<II', buf, p)
        if kind >> 16:  # a small element: its data in the tag
            n, kind = kind >> 16, kind & 0xFFFF
            out += struct.pack('>HH', n, kind) + swapped(buf[p + 4:p + 4 + n], kind) + buf[p + 4 + n:p + 8]
            p += 8
            continue
        body = buf[p + 8:p + 8 + n]
        if kind == 14:
            body = elements(body)
        elif kind == 15:
            body = zlib.compress(elements(zlib.decompress(body)))
        else:
            body = swapped(body, kind)
        padding = b'' if kind == 15 else buf[p + 8 + n:p + 8 + (n + 7) // 8 * 8]
        out += struct.pack('>II', kind, len(body)) + body + padding
        p += 8 + n + len(padding)
    return out

data = open(sys.argv[1], 'rb').read()
assert data[126:128] == b'IM'
open(sys.argv[2], 'wb').write(data[:124] + b'\x01\x00MI' + elements(data[128:]))
)";
  // The little-endian source becomes sys.argv[1] and the big-endian output sys.argv[2].
  const SProgramRun run = RunProgram("/usr/bin/python3", {"-c", script, little, big});
  return run.exitCode == 0 ? std::string() : "python exit " + std::to_string(run.exitCode) + ": " + run.err;
}
