/*
 * Finds the HDF5 functions and type globals by name in the library handle matio was loaded from,
 * once per process, and gives them as one table or null. ResolveHdf5 fills g_hdf5 under
 * std::call_once through Hdf5, so any thread may ask. LinkNames uses a resolved table to list a
 * group's links in one H5Literate pass, a callback gathering names and kinds into a shared
 * listing.
 */
#include "platform/mat/Hdf5Library.h"

#include <dlfcn.h>

#include <mutex>
#include <new>

#include "platform/mat/MatioLibrary.h"

namespace matlayer {

namespace {

// Written only inside ResolveHdf5, which call_once runs once; read only after that in Hdf5.
SHdf5 g_hdf5{};
bool g_resolved = false;

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  // dlsym gives null for a missing name, which makes the whole table count as unresolved.
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

void ResolveHdf5() {
  void* library = MatioHandle();
  // Without matio's handle g_resolved stays false and Hdf5 returns null.
  if (!library) return;
  SHdf5& h = g_hdf5;
  // The && chain stops at the first missing name, leaving later members null; H5open must also
  // succeed. The names ending in _g are data symbols whose hid_t is read through the pointer at
  // use.
  g_resolved =
      Resolve(library, "H5open", h.open) && Resolve(library, "H5Eget_auto2", h.getAuto) &&
      Resolve(library, "H5Eset_auto2", h.setAuto) && Resolve(library, "H5Eclear2", h.clearErrors) &&
      Resolve(library, "H5Fopen", h.fileOpen) && Resolve(library, "H5Fclose", h.fileClose) &&
      Resolve(library, "H5Fget_filesize", h.fileSize) && Resolve(library, "H5Oopen", h.objectOpen) &&
      Resolve(library, "H5Oclose", h.objectClose) && Resolve(library, "H5Oget_info2", h.objectInfo) &&
      Resolve(library, "H5Gget_info", h.groupInfo) && Resolve(library, "H5Lget_name_by_idx", h.linkName) &&
      Resolve(library, "H5Literate", h.iterateLinks) && Resolve(library, "H5Lget_info", h.linkInfo) &&
      Resolve(library, "H5Lget_val", h.linkValue) && Resolve(library, "H5Lunpack_elink_val", h.unpackExternalLink) &&
      Resolve(library, "H5Aexists", h.attributeExists) && Resolve(library, "H5Aopen", h.attributeOpen) &&
      Resolve(library, "H5Aclose", h.attributeClose) && Resolve(library, "H5Aget_type", h.attributeType) &&
      Resolve(library, "H5Aget_space", h.attributeSpace) && Resolve(library, "H5Aread", h.attributeRead) &&
      Resolve(library, "H5Dget_space", h.datasetSpace) && Resolve(library, "H5Dget_type", h.datasetType) &&
      Resolve(library, "H5Dget_storage_size", h.storageSize) && Resolve(library, "H5Dget_create_plist", h.createList) &&
      Resolve(library, "H5Dread", h.datasetRead) && Resolve(library, "H5Pget_nfilters", h.filterCount) &&
      Resolve(library, "H5Pget_layout", h.layout) && Resolve(library, "H5Pget_external_count", h.externalCount) &&
      Resolve(library, "H5Pget_external", h.external) && Resolve(library, "H5Pclose", h.listClose) &&
      Resolve(library, "H5Sget_simple_extent_ndims", h.rank) && Resolve(library, "H5Sget_simple_extent_dims", h.dims) &&
      Resolve(library, "H5Sget_simple_extent_npoints", h.points) && Resolve(library, "H5Sclose", h.spaceClose) &&
      Resolve(library, "H5Tget_class", h.typeClass) && Resolve(library, "H5Tget_size", h.typeSize) &&
      Resolve(library, "H5Tis_variable_str", h.isVariableString) &&
      Resolve(library, "H5Tget_member_index", h.memberIndex) && Resolve(library, "H5Tcreate", h.typeCreate) &&
      Resolve(library, "H5Tinsert", h.typeInsert) && Resolve(library, "H5Tclose", h.typeClose) &&
      Resolve(library, "H5Rdereference2", h.dereference) && Resolve(library, "H5T_STD_REF_OBJ_g", h.objectReference) &&
      Resolve(library, "H5T_NATIVE_DOUBLE_g", h.nativeDouble) &&
      Resolve(library, "H5T_NATIVE_USHORT_g", h.nativeUint16) &&
      Resolve(library, "H5T_NATIVE_ULLONG_g", h.nativeUint64) && h.open() >= 0;
  // A file names the filters of its data; none is looked for among the
  // libraries of the plugin folders.
  using SetLoading = herr_t (*)(unsigned);
  // Looked up apart from the rest: when absent, the table is still resolved, and it runs even when
  // a function above was missing.
  if (auto setLoading = reinterpret_cast<SetLoading>(dlsym(library, "H5PLset_loading_state"))) setLoading(0);
}

}  // namespace

std::vector<std::string> LinkNames(const SHdf5& h, hid_t group, std::vector<H5L_type_t>* types, bool* whole) {
  struct SListing {
    std::vector<std::string> names;
    std::vector<H5L_type_t>* types;
  } listing{{}, types};
  // Cleared up front so types matches names even when the listing stops early.
  if (types) types->clear();
  // Captures nothing, so it converts to the plain function pointer H5Literate takes.
  const H5L_iterate_t take = [](hid_t, const char* name, const H5L_info_t* info, void* data) -> herr_t {
    try {
      auto& list = *static_cast<SListing*>(data);
      list.names.emplace_back(name);
      // A null info still adds an entry, keeping types index for index with names.
      if (list.types) list.types->push_back(info ? info->type : H5L_TYPE_ERROR);
      return 0;
    } catch (const std::bad_alloc&) {
      // A negative return stops the iteration, so running out of memory leaves a partial list and
      // whole false.
      return -1;
    }
  };
  // Ascending name order from the first link; the null index means no resume position is kept.
  const herr_t listed = h.iterateLinks(group, H5_INDEX_NAME, H5_ITER_INC, nullptr, take, &listing);
  if (whole) *whole = listed >= 0;
  return std::move(listing.names);
}

const SHdf5* Hdf5() {
  static std::once_flag once;
  // Resolution runs once, so a later call gives the same result even if matio's handle appears
  // afterwards.
  std::call_once(once, ResolveHdf5);
  return g_resolved ? &g_hdf5 : nullptr;
}

}  // namespace matlayer
