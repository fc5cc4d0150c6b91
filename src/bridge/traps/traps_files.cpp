// The File Manager traps: wrappers that pass their slots to the File Manager stand-in unchanged. The
// parameter-block calls answer in R0 (their frames say so); the stand-in keeps every name inside its
// volume, so nothing the object code names reaches outside the folders mounted for it.
#include "bridge/traps/trap_table.h"
#include "macshim/files/Files.h"

// Volumes. Trap 407 carries the classic volume block, which is PBGetVInfoSync's, not PBHGetVolSync's.
DEFINE_WRAPPER_TRAP(PBGetVInfoSync, ::PBGetVInfoSync)
DEFINE_WRAPPER_TRAP(PBFlushVolSync, ::PBFlushVolSync)
DEFINE_WRAPPER_TRAP(PBHGetVInfoSync, ::PBHGetVInfoSync)
DEFINE_WRAPPER_TRAP(PBHGetVolSync, ::PBHGetVolSync)

// Open files
DEFINE_WRAPPER_TRAP(PBHOpenSync, ::PBHOpenSync)
DEFINE_WRAPPER_TRAP(PBHOpenRFSync, ::PBHOpenRFSync)
DEFINE_WRAPPER_TRAP(PBReadSync, ::PBReadSync)
DEFINE_WRAPPER_TRAP(PBWriteSync, ::PBWriteSync)
DEFINE_WRAPPER_TRAP(PBGetFPosSync, ::PBGetFPosSync)
DEFINE_WRAPPER_TRAP(PBSetFPosSync, ::PBSetFPosSync)
DEFINE_WRAPPER_TRAP(PBGetEOFSync, ::PBGetEOFSync)
DEFINE_WRAPPER_TRAP(PBSetEOFSync, ::PBSetEOFSync)
DEFINE_WRAPPER_TRAP(PBCloseSync, ::PBCloseSync)
DEFINE_WRAPPER_TRAP(PBGetFCBInfoSync, ::PBGetFCBInfoSync)

// The catalog: files and folders, their Finder information
DEFINE_WRAPPER_TRAP(PBHCreateSync, ::PBHCreateSync)
DEFINE_WRAPPER_TRAP(PBDirCreateSync, ::PBDirCreateSync)
DEFINE_WRAPPER_TRAP(PBHDeleteSync, ::PBHDeleteSync)
DEFINE_WRAPPER_TRAP(PBHRenameSync, ::PBHRenameSync)
DEFINE_WRAPPER_TRAP(PBGetCatInfoSync, ::PBGetCatInfoSync)
DEFINE_WRAPPER_TRAP(PBHGetFInfoSync, ::PBHGetFInfoSync)
DEFINE_WRAPPER_TRAP(PBHSetFInfoSync, ::PBHSetFInfoSync)

// File specifications, aliases and special folders
DEFINE_WRAPPER_TRAP(FSMakeFSSpec, ::FSMakeFSSpec)
DEFINE_WRAPPER_TRAP(ResolveAliasFile, ::ResolveAliasFile)
DEFINE_WRAPPER_TRAP(FindFolder, ::FindFolder)
