// Engine start-up: the globals as start-up leaves them, the standard procedures and file handlers,
// the defaults resource, and start-up under memory failures.
#include <cstring>
#include <string>

#include "engine_test_support.h"
#include "macshim/memory/Arena.h"
#include "macshim/resources/Resources.h"
#include "textengine/core/hooks.h"
#include "textengine/standard_procs.h"

namespace {

using namespace enginetest;
using namespace textengine;

// Checks what sxInit leaves in a globals record, using the fixture's own record and further ones
// started beside it on the same memory manager record g. A test that wants a defaults resource
// must install it before calling Start, because start-up is what reads it. Records from Start are
// kept in started_ and shut down before the base fixture is torn down. The memory failure test
// makes and frees its own records, since most of those never finish starting.
class EngineStartup : public EngineTest {
 protected:
  // Installs a 'sxdf' 128 of the given bytes in a new resource file, current from now on.
  void InstallDefaults(const std::string& file, const std::string& bytes) {
    // The file calls take a Pascal string, whose first byte is the length: "short" becomes a 5
    // followed by the letters.
    const std::string name = std::string(1, char(file.size())) + file;
    HCreateResFile(volume, 0, reinterpret_cast<ConstStr255Param>(name.data()));
    // Opening a resource file makes it the current one, so AddResource writes into it and searches
    // begin there. The "long" resource is therefore found before the "short" one, though both have
    // the same type and number.
    SInt16 ref = OpenRFPerm(reinterpret_cast<ConstStr255Param>(name.data()), volume, fsRdWrPerm);
    ASSERT_NE(ref, 0);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(h->get(), bytes.data(), bytes.size());
    // From here the handle belongs to the resource file, so it must not be disposed here.
    AddResource(h, FourCharCode("sxdf"), 128, nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  // Starts a second globals record (the fixture's stays as it is).
  StylerGlobals* Start() {
    // The block has to start out zeroed: start-up leaves some bytes alone, and they are expected
    // to read as zero.
    auto* second = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
    EXPECT_EQ(Raised(g, [&] { sxInit(second, g); }), 0);
    started_.push_back(second);
    return second;
  }
  void TearDown() override {
    for (StylerGlobals* s : started_) {
      sxShutdown(s);
      DisposePtr(reinterpret_cast<Ptr>(s));
    }
    EngineTest::TearDown();
  }
  std::vector<StylerGlobals*> started_;
  // Counts the slots in use in the manager's master list. The same number before and after a
  // failed start-up means that no reference was left behind.
  int32_t LiveRefs() const {
    int32_t live = 0;
    GuestHandle* slots = reinterpret_cast<GuestHandle*>(g->master_list->get());
    for (int32_t i = 0; i < g->master_list_slots; i++) live += slots[i] ? 1 : 0;
    return live;
  }
};

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

TEST_F(EngineStartup, LeavesEveryByteItDoesNotFillZero) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(globals);
  struct Gap { size_t offset, length; };
  // Each pair is a byte offset and a length, so {46, 2} stands for bytes 46 and 47. The offsets
  // follow the layout of StylerGlobals and have to move with it.
  const Gap unfilled[] = {{46, 2},   {114, 6},  {120, 4},  {1402, 4}, {1562, 32}, {1602, 4},
                          {1610, 12}, {1622, 8}, {1634, 8}};
  for (const Gap& gap : unfilled) EXPECT_TRUE(AllZero(bytes + gap.offset, gap.length)) << "offset " << gap.offset;
  EXPECT_EQ(globals->unread_4, 48000);
  EXPECT_EQ(globals->max_block_size, 4096);
  EXPECT_EQ(globals->min_exclusion_width, 16);
  EXPECT_EQ(globals->default_par.def_tab_space, 24);
  EXPECT_EQ(globals->control_chars[kForwardDeleteChar], 127);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(globals->special_chars[15]), 2), "\x01\xC9");
  EXPECT_EQ(globals->owns_ports, 1);
  EXPECT_EQ(globals->offscreen_state, 0);
  EXPECT_TRUE(globals->empty_shape && sxEmptyShape(globals->empty_shape.get()));
  EXPECT_EQ(globals->notify_proc.raw, GuestAddress(reinterpret_cast<const void*>(&sxStandardNotifyProc)));
  EXPECT_EQ(globals->default_device.resolution, kDefaultResolution);
  EXPECT_NE(globals->default_device.port.bits(), globals->measure_port.bits());
  // The size is fixed point with 16 fraction bits, so 12 points are stored as 786432.
  EXPECT_EQ(globals->default_style.point_size, 12 << 16);
  EXPECT_EQ(globals->default_style.bg_color[0], 0xFFFF);
  for (int slot = 0; slot < kHookCount; slot++) EXPECT_NE(globals->standard_hooks.slot[slot].raw, 0u) << slot;
  StylerDocument* doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  // Even a slot with no use has a procedure behind it, so calling it gives 0 instead of jumping to
  // address zero.
  EXPECT_EQ(Hook<kUnusedHook31>(doc)(), 0);
}

TEST_F(EngineStartup, StandardHandlersTwiceLeaveTwentyOneInKeyOrder) {
  // The second round must replace the entries by key rather than append them, or the list would
  // hold 42.
  for (int round = 0; round < 2; round++) sxInitStandardHandlers(globals);
  MemoryRef list = globals->file_handlers.get();
  ASSERT_EQ(GetMemorySize(list), kStandardHandlerCount);
  std::vector<int16_t> keys;
  for (int32_t i = 0; i < kStandardHandlerCount; i++) {
    FileHandler h;
    GetMemoryRecord(list, i, &h);
    keys.push_back(h.key);
    EXPECT_EQ(h.handler_flags, 3);
  }
  // Keys 3 and 20 are left out: 0 to 2, 4 to 19, 21 and 22 make 3 + 16 + 2 = 21.
  std::vector<int16_t> expected = {0, 1, 2};
  for (int16_t k = 4; k <= 19; k++) expected.push_back(k);
  expected.push_back(21);
  expected.push_back(22);
  EXPECT_EQ(keys, expected);
  DisposeMemory(list);
  // The list was disposed just above, so the field is cleared to keep teardown from meeting a dead
  // reference.
  globals->file_handlers = nullptr;
}

TEST_F(EngineStartup, DefaultsResourceReplacesOnlyTheDefaultsPart) {
  {
    SCOPED_TRACE("eight bytes: the long at 4 and max_block_size");
    // The length is given because the bytes contain zeros, which would end a plain C string. The
    // low byte comes first, so 00 02 00 00 reads as 512.
    InstallDefaults("short", std::string("\x01\x00\x00\x00\x00\x02\x00\x00", 8));
    StylerGlobals* s = Start();
    EXPECT_EQ(s->unread_4, 1);
    EXPECT_EQ(s->max_block_size, 512);
    EXPECT_EQ(s->min_exclusion_width, 16);
    EXPECT_EQ(s->default_tab_space, 24);
  }
  {
    SCOPED_TRACE("2,000 bytes stop at byte 119");
    InstallDefaults("long", std::string(2000, '\x7F'));
    StylerGlobals* s = Start();
    // The copy begins at offset 4, so of the 2,000 bytes only 116 land, in bytes 4 to 119. Fields
    // past that keep what start-up gave them.
    EXPECT_EQ(s->max_block_size, 0x7F7F7F7F);
    EXPECT_EQ(s->invisibles_font, 0x7F7F);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s)[119], 0x7F);
    EXPECT_EQ(s->embed_callback.raw, 0u);
    EXPECT_EQ(s->standard_hooks.slot[kPortProc].raw, globals->standard_hooks.slot[kPortProc].raw);
    EXPECT_EQ(s->default_font.font_type, 1);
    EXPECT_EQ(s->default_device.resolution, kDefaultResolution);
    EXPECT_NE(s->scratch_ref.bits(), 0x7F7F7F7Fu);
  }
}

TEST_F(EngineStartup, AFailedAllocationRaisesOutOfMemoryAndLeavesNothingBehind) {
  int failures = 0;
  for (Size limit = 1; limit < 200000; limit += 32) {
    auto* s = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
    // Taken after the record's own block is allocated, so that block is on both sides of the
    // comparison.
    const uint32_t in_use = macshim::ArenaBytesInUse();
    const int32_t refs_live = LiveRefs();
    ShimTest_SetMemoryLimit(limit);
    int16_t error = Raised(g, [&] { sxInit(s, g); });
    ShimTest_SetMemoryLimit(0);
    if (error == 0) {
      sxShutdown(s);
      DisposePtr(reinterpret_cast<Ptr>(s));
      break;
    }
    failures++;
    sxReserveMemory(g);  // the shortage gave up the manager's reserve; it is taken again as after any shortage
    EXPECT_EQ(error, kErrOutOfMemory) << "limit " << limit;
    EXPECT_EQ(macshim::ArenaBytesInUse(), in_use) << "limit " << limit;
    EXPECT_EQ(LiveRefs(), refs_live);
    DisposePtr(reinterpret_cast<Ptr>(s));
  }
  EXPECT_GT(failures, 3);
}

TEST_F(EngineStartup, AnUnknownSlotValueRunsTheStandardProcOnce) {
  StylerDocument* doc = MakeDocument({0, 0, 50, 50}, {0, 0, 50, 50});
  doc->hooks.slot[kCharInfoFilterProc].raw = 0x12345678;
  // The standard procedure hands its last argument back, so 0x55 shows that it ran in place of the
  // unknown address.
  EXPECT_EQ(Hook<kCharInfoFilterProc>(doc)(doc, nullptr, 0, nullptr, nullptr, 0x55), 0x55);
  doc->hooks.slot[kCharInfoFilterProc] = doc->hooks.slot[kPortProc];  // a known proc of another signature
  EXPECT_EQ(Hook<kCharInfoFilterProc>(doc)(doc, nullptr, 0, nullptr, nullptr, 0x66), 0x66);
}

}  // namespace
