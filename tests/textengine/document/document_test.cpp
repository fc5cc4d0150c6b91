// Documents: creation and disposal (with every allocation failing in turn), memory ids, the settings'
// edge cases, and refs that are no documents.
#include "document_support.h"
#include "macshim/memory/Arena.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"

namespace {

using namespace enginetest;
using namespace textengine;

class Documents : public DocumentTest {};

TEST_F(Documents, MemoryIdsOfTwoDocumentsAreTwoApartAndRefsBetweenCarryNeither) {
  StylerRef first = New();
  // A plain ref made between the two documents shows that ordinary allocations do not take on the
  // id of the document made before them.
  MemoryRef between = MemoryAlloc(g, 4, 1, 0);
  StylerRef second = New();
  ASSERT_TRUE(first && second);
  const int32_t a = sxGetStylerRefID(first), b = sxGetStylerRefID(second);
  EXPECT_EQ(b - a, 2);
  EXPECT_NE(GetMemoryRefID(between), a);
  EXPECT_NE(GetMemoryRefID(between), b);
  DisposeMemory(between);
  EXPECT_EQ(sxNumTextblocks(first), 1);
  EXPECT_EQ(sxTextSize(first), 0);
  EXPECT_EQ(sxGetAttributes(New(0, 0x40000000)) & 3, 3) << "0x40000000 adds 0x3";
}

TEST_F(Documents, SettingsFollowTheirRules) {
  StylerRef ref = New();
  EXPECT_TRUE(sxSetLockID(ref, 5));
  // While 5 holds the lock another id is refused and 5 stays; setting 0 releases it.
  EXPECT_FALSE(sxSetLockID(ref, 6));
  EXPECT_EQ(sxGetLockID(ref), 5);
  EXPECT_TRUE(sxSetLockID(ref, 0));
  EXPECT_EQ(sxGetLockID(ref), 0);

  // The scale is two 16-bit halves, 1 over 1 here. It is kept as 0 and turned back into 0x00010001
  // when read, so code that looks at the stored field must take 0 as one to one.
  ScaleFactor one_to_one{0, 0, 0x00010001}, read{};
  sxSetScaling(ref, &one_to_one, 0);
  EXPECT_EQ(UseDocument(ref)->scale.scale, 0) << "stored as no scaling";
  UnuseDocument(ref);
  sxGetScaling(ref, &read);
  EXPECT_EQ(read.scale, 0x00010001);

  DocInfo info;
  sxGetDocInfo(ref, &info);
  struct Case { int32_t given, kept; };
  // Flags of 0 are replaced by 0x40, while a value with a bit set, such as 0x4, is kept as given.
  for (Case c : {Case{0x4, 0x4}, Case{0, 0x40}}) {
    info.info_flags = c.given;
    sxSetDocInfo(ref, &info, 0, 0);
    DocInfo back;
    sxGetDocInfo(ref, &back);
    EXPECT_EQ(back.info_flags, c.kept);
  }

  // The caller's value never changes the engine's own bits.
  StylerDocument* doc = UseDocument(ref);
  // Two engine bits are set directly in the document. The call below leaves them out and asks for
  // two other reserved bits plus 0x1: the first two must survive, the other two must be dropped,
  // and 0x1 gets through.
  doc->attributes |= 0x00040000 | 0x04000000;
  UnuseDocument(ref);
  EXPECT_TRUE(sxSetAttributes(ref, 0x00800000 | 0x20000000 | 0x1));
  EXPECT_EQ(sxGetAttributes(ref) & (0x00040000 | 0x04000000 | 0x00800000 | 0x20000000), 0x00040000 | 0x04000000);
  EXPECT_EQ(sxGetAttributes(ref) & 1, 1);
  // Setting the value already in place reports no change.
  EXPECT_FALSE(sxSetAttributes(ref, sxGetAttributes(ref)));

  const int32_t before = sxGetChangeCtr(ref);
  sxOffsetAreas(ref, 0, 0, 1, 1, 1);
  EXPECT_EQ(sxGetChangeCtr(ref), before);
  Rectangle page{};
  sxAreaBounds(ref, &page, nullptr);
  EXPECT_EQ(page.bottom, 1000) << "an offset of nothing moves nothing";
  EXPECT_EQ(sxTotalTextHeight(ref, 0), 0) << "an empty document's bounds are empty";
}

TEST_F(Documents, ExtraStructuresTakeTheFirstFreeIdFromSixteen) {
  StylerRef ref = New();
  EXPECT_EQ(sxExtraUniqueID(ref), 16);
  MemoryRef a = MemoryAlloc(g, 1, 1, 0), b = MemoryAlloc(g, 1, 1, 0);
  // Ids 0 and 1 are filled first to show that the search for a free id does not look at them. With
  // 16 and 17 filled as well, the next free id is 18.
  sxSetExtraStruct(ref, a, 0);
  sxSetExtraStruct(ref, b, 1);
  EXPECT_EQ(sxExtraUniqueID(ref), 16) << "ids below 16 are the application's";
  sxSetExtraStruct(ref, a, 16);
  sxSetExtraStruct(ref, b, 17);
  EXPECT_EQ(sxExtraUniqueID(ref), 18);
  EXPECT_EQ(sxGetExtraStruct(ref, 17), b);
  sxSetExtraStruct(ref, a, 0x7FFFFFF0);  // far past any list: ignored, nothing allocated
  sxSetExtraStruct(ref, a, -17);
  EXPECT_EQ(sxGetExtraStruct(ref, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(sxGetExtraStruct(ref, -17), nullptr);
  DisposeMemory(a);
  DisposeMemory(b);
}

TEST_F(Documents, EveryFailedAllocationOfNewReturnsNothingAndLeavesNothing) {
  int failures = 0;
  const Rectangle vis{0, 0, 100, 100};
  Shape v = sxRectToShape(g, &vis);
  // Each round raises the memory limit by 48 bytes, so sxNew fails at a later and later
  // allocation. The first limit that lets it succeed ends the loop.
  for (Size limit = 1; limit < 400000; limit += 48) {
    const uint32_t in_use = macshim::ArenaBytesInUse();
    const int32_t refs = LiveRefs(), total = GetAllMemorySize(g, 0, 1);
    ShimTest_SetMemoryLimit(limit);
    StylerRef ref = sxNew(globals, 0, v, v, nullptr, 0);
    ShimTest_SetMemoryLimit(0);
    if (ref) {
      sxDispose(ref);
      break;
    }
    failures++;
    sxReserveMemory(g);
    // Bytes, refs and totals are each compared with their values from before the attempt, so a
    // partly built document that was not fully undone shows up together with the limit that caused
    // it.
    EXPECT_EQ(macshim::ArenaBytesInUse(), in_use) << "limit " << limit;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(GetAllMemorySize(g, 0, 1), total) << "limit " << limit;
  }
  // Guards against a loop that succeeds almost at once and so hardly exercises the error paths.
  EXPECT_GT(failures, 10);
  DisposeMemory(v);
}

TEST_F(Documents, DisposingGivesBackEverythingAndTheSharedDeviceSurvives) {
  // Kind 0 is a full document, kind 1 a shell, and kind 2 a copy whose source is disposed first,
  // so the copy cannot lean on the source's memory. The counts are taken before the source exists,
  // so both must give everything back.
  for (int kind = 0; kind < 3; kind++) {
    const uint32_t in_use = macshim::ArenaBytesInUse();
    const int32_t refs = LiveRefs();
    StylerRef ref = kind == 0 ? New() : kind == 1 ? sxNewShell(globals) : nullptr;
    StylerRef source = nullptr;
    if (kind == 2) {
      source = New();
      ref = sxDuplicate(source);
      Dispose(source);
    }
    ASSERT_TRUE(ref) << kind;
    if (kind == 1) {
      EXPECT_TRUE(sxGetAttributes(ref) & kAttrSharedDevice);
    }
    // New put the document on the fixture's list; it is taken off because the next line disposes
    // it directly.
    if (kind == 0) made_.pop_back();
    sxDispose(ref);
    EXPECT_EQ(macshim::ArenaBytesInUse(), in_use) << "kind " << kind;
    EXPECT_EQ(LiveRefs(), refs) << "kind " << kind;
    // Documents may share the default device, so disposing one must leave that device's region a
    // valid handle.
    EXPECT_TRUE(globals->default_device.vis_rgn && macshim::IsValidHandle(reinterpret_cast<Handle>(
                                                        globals->default_device.vis_rgn.get())));
  }
}

TEST_F(Documents, RefsThatAreNoDocumentsChangeNothing) {
  StylerRef ref = New();
  MemoryRef plain = MemoryAlloc(g, 4, 10, 0);
  StylerRef dead = New();
  Dispose(dead);
  uint8_t junk[64] = {};
  // In turn: null, a live ref that is no document, a disposed document, an address in ordinary
  // memory, and a number that is no real pointer. Setters must do nothing and getters must answer
  // 0 or null.
  const StylerRef strangers[] = {nullptr, plain, dead, reinterpret_cast<StylerRef>(junk),
                                 reinterpret_cast<StylerRef>(uintptr_t(0x1234))};
  for (StylerRef s : strangers) {
    sxSetAuthor(s, 7);
    EXPECT_EQ(sxGetAuthor(s), 0);
    EXPECT_FALSE(sxSetLockID(s, 3));
    EXPECT_EQ(sxTextSize(s), 0);
    EXPECT_FALSE(sxSetAttributes(s, 1));
    EXPECT_EQ(sxGetChangeCtr(s), 0);
    EXPECT_EQ(sxGetVisArea(s), nullptr);
    EXPECT_EQ(sxNumTextblocks(s), 0);
    EXPECT_EQ(sxExtraUniqueID(s), 0);
    sxOffsetAreas(s, 5, 5, 1, 1, 1);
    EXPECT_EQ(sxTotalTextHeight(s, 1), 0);
    sxDispose(s);
  }
  EXPECT_EQ(sxGetAuthor(ref), 0);
  // sxDispose was also called on this ref, and its 10 records must still be there.
  EXPECT_EQ(GetMemorySize(plain), 10);
  DisposeMemory(plain);
}

}  // namespace
