/*
 * Describes a .mat file by running an embedded Python script that reads it with scipy, then
 * returns the script's standard output split into lines. A failure that the script catches comes
 * back as one "error" line with exit code 0. A nonzero exit adds a final line with the exit code
 * and the error output.
 */
#include "tests/mat/ScipyReader.h"

#include <sstream>

#include "tests/support/RunProgram.h"

namespace {

// whosmat gives names, shapes and classes in file order, and loadmat with chars_as_strings=False
// keeps char arrays as arrays. The script flattens values in Fortran (column) order to match the
// listing.
const char* kScript = R"(
import sys
import numpy as np
import scipy.io as sio

def fmt(v):
    a = np.asarray(v)
    if a.dtype.names:
        parts = ['struct%s{%s}' % (list(a.shape), ','.join(a.dtype.names))]
        for e in a.flatten(order='F'):
            parts.append('(' + ' '.join(n + '=' + fmt(e[n]) for n in a.dtype.names) + ')')
        return ''.join(parts)
    if a.dtype.kind == 'U':
        return 'char%s"%s"' % (list(a.shape), ''.join(a.flatten(order='F').tolist()))
    flat = a.flatten(order='F').tolist()
    if len(flat) > 16:
        body = 'n=%d first=%r last=%r sum=%r' % (len(flat), flat[0], flat[-1], sum(flat))
    else:
        body = ' '.join(repr(x) for x in flat)
    return '%s%s[%s]' % (a.dtype, list(a.shape), body)

path = sys.argv[1]
try:
    listing = sio.whosmat(path)
    # Char data are 16-bit code units (UTF-16).
    values = sio.loadmat(path, chars_as_strings=False, uint16_codec='utf-16')
except Exception as e:
    print('error %s' % e)
    sys.exit(0)
for name, shape, cls in listing:
    print('%s class=%s shape=%s value=%s' % (name, cls, list(shape), fmt(values[name])))
)";

}  // namespace

std::vector<std::string> DescribeWithScipy(const std::string& path) {
  SProgramRun run = RunProgram("/usr/bin/python3", {"-c", kScript, path});
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  // getline also keeps a last line that has no trailing newline.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // This covers a script that dies outside its try block, for example at an import.
  if (run.exitCode != 0) lines.push_back("error exit " + std::to_string(run.exitCode) + ": " + run.err);
  return lines;
}
