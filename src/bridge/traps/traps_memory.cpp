// The memory, resource, font and sound traps: wrappers that pass their slots to the Memory, Resource,
// Font and Sound Manager stand-ins unchanged (those check what they are given), and SndDoImmediate,
// which plays nothing and reports success.
#include "bridge/traps/trap_table.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "macshim/sound/Sound.h"

// Sound
void traps::SndDoImmediate() { traps::frames::SndDoImmediate::Return(0); }
// Each row from here on pairs a handler in namespace traps with the function it calls. The leading
// :: matters because most handlers share their function's name: traps::SndPlay has to reach the
// global SndPlay, not itself. The first name must match a handler name in traps.def, since that
// row declares the handler and gives its frame type, which fixes how the slots are read and the
// result is written. The two names may differ, as where LoadResource calls ::MacLoadResource. The
// order of these rows carries no meaning; trap numbers come from traps.def alone.
DEFINE_WRAPPER_TRAP(SndPlay, ::SndPlay)
DEFINE_WRAPPER_TRAP(SndDisposeChannel, ::SndDisposeChannel)
DEFINE_WRAPPER_TRAP(SndNewChannel, ::SndNewChannel)

// Resources
DEFINE_WRAPPER_TRAP(OpenRFPerm, ::OpenRFPerm)
DEFINE_WRAPPER_TRAP(HOpenResFile, ::HOpenResFile)
DEFINE_WRAPPER_TRAP(CloseResFile, ::CloseResFile)
DEFINE_WRAPPER_TRAP(ResError, ::ResError)
DEFINE_WRAPPER_TRAP(CurResFile, ::CurResFile)
DEFINE_WRAPPER_TRAP(HomeResFile, ::HomeResFile)
DEFINE_WRAPPER_TRAP(UseResFile, ::UseResFile)
DEFINE_WRAPPER_TRAP(CountTypes, ::CountTypes)
DEFINE_WRAPPER_TRAP(GetIndType, ::GetIndType)
DEFINE_WRAPPER_TRAP(SetResLoad, ::SetResLoad)
DEFINE_WRAPPER_TRAP(CountResources, ::CountResources)
DEFINE_WRAPPER_TRAP(GetIndResource, ::GetIndResource)
DEFINE_WRAPPER_TRAP(GetResource, ::GetResource)
DEFINE_WRAPPER_TRAP(GetNamedResource, ::GetNamedResource)
DEFINE_WRAPPER_TRAP(Count1Types, ::Count1Types)
DEFINE_WRAPPER_TRAP(Get1IndType, ::Get1IndType)
DEFINE_WRAPPER_TRAP(Count1Resources, ::Count1Resources)
DEFINE_WRAPPER_TRAP(Get1IndResource, ::Get1IndResource)
DEFINE_WRAPPER_TRAP(Get1Resource, ::Get1Resource)
DEFINE_WRAPPER_TRAP(Get1NamedResource, ::Get1NamedResource)
DEFINE_WRAPPER_TRAP(LoadResource, ::MacLoadResource)
DEFINE_WRAPPER_TRAP(ReleaseResource, ::ReleaseResource)
DEFINE_WRAPPER_TRAP(DetachResource, ::DetachResource)
DEFINE_WRAPPER_TRAP(GetIntlResource, ::GetIntlResource)
DEFINE_WRAPPER_TRAP(UniqueID, ::UniqueID)
DEFINE_WRAPPER_TRAP(GetResInfo, ::GetResInfo)
DEFINE_WRAPPER_TRAP(GetResAttrs, ::GetResAttrs)
DEFINE_WRAPPER_TRAP(GetResourceSizeOnDisk, ::GetResourceSizeOnDisk)
DEFINE_WRAPPER_TRAP(SetResInfo, ::SetResInfo)
DEFINE_WRAPPER_TRAP(SetResAttrs, ::SetResAttrs)
DEFINE_WRAPPER_TRAP(ChangedResource, ::ChangedResource)
DEFINE_WRAPPER_TRAP(AddResource, ::AddResource)
DEFINE_WRAPPER_TRAP(RemoveResource, ::RemoveResource)
DEFINE_WRAPPER_TRAP(UpdateResFile, ::UpdateResFile)
DEFINE_WRAPPER_TRAP(WriteResource, ::WriteResource)

// Fonts
DEFINE_WRAPPER_TRAP(GetFontName, ::GetFontName)
DEFINE_WRAPPER_TRAP(GetFNum, ::GetFNum)
DEFINE_WRAPPER_TRAP(RealFont, ::RealFont)
DEFINE_WRAPPER_TRAP(SetFractEnable, ::SetFractEnable)

// Memory
DEFINE_WRAPPER_TRAP(NewHandle, ::NewHandle)
DEFINE_WRAPPER_TRAP(DisposeHandle, ::DisposeHandle)
DEFINE_WRAPPER_TRAP(GetHandleSize, ::GetHandleSize)
DEFINE_WRAPPER_TRAP(SetHandleSize, ::SetHandleSize)
DEFINE_WRAPPER_TRAP(PtrToHand, ::PtrToHand)
DEFINE_WRAPPER_TRAP(PtrToXHand, ::PtrToXHand)
DEFINE_WRAPPER_TRAP(PtrAndHand, ::PtrAndHand)
DEFINE_WRAPPER_TRAP(HandToHand, ::HandToHand)
DEFINE_WRAPPER_TRAP(MaxMem, ::MaxMem)
DEFINE_WRAPPER_TRAP(FreeMem, ::FreeMem)
DEFINE_WRAPPER_TRAP(CompactMem, ::CompactMem)
DEFINE_WRAPPER_TRAP(GetPtrSize, ::GetPtrSize)
DEFINE_WRAPPER_TRAP(HLock, ::HLock)
DEFINE_WRAPPER_TRAP(HUnlock, ::HUnlock)
DEFINE_WRAPPER_TRAP(HPurge, ::HPurge)
DEFINE_WRAPPER_TRAP(HNoPurge, ::HNoPurge)
DEFINE_WRAPPER_TRAP(NewPtr, ::NewPtr)
DEFINE_WRAPPER_TRAP(DisposePtr, ::DisposePtr)
DEFINE_WRAPPER_TRAP(SetPtrSize, ::SetPtrSize)
DEFINE_WRAPPER_TRAP(MoreMasters, ::MoreMasters)
DEFINE_WRAPPER_TRAP(SetGrowZone, ::SetGrowZone)
DEFINE_WRAPPER_TRAP(MoveHHi, ::MoveHHi)
DEFINE_WRAPPER_TRAP(MaxBlock, ::MaxBlock)
DEFINE_WRAPPER_TRAP(BlockMove, ::BlockMove)
DEFINE_WRAPPER_TRAP(NewHandleClear, ::NewHandleClear)
DEFINE_WRAPPER_TRAP(Munger, ::Munger)
