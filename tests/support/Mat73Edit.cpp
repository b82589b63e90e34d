/*
 * Edits MAT 7.3 files (HDF5 with a 512-byte MAT header in its user block) for tests, through HDF5
 * functions looked up in the library matio loads. Writing resolves those functions and HDF5's
 * global ids once and runs H5open. EditMat73 then opens a file read-write and applies edits in
 * order, stopping at the first that fails. RewriteMat73Latest copies the objects into a new file
 * of the latest format with the same user block, writes the saved header back and renames the copy
 * over the original. Both return an empty string on success and a message otherwise.
 */
#include "tests/support/Mat73Edit.h"

#include <dlfcn.h>
#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/mat/Hdf5Library.h"
#include "platform/mat/MatioLibrary.h"

namespace {

// The functions the edits take, from matio's HDF5 (no macro of HDF5's that
// calls into it is used: only these).
struct SWriting {
  // Typed with decltype from HDF5's own declarations, so each call through a pointer is checked
  // against HDF5's signature.
  decltype(&::H5open) open;
  decltype(&::H5Fopen) fileOpen;
  decltype(&::H5Fclose) fileClose;
  decltype(&::H5Ldelete) linkDelete;
  decltype(&::H5Lmove) linkMove;
  decltype(&::H5Lcreate_soft) softLink;
  decltype(&::H5Lcreate_external) externalLink;
  decltype(&::H5Dopen2) datasetOpen;
  decltype(&::H5Dget_space) datasetSpace;
  decltype(&::H5Dread) datasetRead;
  decltype(&::H5Dwrite) datasetWrite;
  decltype(&::H5Sget_simple_extent_npoints) points;
  decltype(&::H5Dcreate2) datasetCreate;
  decltype(&::H5Dclose) datasetClose;
  decltype(&::H5Pcreate) listCreate;
  decltype(&::H5Pset_virtual) setVirtual;
  decltype(&::H5Pset_external) setExternal;
  decltype(&::H5Pclose) listClose;
  decltype(&::H5Screate) spaceCreate;
  decltype(&::H5Sclose) spaceClose;
  decltype(&::H5Tcopy) typeCopy;
  decltype(&::H5Tset_size) typeSize;
  decltype(&::H5Tclose) typeClose;
  decltype(&::H5Acreate2) attributeCreate;
  decltype(&::H5Awrite) attributeWrite;
  decltype(&::H5Aclose) attributeClose;
  decltype(&::H5Fcreate) fileCreate;
  decltype(&::H5Pset_userblock) setUserblock;
  decltype(&::H5Pset_libver_bounds) setVersions;
  decltype(&::H5Ocopy) objectCopy;
  // Addresses of HDF5's global id variables, used in place of its macros; they are dereferenced at
  // each use, after H5open has succeeded.
  hid_t* datasetCreateClass;
  hid_t* fileCreateClass;
  hid_t* fileAccessClass;
  hid_t* nativeDouble;
  hid_t* bigEndianDouble;
  hid_t* text;
};

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  // dlsym gives the address of a function or of a variable; for the _g names F is hid_t*, so the
  // pointer refers to the variable itself.
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

const SWriting* Writing() {
  // The lambda runs once, at the first call. The && chain stops at the first missing name, and
  // H5open runs only after every name is found. A failure of any step leaves resolved false for
  // good, and every later call returns null without trying again.
  static SWriting w{};
  static const bool resolved = [] {
    std::string why;
    void* l = matlayer::LoadMatio(why) ? matlayer::MatioHandle() : nullptr;
    return l && Resolve(l, "H5open", w.open) && Resolve(l, "H5Fopen", w.fileOpen) &&
           Resolve(l, "H5Fclose", w.fileClose) && Resolve(l, "H5Ldelete", w.linkDelete) &&
           Resolve(l, "H5Lmove", w.linkMove) && Resolve(l, "H5Lcreate_soft", w.softLink) &&
           Resolve(l, "H5Lcreate_external", w.externalLink) && Resolve(l, "H5Dopen2", w.datasetOpen) &&
           Resolve(l, "H5Dget_space", w.datasetSpace) && Resolve(l, "H5Dcreate2", w.datasetCreate) &&
           Resolve(l, "H5Dread", w.datasetRead) && Resolve(l, "H5Dwrite", w.datasetWrite) &&
           Resolve(l, "H5Sget_simple_extent_npoints", w.points) && Resolve(l, "H5Dclose", w.datasetClose) &&
           Resolve(l, "H5Pcreate", w.listCreate) && Resolve(l, "H5Pset_virtual", w.setVirtual) &&
           Resolve(l, "H5Pset_external", w.setExternal) && Resolve(l, "H5Pclose", w.listClose) &&
           Resolve(l, "H5Screate", w.spaceCreate) && Resolve(l, "H5Sclose", w.spaceClose) &&
           Resolve(l, "H5Tcopy", w.typeCopy) && Resolve(l, "H5Tset_size", w.typeSize) &&
           Resolve(l, "H5Tclose", w.typeClose) && Resolve(l, "H5Acreate2", w.attributeCreate) &&
           Resolve(l, "H5Awrite", w.attributeWrite) && Resolve(l, "H5Aclose", w.attributeClose) &&
           Resolve(l, "H5Fcreate", w.fileCreate) && Resolve(l, "H5Pset_userblock", w.setUserblock) &&
           Resolve(l, "H5Pset_libver_bounds", w.setVersions) && Resolve(l, "H5Ocopy", w.objectCopy) &&
           Resolve(l, "H5P_CLS_DATASET_CREATE_ID_g", w.datasetCreateClass) &&
           Resolve(l, "H5P_CLS_FILE_CREATE_ID_g", w.fileCreateClass) &&
           Resolve(l, "H5P_CLS_FILE_ACCESS_ID_g", w.fileAccessClass) &&
           Resolve(l, "H5T_NATIVE_DOUBLE_g", w.nativeDouble) && Resolve(l, "H5T_IEEE_F64BE_g", w.bigEndianDouble) &&
           Resolve(l, "H5T_C_S1_g", w.text) && w.open() >= 0;
  }();
  return resolved ? &w : nullptr;
}

// HDF5's flag values written out, keeping to the rule above SWriting.
constexpr unsigned kReadOnly = 0x0000u;   // H5F_ACC_RDONLY
constexpr unsigned kReadWrite = 0x0001u;  // H5F_ACC_RDWR
constexpr unsigned kTruncate = 0x0002u;   // H5F_ACC_TRUNC
// The MAT header, kept in HDF5's user block.
constexpr size_t kMatHeaderBytes = 512;

// MATLAB's class attribute of a dataset, saying "double".
bool SayDouble(const SWriting& w, hid_t dataset) {
  // A C-string type of size 6 holds "double" without its zero. Each id is closed if it was
  // created, whether or not the steps after it worked.
  const hid_t type = w.typeCopy(*w.text);
  const hid_t scalar = w.spaceCreate(H5S_SCALAR);
  bool ok = type >= 0 && scalar >= 0 && w.typeSize(type, 6) >= 0;
  const hid_t attribute = ok ? w.attributeCreate(dataset, "MATLAB_class", type, scalar, H5P_DEFAULT, H5P_DEFAULT) : -1;
  ok = attribute >= 0 && w.attributeWrite(attribute, type, "double") >= 0;
  if (attribute >= 0) w.attributeClose(attribute);
  if (scalar >= 0) w.spaceClose(scalar);
  if (type >= 0) w.typeClose(type);
  return ok;
}

// The dataset of doubles at link again, its values stored big-endian.
bool MakeBigEndian(const SWriting& w, hid_t file, const std::string& link) {
  // The values are read as native doubles before the old link is deleted. A failed read therefore
  // leaves the file as it was, but a failure after the delete leaves the link gone.
  const hid_t old = w.datasetOpen(file, link.c_str(), H5P_DEFAULT);
  if (old < 0) return false;
  const hid_t space = w.datasetSpace(old);
  // A failed space or a negative point count gives an empty buffer.
  std::vector<double> values(space >= 0 ? static_cast<size_t>(std::max<hssize_t>(w.points(space), 0)) : 0);
  bool ok = space >= 0 && w.datasetRead(old, *w.nativeDouble, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
  w.datasetClose(old);
  ok = ok && w.linkDelete(file, link.c_str(), H5P_DEFAULT) >= 0;
  // The dataspace of the old dataset is kept open and reused, so the shape stays the same. The new
  // dataset gets default creation properties, and of the old attributes only MATLAB_class is
  // written again.
  const hid_t dataset =
      ok ? w.datasetCreate(file, link.c_str(), *w.bigEndianDouble, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT) : -1;
  ok = dataset >= 0 && w.datasetWrite(dataset, *w.nativeDouble, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0 &&
       SayDouble(w, dataset);
  if (dataset >= 0) w.datasetClose(dataset);
  if (space >= 0) w.spaceClose(space);
  return ok;
}

// A dataset of doubles in place of the dataset at link, of its shape, whose
// values lie elsewhere: the same of the dataset target of file (virtual), or
// file itself (external storage); MATLAB's class attribute says "double".
bool MakeStoredElsewhere(const SWriting& w, hid_t file, const SMat73Edit& e) {
  const hid_t old = w.datasetOpen(file, e.link.c_str(), H5P_DEFAULT);
  if (old < 0) return false;
  const hid_t space = w.datasetSpace(old);
  w.datasetClose(old);
  if (space < 0) return false;
  // The same space serves as the virtual selection and as the source selection, so the whole
  // dataset maps onto the whole of e.target. Any kind other than eVirtual gets external storage of
  // e.file from offset 0, unbounded.
  const hid_t creation = w.listCreate(*w.datasetCreateClass);
  const bool placed = creation >= 0 && (e.kind == SMat73Edit::EKind::eVirtual
                                            ? w.setVirtual(creation, space, e.file.c_str(), e.target.c_str(), space)
                                            : w.setExternal(creation, e.file.c_str(), 0, H5F_UNLIMITED)) >= 0;
  // The link is deleted only after the property list is set, so an edit that cannot be placed
  // leaves the dataset untouched.
  bool ok = placed && w.linkDelete(file, e.link.c_str(), H5P_DEFAULT) >= 0;
  const hid_t dataset =
      ok ? w.datasetCreate(file, e.link.c_str(), *w.nativeDouble, space, H5P_DEFAULT, creation, H5P_DEFAULT) : -1;
  if (dataset >= 0) {
    ok = SayDouble(w, dataset);
    w.datasetClose(dataset);
  }
  if (creation >= 0) w.listClose(creation);
  w.spaceClose(space);
  // Success needs the new dataset to exist as well as the attribute, since ok alone stays true
  // when creation returns a negative id.
  return ok && dataset >= 0;
}

}  // namespace

// Edits run in order on one open file; after a failure the rest are skipped, while the earlier
// ones stay written because the file is still closed. The quiet object silences HDF5's error
// printing until the return, including the delete of a missing link in the soft and external
// cases, whose result is ignored.
std::string EditMat73(const std::string& path, const std::vector<SMat73Edit>& edits) {
  const SWriting* w = Writing();
  const matlayer::SHdf5* h = matlayer::Hdf5();
  if (!w || !h) return "the HDF5 library matio uses cannot be had";
  // A link replaced where there was none: HDF5 would print its error.
  matlayer::CHdf5QuietErrors quiet(*h);
  const hid_t file = w->fileOpen(path.c_str(), kReadWrite, H5P_DEFAULT);
  if (file < 0) return "cannot open " + path;
  std::string failed;
  for (const SMat73Edit& e : edits) {
    const char* link = e.link.c_str();
    bool ok = false;
    switch (e.kind) {
      case SMat73Edit::EKind::eMove:
        ok = w->linkMove(file, link, file, e.target.c_str(), H5P_DEFAULT, H5P_DEFAULT) >= 0;
        break;
      case SMat73Edit::EKind::eSoftLink:
        w->linkDelete(file, link, H5P_DEFAULT);
        ok = w->softLink(e.target.c_str(), file, link, H5P_DEFAULT, H5P_DEFAULT) >= 0;
        break;
      case SMat73Edit::EKind::eExternalLink:
        w->linkDelete(file, link, H5P_DEFAULT);
        ok = w->externalLink(e.file.c_str(), e.target.c_str(), file, link, H5P_DEFAULT, H5P_DEFAULT) >= 0;
        break;
      case SMat73Edit::EKind::eVirtual:
      case SMat73Edit::EKind::eExternalData:
        ok = MakeStoredElsewhere(*w, file, e);
        break;
      case SMat73Edit::EKind::eBigEndian:
        ok = MakeBigEndian(*w, file, e.link);
        break;
    }
    if (!ok) {
      failed = "cannot edit " + e.link + " of " + path;
      break;
    }
  }
  // A close failure is reported only when no edit failed; an edit's message takes precedence.
  if (w->fileClose(file) < 0 && failed.empty()) failed = "cannot close " + path;
  return failed;
}

std::string RewriteMat73Latest(const std::string& path) {
  const SWriting* w = Writing();
  const matlayer::SHdf5* h = matlayer::Hdf5();
  if (!w || !h) return "the HDF5 library matio uses cannot be had";
  const std::string rewritten = path + ".latest";
  // The MAT header before the HDF5 file, as matio wrote it.
  std::ifstream in(path, std::ios::binary);
  // Exactly 512 bytes are needed; a shorter file fails here before HDF5 opens it.
  std::string header(kMatHeaderBytes, '\0');
  if (!in.read(header.data(), std::streamsize(header.size()))) return "cannot read the header of " + path;
  const hid_t from = w->fileOpen(path.c_str(), kReadOnly, H5P_DEFAULT);
  if (from < 0) return "cannot open " + path;
  const hid_t creation = w->listCreate(*w->fileCreateClass);
  const hid_t access = w->listCreate(*w->fileAccessClass);
  // The 512-byte user block keeps room for the MAT header in front of the HDF5 data, and setting
  // both bounds to latest makes the copy use only the newest format.
  bool ok = creation >= 0 && access >= 0 && w->setUserblock(creation, kMatHeaderBytes) >= 0 &&
            w->setVersions(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) >= 0;
  const hid_t to = ok ? w->fileCreate(rewritten.c_str(), kTruncate, creation, access) : -1;
  ok = to >= 0;
  // Each name from LinkNames is copied with H5Ocopy; after a failure ok && skips the rest of the
  // copies.
  for (const std::string& name : ok ? matlayer::LinkNames(*h, from) : std::vector<std::string>{})
    ok = ok && w->objectCopy(from, name.c_str(), to, name.c_str(), H5P_DEFAULT, H5P_DEFAULT) >= 0;
  // The new file is closed before the header goes in, and in | out opens it without truncating, so
  // only the first 512 bytes are overwritten.
  if (to >= 0 && w->fileClose(to) < 0) ok = false;
  if (access >= 0) w->listClose(access);
  if (creation >= 0) w->listClose(creation);
  w->fileClose(from);
  if (ok) {
    std::fstream out(rewritten, std::ios::binary | std::ios::in | std::ios::out);
    ok = out.write(header.data(), std::streamsize(header.size())).good();
  }
  // On any failure the temporary copy is removed; rename replaces the original only after
  // everything has worked.
  if (!ok || std::rename(rewritten.c_str(), path.c_str()) != 0) {
    std::remove(rewritten.c_str());
    return "cannot rewrite " + path;
  }
  return "";
}
