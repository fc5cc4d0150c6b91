// Helpers for the text engine's tests: a started memory manager and a way to catch engine failures.
#pragma once
// Large-file interfaces: a 32-bit readdir fails outright on 64-bit inode numbers.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/files/Files.h"
#include "macshim/LayerReset.h"
#include "macshim/memory/Memory.h"
#include "support/temporary_folder.h"
#include "textengine/core/failure.h"
#include "textengine/layer_reset.h"
#include "textengine/core/memory.h"

namespace enginetest {

using textengine::MemoryGlobals;
using textengine::MemoryRef;

// Runs body under a failure frame and returns the error it raised, 0 when it raised none. The body
// is abandoned by the failure: keep objects with destructors out of it.
template <typename Body>
int16_t Raised(MemoryGlobals* g, Body&& body) {
  textengine::NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    body();
    textengine::sxSuccess(g);
    return 0;
  }
  return g->last_error;
}

// A started memory manager whose handles move on every resize, shut down after each test.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    textengine::ResetLayer();
    ShimTest_SetAlwaysRelocate(true);
    g = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));  // as the host makes it
    textengine::sxMemStartup(g, 0);
  }
  void TearDown() override {
    textengine::sxMemShutdown(g);
    DisposePtr(reinterpret_cast<Ptr>(g));
    macshim::ResetLayer();
  }

  // A ref of 4-byte records 0, 1, 2, ... n-1.
  MemoryRef Counting(int32_t n, int16_t extend = 0) {
    MemoryRef ref = textengine::MemoryAlloc(g, 4, n, extend);
    int32_t* p = static_cast<int32_t*>(textengine::UseMemory(ref));
    for (int32_t i = 0; i < n; i++) p[i] = i;
    textengine::UnuseMemory(ref);
    return ref;
  }
  static std::vector<int32_t> Longs(MemoryRef ref) {
    std::vector<int32_t> out(size_t(textengine::GetByteSize(ref) / 4));
    int32_t* p = static_cast<int32_t*>(textengine::UseMemory(ref));
    if (!out.empty()) std::memcpy(out.data(), p, out.size() * 4);
    textengine::UnuseMemory(ref);
    return out;
  }
  textengine::MemoryHeader* H(MemoryRef ref) { return textengine::HeaderOf(ref); }

  // total_allocated must equal what the listed blocks, the master list and the reserve really hold.
  void ExpectTotalsConsistent() {
    int64_t sum = GetHandleSize(g->master_list) + (g->reserve ? GetHandleSize(g->reserve) : 0);
    GuestHandle* slots = reinterpret_cast<GuestHandle*>(g->master_list->get());
    for (int32_t i = 0; i < g->master_list_slots; i++) {
      if (slots[i]) sum += GetHandleSize(slots[i]);
    }
    EXPECT_EQ(g->total_allocated, sum);
  }

  MemoryGlobals* g = nullptr;
};

// A memory manager plus a temporary folder mounted as a volume, for files the engine reads and writes.
class FileTest : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    volume = macshim::MountFolder(folder.path().string());
    ASSERT_LT(volume, 0);
  }
  void TearDown() override { MemoryTest::TearDown(); }
  // Creates the file with the given bytes and opens it; returns its reference number.
  int16_t Open(const std::string& name, const std::string& bytes, SInt8 permission = fsRdWrPerm) {
    std::string pascal = std::string(1, char(name.size())) + name;
    FSSpec spec{};
    FSMakeFSSpec(volume, 0, reinterpret_cast<const unsigned char*>(pascal.data()), &spec);
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    int16_t ref_num = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref_num), noErr);
    SInt32 count = SInt32(bytes.size());
    EXPECT_EQ(FSWrite(ref_num, &count, bytes.data()), noErr);
    if (permission != fsRdWrPerm) {
      FSClose(ref_num);
      EXPECT_EQ(FSpOpenDF(&spec, permission, &ref_num), noErr);
    }
    return ref_num;
  }
  std::string Contents(int16_t ref_num) {
    SInt32 length = 0, pos = 0;
    GetEOF(ref_num, &length);
    std::string out(size_t(length), '\0');
    GetFPos(ref_num, &pos);
    SetFPos(ref_num, fsFromStart, 0);
    FSRead(ref_num, &length, out.data());
    SetFPos(ref_num, fsFromStart, pos);
    return out;
  }
  // The one-record ref that names an open file to the stream procs.
  MemoryRef FileRef(int16_t ref_num) {
    MemoryRef ref = textengine::MemoryAlloc(g, 2, 1, 0);
    std::memcpy(*ref + 32, &ref_num, 2);
    return ref;
  }

  testsupport::TemporaryFolder folder;
  SInt16 volume = 0;
};

}  // namespace enginetest

// ---- a started engine and documents filled by hand ----
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/records.h"
#include "textengine/drawing/device.h"
#include "textengine/engine_startup.h"
#include "textengine/layout/shapes.h"

namespace enginetest {

using textengine::Rectangle;
using textengine::StylerDocument;
using textengine::StylerGlobals;

// A memory manager and started engine globals, made as the host makes them, plus a 32-bit offscreen
// world that tests draw in and read back.
class EngineTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    globals = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
    int16_t error = Raised(g, [&] { textengine::sxInit(globals, g); });
    ASSERT_EQ(error, 0);
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
  }
  void TearDown() override {
    for (MemoryRef doc : documents_) DisposeDocument(doc);
    if (world) DisposeGWorld(world.get());
    textengine::sxShutdown(globals);
    DisposePtr(reinterpret_cast<Ptr>(globals));
    FileTest::TearDown();
  }

  GrafPtr WorldPort() const { return reinterpret_cast<GrafPtr>(world.get()); }

  // A document record in a ref of its own, as far as the code under test reads one: globals, areas, a
  // device on port (0: the test's world), the standard hooks, scale 0.
  StylerDocument* MakeDocument(const Rectangle& vis, const Rectangle& page, const Rectangle* exclude = nullptr,
                               GrafPtr port = nullptr) {
    MemoryRef ref = textengine::MemoryAllocClearID(g, sizeof(StylerDocument), 1, 0, 0);
    documents_.push_back(ref);
    StylerDocument* doc = static_cast<StylerDocument*>(textengine::UseForLongTime(ref));
    doc->globals = globals;
    doc->version = textengine::kDocumentVersion;
    doc->own_ref = ref;
    doc->page_color = globals->page_color;
    doc->doc_info.info_flags = textengine::kInfoPagesNeverClip;
    doc->vis_area = textengine::sxRectToShape(g, &vis);
    doc->page_area = textengine::sxRectToShape(g, &page);
    doc->exclude_area = textengine::sxRectToShape(g, exclude);
    doc->hooks = globals->standard_hooks;
    textengine::sxInitDevice(globals, int32_t(GuestAddress(port ? port : WorldPort())), 0, &doc->device);
    return doc;
  }

  // The 32-bit pixel of the world at (h, v).
  uint32_t Pixel(int h, int v) const {
    const PixMap* map = GetGWorldPixMap(world.get())->get();
    const uint32_t* row = reinterpret_cast<const uint32_t*>(map->baseAddr.get()) + v * ((map->rowBytes & 0x3FFF) / 4);
    return row[h] & 0xFFFFFF;
  }

  StylerGlobals* globals = nullptr;
  GuestPtr<CGrafPort> world;

 private:
  void DisposeDocument(MemoryRef ref) {
    StylerDocument* doc = reinterpret_cast<StylerDocument*>(reinterpret_cast<char*>(ref->get()) + textengine::kMemoryHeaderSize);
    textengine::sxCloseDevice(globals, &doc->device);
    textengine::DisposeMemoryOrNil(doc->vis_area.get());
    textengine::DisposeMemoryOrNil(doc->page_area.get());
    textengine::DisposeMemoryOrNil(doc->exclude_area.get());
    textengine::UnuseMemory(ref);
    textengine::DisposeMemory(ref);
  }
  std::vector<MemoryRef> documents_;
};

}  // namespace enginetest
