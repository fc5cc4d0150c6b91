// The handler list, the error filter and the memory procs.
#include "../engine_test_support.h"
#include "textengine/core/file_procs.h"
#include "textengine/files/file_handlers.h"
#include "stream_support.h"

using namespace textengine;

namespace {

// The tests use only the addresses of these two, as handlers that can be told from the standard
// ones.
int16_t AppReader(StylerDocument*, int16_t, MemoryRef, int32_t*, void*, int32_t*) { return 1; }
int16_t AppWriter(StylerDocument*, int16_t, MemoryRef, int32_t*, void*, int32_t*) { return 1; }

class FileHandlers : public enginetest::EngineTest {
 protected:
  // Reads the records in list order, so the tests can check the order as well as the contents.
  std::vector<int16_t> Keys(MemoryRef list) {
    std::vector<int16_t> keys;
    for (int32_t i = 0; i < GetMemorySize(list); i++) {
      FileHandler h;
      GetMemoryRecord(list, i, &h);
      keys.push_back(h.key);
    }
    return keys;
  }
  std::string Bytes(MemoryRef ref) { return enginetest::RefBytes(ref); }
};

TEST_F(FileHandlers, StandardListSetGetAndRemove) {
  // The key is the input of the lookup; the other fields are filled in when a record is found.
  FileHandler h{};
  h.key = 5;
  ASSERT_EQ(sxGetHandler(globals, &h), 0) << "the list is made on first use";
  EXPECT_EQ(GetMemorySize(globals->file_handlers.get()), 21);
  EXPECT_EQ(h.handler_flags, 3);
  EXPECT_EQ(h.read_handler.raw, ProcSlotOf(&sxStandardReadHandler).raw);
  EXPECT_EQ(h.write_proc.raw, ProcSlotOf(&sxStandardWriteProc).raw);

  // Key 3 is inserted in key order; setting a handler clears its standard flag; a NULL slot is kept.
  sxSetHandler(globals, 3, ProcSlot{0}, ProcSlotOf(&AppWriter), ProcSlot{0}, ProcSlot{0x1234});
  std::vector<int16_t> keys = Keys(globals->file_handlers.get());
  ASSERT_EQ(keys.size(), 22u);
  // Keys 0, 1 and 2 come before it, so key order puts it at index 3.
  EXPECT_EQ(keys[3], 3);
  h.key = 3;
  ASSERT_EQ(sxGetHandler(globals, &h), 0);
  EXPECT_EQ(h.handler_flags, 2);
  EXPECT_EQ(h.read_handler.raw, ProcSlotOf(&sxStandardReadHandler).raw);
  EXPECT_EQ(h.write_proc.raw, 0x1234u) << "slots keep any long";
  sxSetHandler(globals, 3, ProcSlotOf(&AppReader), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  ASSERT_EQ(sxGetHandler(globals, &h), 0);
  EXPECT_EQ(h.handler_flags, 0);

  // Negative keys (bit 0x8000) are never stored or found.
  for (int16_t key : {int16_t(-1), int16_t(-32768)}) {
    sxSetHandler(globals, key, ProcSlotOf(&AppReader), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
    FileHandler probe{};
    probe.key = key;
    // An arbitrary mark, which shows that a failed lookup writes nothing to the caller's record.
    probe.handler_flags = 77;
    EXPECT_EQ(sxGetHandler(globals, &probe), kErrNoHandler);
    EXPECT_EQ(probe.handler_flags, 77) << "untouched";
    EXPECT_EQ(sxRemoveHandler(globals, key), kErrNoHandler);
  }
  EXPECT_EQ(GetMemorySize(globals->file_handlers.get()), 22);

  // Removing every record disposes of the list; the next use makes the standard list again.
  for (int16_t key : Keys(globals->file_handlers.get())) ASSERT_EQ(sxRemoveHandler(globals, key), 0);
  EXPECT_FALSE(globals->file_handlers);
  // Key 0 is in the standard list, so this error shows that removing does not create the list, as
  // a lookup does.
  EXPECT_EQ(sxRemoveHandler(globals, 0), kErrNoHandler);
  h.key = 3;
  // The lookup makes the standard list again, but key 3 was the application's addition and is not
  // part of it.
  EXPECT_EQ(sxGetHandler(globals, &h), kErrNoHandler);
  EXPECT_EQ(GetMemorySize(globals->file_handlers.get()), 21);
}

TEST_F(FileHandlers, WorkingListKeepsTheGivenOrderAndDropsUnknownKeys) {
  const int16_t keys[] = {2, 99, 0, -1, 22};
  // 99 has no handler and -1 is negative, so both are dropped without an error and the other three
  // keep the order given. The caller owns the new list and disposes of it.
  MemoryRef list = sxCopyHandlerList(globals, keys, 5);
  EXPECT_EQ(Keys(list), (std::vector<int16_t>{2, 0, 22}));
  DisposeMemory(list);
  // With no keys given, the copy holds every record in the list's own order.
  list = sxCopyHandlerList(globals, nullptr, 0);
  EXPECT_EQ(Keys(list), Keys(globals->file_handlers.get()));
  DisposeMemory(list);
}

TEST_F(FileHandlers, StandardFilterForgivesOnlyItsErrors) {
  StylerDocument* doc = MakeDocument(Rectangle{0, 0, 10, 10}, Rectangle{0, 0, 10, 10});
  sxInitStandardHandlers(globals);
  // What is forgiven depends on the direction: a missing handler only when reading, an application
  // writer's error only when writing. An error of neither kind, such as -39, passes through.
  const struct {
    int16_t error, writing, result;
  } cases[] = {{kErrNoHandler, 0, 0}, {kErrForeignGlobals, 0, 0}, {kErrApplicationWriter, 0, kErrApplicationWriter},
               {kErrApplicationWriter, 1, 0}, {kErrNoHandler, 1, kErrNoHandler}, {-39, 0, -39}};
  for (const auto& c : cases) {
    EXPECT_EQ(sxFilterFileError(doc, nullptr, c.error, c.writing, nullptr), c.result) << c.error << " " << c.writing;
    // The last error is the filtered result, so a forgiven error leaves 0 there.
    EXPECT_EQ(g->last_error, c.result);
  }
  // A list without key 22 drops everything offered.
  const int16_t keys[] = {0, 1};
  // The same -39 passed through with the standard list, so it is the missing key 22 that changes
  // the result.
  MemoryRef list = sxCopyHandlerList(globals, keys, 2);
  EXPECT_EQ(sxFilterFileError(doc, list, -39, 0, nullptr), 0);
  DisposeMemory(list);
}

TEST_F(FileHandlers, MemoryProcsStayInsideTheStream) {
  MemoryRef stream = sxAllocateNewRef(g, 1, 0, 0, 0);
  int32_t position = 0, length = 5;
  ASSERT_EQ(sxMemoryWriteProc(const_cast<char*>("hello"), kIOBuffer, &position, &length, stream), 0);
  position = 1, length = 2;
  ASSERT_EQ(sxMemoryWriteProc(const_cast<char*>("EL"), kIOBuffer, &position, &length, stream), 0);
  // Starts on the last byte of "hELlo": the "O" replaces it and the two marks lengthen the stream
  // to 7.
  position = 4, length = 3;
  ASSERT_EQ(sxMemoryWriteProc(const_cast<char*>("O!!"), kIOBuffer, &position, &length, stream), 0);
  position = 99, length = 1;
  ASSERT_EQ(sxMemoryWriteProc(const_cast<char*>("?"), kIOBuffer, &position, &length, stream), 0);
  // The position moves on by the length from the 99 it was given, although the byte itself went in
  // at 7.
  EXPECT_EQ(position, 100);
  EXPECT_EQ(Bytes(stream), "hELlO!!?") << "inside: written in place; past the end: appended";

  int32_t total = 0;
  // With kIOLength the buffer is a 32-bit integer that receives the stream's size, and the
  // position of 100 does not matter.
  ASSERT_EQ(sxMemoryReadProc(&total, kIOLength, &position, &length, stream), 0);
  EXPECT_EQ(total, 8);
  MemoryRef target = sxAllocateNewRef(g, 1, 0, 0, 0);
  position = 2, length = 4;
  // With kIOMemoryRef the buffer is the ref itself, which starts empty and is sized to the four
  // bytes read.
  ASSERT_EQ(sxMemoryReadProc(target, kIOMemoryRef, &position, &length, stream), 0);
  EXPECT_EQ(Bytes(target), "LlO!");
  EXPECT_EQ(position, 6);
  // The stream holds 8 bytes. 6 + 3 passes the end, 9 is outside even for a length of 0, negative
  // values are refused, and in the last case the sum would overflow 32 bits.
  const struct {
    int32_t position, length;
  } past[] = {{6, 3}, {8, 1}, {9, 0}, {-1, 1}, {0, -1}, {1, 0x7FFFFFFF}};
  for (const auto& c : past) {
    position = c.position, length = c.length;
    EXPECT_EQ(sxMemoryReadProc(target, kIOMemoryRef, &position, &length, stream), kErrEndOfStream) << c.position;
    EXPECT_EQ(position, c.position) << "a failed read does not advance";
  }
  DisposeMemory(target);
  DisposeMemory(stream);
}

}  // namespace
