#pragma once

// matio, loaded when a MAT file is first read or written rather than with
// the program: its chain of libraries (HDF5, network, crypto) would
// otherwise be loaded and initialised by every run. Only its headers are
// used at build time; every call goes through this table.

#include <string>

#include <matio.h>

namespace matlayer {

struct SMatio {
  decltype(&::Mat_Open) Open;
  decltype(&::Mat_CreateVer) CreateVer;
  decltype(&::Mat_Close) Close;
  decltype(&::Mat_GetVersion) GetVersion;
  decltype(&::Mat_VarReadNext) VarReadNext;
  decltype(&::Mat_VarReadNextInfo) VarReadNextInfo;
  decltype(&::Mat_VarWrite) VarWrite;
  decltype(&::Mat_VarCreate) VarCreate;
  decltype(&::Mat_VarCreateStruct) VarCreateStruct;
  decltype(&::Mat_VarFree) VarFree;
  decltype(&::Mat_VarSetStructFieldByIndex) VarSetStructFieldByIndex;
  decltype(&::Mat_VarGetStructFieldByIndex) VarGetStructFieldByIndex;
  decltype(&::Mat_VarGetNumberOfFields) VarGetNumberOfFields;
  decltype(&::Mat_VarGetStructFieldnames) VarGetStructFieldnames;
  decltype(&::Mat_SizeOf) SizeOf;
  decltype(&::Mat_LogInitFunc) LogInitFunc;
};

// Loads the library and resolves its functions, once for the process (safe
// from any thread). Null when that failed, with the loader's reason in error
// (the same reason on every later call).
const SMatio* LoadMatio(std::string& error);

// The functions, for objects matio made: only after LoadMatio succeeded.
const SMatio& Matio();

// The loaded library's handle, through which the libraries it was linked
// with (HDF5) are found too: only after LoadMatio succeeded.
void* MatioHandle();

// The library's file name the loader asks for.
const char* MatioLibraryName();

}  // namespace matlayer
