// Embeds in documents: inserting and counting them, what sxCreateEmbed keeps by type, use counts across
// insertion, copy, paste, format undo and disposal, and embeds carried through a saved document and read
// back (every type but controls), with the reader's checks on what a stream holds.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "embed_support.h"
#include "macshim/controls/Controls.h"
#include "macshim/windows/Windows.h"
#include "textengine/core/file_procs.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"

namespace {

using namespace textengine;

// The host's callback: every call noted as "verb:type", its own data written and read back.
std::vector<std::string> gCalls;
// The own bytes handed back on reading, kept apart from gCalls so that a test can check the
// payload as well as the event.
std::string gOwnDataRead;
// Works as a recording layer over the standard callback. It notes the call, checks what the verb
// promises about its arguments, then forwards everything, so the embed still behaves as a standard
// one and the return value is the standard one.
int32_t Recorder(StylerDocument*, EmbedRecord* e, int32_t type, int16_t verb, int32_t refcon, void* data,
                 int32_t extra) {
  gCalls.push_back(std::to_string(verb) + ":" + std::to_string(type));
  // When writing, data is a memory ref that the callback must size and fill itself. Here it
  // becomes three bytes, "own", and the use taken by UseMemory is given back before returning.
  if (verb == kEmbedVerbWriteData) {
    MemoryRef own = static_cast<MemoryRef>(data);
    SetMemorySize(own, 3);
    std::memcpy(UseMemory(own), "own", 3);
    UnuseMemory(own);
  }
  // When reading, data is a plain pointer and extra is its length, unlike the ref passed for
  // writing. The length is needed because the bytes carry no terminator of their own.
  if (verb == kEmbedVerbReadData) gOwnDataRead = std::string(static_cast<const char*>(data), size_t(extra));
  if (verb == kEmbedVerbRead) {
    EXPECT_TRUE(static_cast<StyleInfo*>(data)->embed_ref);
  }
  // These verbs work on a style of the document, so the record must name its host style by the
  // time they arrive.
  if (verb == kEmbedVerbDraw || verb == kEmbedVerbMeasure || verb == kEmbedVerbLastUse) {
    EXPECT_TRUE(e->host_style) << verb;
  }
  // Every other verb must see the 55 given at insertion. This includes calls made after a read, so
  // the refcon has to survive the stream. The two data verbs and the style-made verb are left out
  // of the check.
  if (verb != kEmbedVerbWriteData && verb != kEmbedVerbReadData && verb != kEmbedVerbStyleMade) {
    EXPECT_EQ(refcon, 55) << verb;
  }
  return sxStandardEmbedCallback(nullptr, e, type, verb, refcon, data, extra);
}

class Embeds : public enginetest::EmbedTest {
 protected:
  // A null r means the fixture's own document, and position -1 means its current selection. The
  // tests take a result of -1 as failure.
  int16_t Insert(MemoryRef embed, StylerRef r = nullptr, int32_t position = -1) {
    return sxInsertEmbed(r ? r : ref, embed, position, 0, nullptr, 0, 0);
  }
  int32_t Count(int32_t begin, int32_t end) {
    const int32_t range[2] = {begin, end};
    return sxNumEmbeds(ref, range);
  }
  // The document saved with its embeds, as the host saves one.
  std::string Save(StylerRef r) {
    // The three calls share one position, each going on where the last one stopped, so their order
    // is the order of the stream: document, embed elements, terminator. The bytes are copied out
    // before the stream is disposed of.
    MemoryRef stream = enginetest::RefHolding(g, "");
    int32_t position = 0;
    EXPECT_EQ(sxSaveDoc(r, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0), 0);
    EXPECT_EQ(sxWriteEmbedData(r, &sxMemoryWriteProc, nullptr, &position, stream), 0);
    EXPECT_EQ(sxTerminateFile(r, &position, &sxMemoryWriteProc, stream), 0);
    std::string bytes = enginetest::RefBytes(stream);
    DisposeMemory(stream);
    return bytes;
  }
  // Reads from a temporary ref holding the bytes, starting at 0. The error is kept until the
  // stream has been disposed of, so a failed read leaves no stream ref behind.
  int16_t Read(StylerRef r, const std::string& bytes) {
    MemoryRef stream = enginetest::RefHolding(g, bytes);
    int32_t position = 0;
    const int16_t error = sxReadDoc(r, &position, nullptr, 0, &sxMemoryReadProc, stream);
    DisposeMemory(stream);
    return error;
  }
  // The keys of a stream's elements, in order.
  static std::vector<int16_t> Keys(const std::string& bytes) {
    std::vector<int16_t> keys;
    size_t at = 0;
    // Each element is a header followed by size bytes of data, so the next header lies at
    // kElementHeaderSize + size. The walk ends at the end key, at a header that does not parse, or
    // when too few bytes remain for a header.
    while (at + kElementHeaderSize <= bytes.size()) {
      int16_t key;
      int32_t size, info;
      if (sxReadElementHeader(reinterpret_cast<const uint8_t*>(bytes.data() + at), &key, &size, &info)) break;
      keys.push_back(key);
      at += kElementHeaderSize + size_t(size);
      if (key == kEndKey) break;
    }
    return keys;
  }
  // What an embed holds: its fields and its data's bytes, by type.
  std::string Contents(MemoryRef embed) {
    EmbedRecord e = Record(embed);
    std::string out;
    auto add = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    // The use count and the raw refs are left out, because they differ between an embed and its
    // equal read from a stream. Tests check the use count separately.
    for (int32_t v : {e.type_word, e.width, e.height, e.descent, e.param, e.refcon}) add(&v, 4);
    add(e.insets, sizeof e.insets);
    add(e.inline_data, sizeof e.inline_data);
    add(e.inline_data_2, sizeof e.inline_data_2);
    const int32_t type = e.type_word & kEmbedTypeMask;
    MemoryRef data = e.data_ref.get();
    // No data gives "|none" while data of no bytes gives a bare "|", so the two do not compare
    // equal.
    if (!data) return out + "|none";
    // A picture's data is a Toolbox handle and not one of the engine's refs, so its size and bytes
    // must be got through the handle.
    if (type == kEmbedPicture) {
      return out + "|" + std::string(reinterpret_cast<Handle>(data)->get(), size_t(GetHandleSize(data)));
    }
    std::string bytes = enginetest::RefBytes(data);
    if (type == kEmbedBitmap) {
      // A bitmap record has the ref of its colours embedded in its bytes. That value differs from
      // one copy to the next, so it is zeroed for the comparison and the colours themselves are
      // appended instead.
      RefField colors;
      std::memcpy(&colors, bytes.data() + kBitmapColorOffset, 4);
      std::memset(bytes.data() + kBitmapColorOffset, 0, 4);
      bytes += "|" + (colors ? enginetest::RefBytes(colors.get()) : std::string());
    }
    return out + "|" + bytes;
  }
};

TEST_F(Embeds, InsertingReplacesTheSelectionWithTwoBytesOfTheEmbedsOwnStyle) {
  Put("abcdef");
  Select(1, 3);
  const Rectangle size{0, 0, 20, 30};
  // The descent is a percentage in 16.16 fixed point: 25 percent of the height 20 is 5, which the
  // ascent below relies on.
  MemoryRef embed = Create(kEmbedRect, &size, 0, 0, 25 << 16);
  EXPECT_NE(Insert(embed), -1);
  ExpectConsistent("a[]def");
  EXPECT_EQ(EmbedAt(doc, 1), embed);
  // Offset 3 is the "d" after the two embed bytes, so the embed's style must end exactly there.
  EXPECT_EQ(EmbedAt(doc, 3), nullptr);
  const StyleInfo style = *sxStyleAtOffset(doc, 1);
  UnuseMemory(doc->styles.get());
  EXPECT_EQ(style.char_bytes, 1);
  EXPECT_EQ(style.class_bits & 0xFFFF, kEmbedObjectClass);
  EXPECT_EQ(style.embed_serial, doc->embed_counter);
  EXPECT_EQ(style.ascent, 20 - 5 + 1);  // height less descent, plus the top inset
  // Creating with keep 0 counts no use, so the single use is that of the style made by the
  // insertion.
  EXPECT_EQ(Record(embed).embed_use_count, 1);
  // Typing after it goes in plain text: the insertion style was stripped of the embed.
  Select(3, 3);
  Type("x");
  EXPECT_EQ(EmbedAt(doc, 3), nullptr);
  EXPECT_EQ(sxNumEmbeds(ref, nullptr), 1);
}

TEST_F(Embeds, CountingGoesByRunsAndAnInsertionPointInsideOneCountsIt) {
  Put("ab");
  const Rectangle size{0, 0, 10, 10};
  MemoryRef embed = Create(kEmbedRect, &size);
  Insert(embed, nullptr, 1);
  ExpectConsistent("a[]b");
  // The same embed's style again further on: two runs of one embed.
  const uint16_t embed_style = sxStyleIndexAt(doc, 1);
  Put("[]", 4);
  // The runs are set by hand to give plain text at 0 and 3 and the embed at 1 and 4. Two runs
  // share one style index here, so a count of styles or of distinct embeds would give 1 and not 2.
  SetTable(doc->style_runs.get(), {{0, 0}, {1, embed_style}, {3, 0}, {4, embed_style}, {8, embed_style}});
  EXPECT_EQ(sxNumEmbeds(ref, nullptr), 2);
  EXPECT_EQ(Count(0, 6), 2);
  // The range 0 to 2 meets only the run at 1. The range 3 to 4 covers the "b" alone, as its end is
  // exclusive and the second embed starts at 4.
  EXPECT_EQ(Count(0, 2), 1);
  EXPECT_EQ(Count(3, 4), 0);
  EXPECT_EQ(Count(2, 2), 1);  // between "[" and "]"
  // Offset 3 is the boundary where the first embed ends, so an insertion point there is not inside
  // it.
  EXPECT_EQ(Count(3, 3), 0);
  // Leaves a single plain run, so the hand-made runs are gone before the document is torn down.
  SetTable(doc->style_runs.get(), {{0, 0}, {8, 0}});
}

TEST_F(Embeds, AClickInsideAnEmbedsFrameSelectsItsTwoBytes) {
  Put("ab");
  const Rectangle size{0, 0, 12, 20};
  Insert(Create(kEmbedRect, &size, 0, 0, 25 << 16), nullptr, 1);
  const EmbedRecord e = Record(EmbedAt(doc, 1));
  Rectangle frame;
  sxEmbedFrame(doc, &e, 1, &frame);
  EXPECT_EQ(frame.right - frame.left, 20);  // its piece (inset, width, inset) less the insets
  EXPECT_EQ(frame.bottom - frame.top, 12 - 2);
  // A LongPoint is vertical first, then horizontal. This one is the middle of the frame, well away
  // from its edges.
  LongPoint at{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2};
  sxDragSelect(ref, &at, DRAG_BEGIN, 0, 0, 0);
  // The button is released where it was pressed, so the selection of both bytes comes from the
  // click alone and not from dragging across them.
  sxDragSelect(ref, &at, DRAG_END, 0, 0, 0);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{1, 3}));
  // A click on the text beside it is an ordinary click.
  LongPoint on_b{frame.bottom - 2, frame.right + 6};
  sxDragSelect(ref, &on_b, DRAG_BEGIN, 0, 0, 0);
  sxDragSelect(ref, &on_b, DRAG_END, 0, 0, 0);
  EXPECT_EQ(sxNumSelections(ref), 0);
}

TEST_F(Embeds, TheCallbackIsCalledForEachEventWithItsOwnDataCarriedThroughTheStream) {
  gCalls.clear();
  gOwnDataRead.clear();
  const Rectangle size{0, 0, 10, 10};
  Put("ab");
  // With kEmbedCopied a copied range gets a new embed, which the copy and dispose steps below
  // depend on. The embed has its own callback here, with 55 as refcon.
  sxInsertEmbed(ref, Create(kEmbedOval, &size, 0, kEmbedCopied), 1, 0, &Recorder, 55, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"3:1"}));
  gCalls.clear();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  // Painting may call back several times and in an order not fixed here, so the test only looks
  // for the two events somewhere in the list.
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "2:1"), gCalls.end());
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "1:1"), gCalls.end());
  gCalls.clear();
  const SelectPair pair{1, 3};
  StylerRef clip = sxCopy(ref, &pair);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"13:1"}));  // a copy of its own, told once
  gCalls.clear();
  // The clip holds the only style using the copied embed, so disposing of the clip ends that embed
  // too. The original in the document must stay silent, hence exactly one call.
  sxDispose(clip);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"12:1"}));
  gCalls.clear();
  // The target document is new and no embed in it was given a callback, so Recorder is installed
  // in the globals for the read to find.
  sxInitEmbedProcs(globals, &Recorder, nullptr);
  const std::string bytes = Save(ref);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"14:1"}));
  gCalls.clear();
  StylerRef target = New();
  ASSERT_EQ(Read(target, bytes), 0);
  EXPECT_EQ(gOwnDataRead, "own");
  // More calls may follow the first two, so only a minimum is required. What is fixed is that the
  // own data is handed over before the second event.
  ASSERT_GE(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0], "15:1");
  EXPECT_EQ(gCalls[1], "0:1");
  sxInitEmbedProcs(globals, nullptr, nullptr);
}

TEST_F(Embeds, WhatAnEmbedKeepsByType) {
  // Type 13 holds param + 1 bytes outside the record once that is more than the record holds.
  const char* long_text = "a text of type thirteen";
  // The size follows the capacity and not the text: 60 + 1 = 61 bytes, although the text has only
  // 23 characters. The comparison below stops at the terminating zero.
  MemoryRef thirteen = Create(kEmbedTextCapacity, long_text, 60);
  EXPECT_EQ(GetByteSize(Record(thirteen).data_ref.get()), 61);
  EXPECT_EQ(std::string(static_cast<char*>(UseMemory(Record(thirteen).data_ref.get()))), long_text);
  UnuseMemory(Record(thirteen).data_ref.get());
  EXPECT_TRUE(Record(thirteen).type_word & kEmbedSpansLine);
  sxDisposeEmbed(thirteen);
  // Ten characters of type 11 stay in the record.
  MemoryRef eleven = Create(kEmbedText, "ten chars!");
  EXPECT_EQ(Record(eleven).data_ref.get(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Record(eleven).inline_data)), "ten chars!");
  sxDisposeEmbed(eleven);
  // The descent is a percentage of the height, or with a negative spec that many pixels.
  const Rectangle size{5, 5, 45, 25};
  MemoryRef quarter = Create(kEmbedOval, &size, 0, 0, 25 << 16);
  EXPECT_EQ(Record(quarter).height, 40);
  EXPECT_EQ(Record(quarter).width, 20);
  EXPECT_EQ(Record(quarter).descent, 10);
  sxDisposeEmbed(quarter);
  MemoryRef three = Create(kEmbedOval, &size, 0, 0, -(3 << 16));
  EXPECT_EQ(Record(three).descent, 3);
  sxDisposeEmbed(three);
  // Without data every type makes an empty embed (its size comes from a stream).
  for (int32_t type : {0, 5, 6, 8, 10, 11, 12, 13, 20, 1024}) {
    // A keep of 1 counts as a use by the creator, so the count is 1 although no style refers to
    // the embed yet.
    MemoryRef empty = Create(type, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(Record(empty).width, 0) << type;
    EXPECT_EQ(Record(empty).data_ref.get(), nullptr) << type;
    EXPECT_EQ(Record(empty).embed_use_count, 1) << type;
    sxDisposeEmbed(empty);
  }
}

TEST_F(Embeds, AControlIsFreedWhenItsLastStyleGoes) {
  const Rect bounds{0, 0, 100, 100};
  WindowPtr window = NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\x01w"), false, 0,
                                reinterpret_cast<WindowPtr>(-1), false, 0);
  const Rect place{10, 10, 30, 60};
  ControlHandle control = NewControl(window, &place, reinterpret_cast<const unsigned char*>("\x02ok"), false, 0, 0, 1, 0, 0);
  ASSERT_TRUE(control);
  Put("ab");
  // The text is now "a[]b", with the control at 1. Pasting a copy of all four bytes at the end
  // puts the second use at 5.
  Insert(Create(kEmbedControl, control), nullptr, 1);
  Select(0, 4);
  StylerRef clip = sxCopy(ref, nullptr);
  Select(4, 4);
  sxPaste(ref, clip, -1, 0, 0);
  sxDispose(clip);
  EXPECT_EQ(EmbedAt(doc, 1), EmbedAt(doc, 5));  // a control is shared, never copied
  // Removes the first use only. The second style still refers to the embed, so the control has to
  // stay alive.
  Delete(0, 4);
  EXPECT_TRUE(macshim::IsLiveControl(control));
  Delete(0, doc->text_size);
  // The control is checked once a character has been typed into the emptied document; the test
  // does not say whether it is freed before that.
  Type("x");
  EXPECT_FALSE(macshim::IsLiveControl(control));
  DisposeWindow(window);
}

TEST_F(Embeds, UseCountsBalanceAcrossInsertCopyPasteUndoAndDisposal) {
  // The baseline for the whole test. Every ref made from here on, by documents, embeds, clips and
  // undo records, has to be gone when the count is compared at the end.
  const int32_t before = LiveRefs();
  StylerRef other_doc = New();
  const std::vector<uint8_t> bits = Bitmap(4, 2, 8, 4, {0, 1, 2, 1, 2, 2, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF});
  {
    // Copied embeds (0x80000) and shared ones, with data of each kind of ref.
    sxInsert(other_doc, "abc", 3, 0, kInsertData, 0, 0);
    // The later inserts at 0 push this one along. The final order is picture at 0, picture ref at
    // 2, polygon at 4, "a" at 6, bitmap at 7 and "bc" at 9, which makes 11 bytes.
    sxInsertEmbed(other_doc, Create(kEmbedBitmap, bits.data(), 0, kEmbedCopied), 1, 0, nullptr, 0, 0);
    sxInsertEmbed(other_doc, Create(kEmbedPolygon, Polygon(10, 10, {{0, 0}, {9, 9}}), 0, kEmbedCopied), 0, 0, nullptr, 0, 0);
    sxInsertEmbed(other_doc, Create(kEmbedPictureRef, PictureRef(10, 10)), 0, 0, nullptr, 0, 0);
    sxInsertEmbed(other_doc, Create(kEmbedPicture, Picture(10, 10), 0, kEmbedCopied), 0, 0, nullptr, 0, 0);
    const SelectPair made{0, 11};
    StylerRef clip = sxCopy(other_doc, &made);
    // With the insertion point at 0, two pastes of the 11 bytes give three equal blocks, starting
    // at 0, 11 and 22.
    sxSetSelection(other_doc, 0, 0, 0, 0);
    sxPaste(other_doc, clip, -1, 0, 0);
    sxPaste(other_doc, clip, -1, 0, 0);
    sxDispose(clip);
    // A format change undone and redone, then its records let go.
    const SelectPair all{0, 33};
    // Prepared before the change, since it has to capture the formatting as it was. The range is
    // passed as a pointer in an integer.
    MemoryRef undo = sxPrepareUndo(other_doc, kUndoFormat, reinterpret_cast<intptr_t>(&all));
    StyleInfo bold, mask;
    std::memset(&bold, 0, sizeof bold);
    // The mask starts out selecting nothing. Only its bold entry is then set, so the change leaves
    // all other style fields as they are, the embeds among them.
    sxInitStyleMask(&mask, 0);
    bold.styles[kBold] = 1;
    mask.styles[kBold] = -1;
    sxSetStyleInfo(other_doc, &all, &bold, &mask, 0);
    // Undoing returns a record for going the other way, and undoing that one redoes the change.
    // Each record is disposed of separately, or the live refs would not balance.
    MemoryRef redo = sxUndo(other_doc, undo, 1, 0);
    ASSERT_TRUE(redo);
    MemoryRef again = sxUndo(other_doc, redo, 1, 0);
    if (again) sxDisposeUndo(again);
    sxDisposeUndo(redo);
    sxDisposeUndo(undo);
    StylerDocument* d = UseDocument(other_doc);
    EXPECT_EQ(d->text_size, 3 * (3 + 8));
    int32_t embeds_seen = 0;
    // Counts bytes and not embeds: four embeds of two bytes give 8 per block, so 24 over the three
    // blocks.
    for (int32_t i = 0; i < d->text_size; i += 1)
      if (sxStyleAtOffset(d, i)->embed_ref) embeds_seen++;
    // Each sxStyleAtOffset call above left the styles in use, so they are released the same number
    // of times.
    for (int32_t i = 0; i < d->text_size; i += 1) UnuseMemory(d->styles.get());
    EXPECT_EQ(embeds_seen, 3 * 8);
    // A copied embed is a new one with data of its own; the others are shared.
    EXPECT_NE(EmbedAt(d, 0), EmbedAt(d, 22));
    EXPECT_NE(Record(EmbedAt(d, 0)).data_ref.get(), Record(EmbedAt(d, 22)).data_ref.get());
    EXPECT_EQ(EmbedAt(d, 2), EmbedAt(d, 24));
    // One use for each block. The clip's use ended when the clip was disposed of.
    EXPECT_EQ(Record(EmbedAt(d, 2)).embed_use_count, 3);
    UnuseDocument(other_doc);
  }
  Dispose(other_doc);
  EXPECT_EQ(LiveRefs(), before);
}

TEST_F(Embeds, TwoStylesOfOneEmbedWriteOneElementAndReadBackWithBothUses) {
  for (int16_t keep : {0, 1}) {
    SCOPED_TRACE(keep);
    StylerRef source = New();
    const Rectangle size{0, 0, 12, 12};
    MemoryRef embed = Create(kEmbedOval, &size, 0, 0, 0, keep);
    sxInsertEmbed(source, embed, 0, 0, nullptr, 0, 0);
    const SelectPair first{0, 2};
    // The embed is not marked kEmbedCopied, so the pasted bytes share it. They get a style of
    // their own all the same, which is the case this test needs.
    StylerRef clip = sxCopy(source, &first);
    sxSetSelection(source, 2, 2, 0, 0);
    sxPaste(source, clip, -1, 0, 0);
    sxDispose(clip);
    StylerDocument* s = UseDocument(source);
    ASSERT_EQ(EmbedAt(s, 0), EmbedAt(s, 2));
    ASSERT_NE(sxStyleIndexAt(s, 0), sxStyleIndexAt(s, 2));
    UnuseDocument(source);
    // One use for each of the two styles, plus one when the creator keeps it: 2 or 3.
    EXPECT_EQ(Record(embed).embed_use_count, 2 + keep);
    const std::string bytes = Save(source);
    std::vector<int16_t> keys = Keys(bytes);
    // The element belongs to the embed and not to the style, so two styles must not write it
    // twice.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 20), 1);
    StylerRef target = New();
    ASSERT_EQ(Read(target, bytes), 0);
    StylerDocument* t = UseDocument(target);
    MemoryRef read = EmbedAt(t, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(EmbedAt(t, 2), read);
    EXPECT_NE(read, embed);
    // The creator's extra use is expected back as well, so with keep 1 the embed read has 3 uses
    // although only two styles refer to it.
    EXPECT_EQ(Record(read).embed_use_count, 2 + keep);
    EXPECT_EQ(Contents(read), Contents(embed));
    UnuseDocument(target);
    Dispose(target);
    Dispose(source);
  }
}

TEST_F(Embeds, EveryTypeButControlsRoundTripsThroughASavedDocument) {
  const Rectangle size{0, 0, 14, 22};
  const std::vector<uint8_t> one = Bitmap(16, 2, 1, 2, {0xF0, 0x0F, 0x0F, 0xF0});
  const std::vector<uint8_t> eight = Bitmap(4, 2, 8, 4, {0, 1, 2, 1, 2, 2, 0, 0}, {0xFF0000, 0x00FF00, 0x0000FF});
  const char data12[] = "\x01\x02\x03\x04\x05";
  // Types 5 and 11 appear twice, once for each way of holding data: a bitmap without and with
  // colours, and a text inside and outside the record.
  const std::vector<std::pair<int32_t, MemoryRef>> made = {
      {0, Create(0, &size, 2)}, {1, Create(1, &size)}, {2, Create(2, &size, (6 << 16) | 1)},
      {5, Create(5, one.data())}, {5, Create(5, eight.data())},
      {6, Create(6, Polygon(10, 10, {{0, 0}, {10, 10}}))}, {8, Create(8, Picture(20, 14))},
      {9, Create(9, enginetest::RefHolding(g, "meta file bytes"))},
      {10, Create(10, DrawingList(0, 20, {Item(1, 1, 0, Rectangle{0, 0, 12, 20}), Item(10, 0, 0, Rectangle{2, 0, 0, 0})}))},
      {11, Create(11, "short")}, {11, Create(11, "a text longer than the forty-three characters held inline")},
      {12, Create(12, data12, 5)}, {13, Create(13, "capacity", 80)}, {14, Create(14, &size)},
      {15, Create(15, enginetest::RefHolding(g, "os2"))}, {16, Create(16, enginetest::RefHolding(g, "bmp"))},
      {17, Create(17, enginetest::RefHolding(g, "ddb"))}, {20, Create(20, PictureRef(20, 14))},
      {23, Create(23, nullptr)}, {28, Create(28, "callback text")}, {32, Create(32, nullptr)},
      {35, Create(35, nullptr)}, {1024, Create(1024, nullptr)}};
  std::vector<std::string> want;
  int32_t at = 0;
  for (auto& [type, embed] : made) {
    {
      // Gives these fields values that vary with the type, so that a field lost or mixed up in the
      // stream shows. Type 8, for example, gets 2 and 1008.
      EmbedRecord* e = static_cast<EmbedRecord*>(UseMemory(embed));
      e->inline_data_2[0] = uint8_t(type % 6);
      e->refcon = 1000 + type;
      UnuseMemory(embed);
    }
    // Taken before the embed is inserted, so the later comparison also catches a change made by
    // inserting or saving.
    want.push_back(Contents(embed));
    ASSERT_NE(Insert(embed, nullptr, at), -1) << type;
    at += 2;
  }
  const std::string bytes = Save(ref);
  StylerRef target = New();
  ASSERT_EQ(Read(target, bytes), 0);
  StylerDocument* t = UseDocument(target);
  ASSERT_EQ(t->text_size, at);
  for (size_t i = 0; i < made.size(); i++) {
    // Nothing but embeds was inserted, each two bytes long and in list order, so number i lies at
    // offset 2 * i.
    MemoryRef read = EmbedAt(t, int32_t(2 * i));
    ASSERT_TRUE(read) << made[i].first;
    EXPECT_EQ(Contents(read), want[i]) << "type " << made[i].first;
    EXPECT_EQ(Record(read).embed_use_count, 1);
  }
  // Saving what was read gives the same stream again.
  UnuseDocument(target);
  // Compares the element keys and their order, not the bytes of the elements.
  EXPECT_EQ(Keys(Save(target)), Keys(bytes));
}

TEST_F(Embeds, StylesNoElementAttachedAreStripped) {
  const Rectangle size{0, 0, 10, 10};
  Put("ab");
  Insert(Create(kEmbedRect, &size), nullptr, 1);
  // Saved without its embed elements: the style's stored reference names nothing.
  MemoryRef stream = enginetest::RefHolding(g, "");
  int32_t position = 0;
  ASSERT_EQ(sxSaveDoc(ref, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0), 0);
  const std::string bare = enginetest::RefBytes(stream);
  DisposeMemory(stream);
  StylerRef target = New();
  // A missing embed element is not an error: the read succeeds and the style is repaired instead.
  ASSERT_EQ(Read(target, bare), 0);
  StylerDocument* t = UseDocument(target);
  // Copied out whole, so the styles can be released before the checks.
  const StyleInfo stripped = *sxStyleAtOffset(t, 1);
  UnuseMemory(t->styles.get());
  EXPECT_FALSE(stripped.embed_ref);
  EXPECT_EQ(stripped.embed_proc.raw, 0u);
  // The dispose proc has to be the default one again, or letting go of the style would still go to
  // the embed's own proc with no embed there.
  EXPECT_EQ(stripped.procs.slot[kStyleDisposeProc].raw, globals->default_style.procs.slot[kStyleDisposeProc].raw);
  EXPECT_EQ(stripped.char_bytes, 0);
  UnuseDocument(target);
}

// A polygon or drawing list whose record says more than it holds (a count past its points, items that
// break their sizes, bytes past the last item) is saved as the part that is sound, and that reads back.
TEST_F(Embeds, ListsThatSayMoreThanTheyHoldAreSavedAsTheirSoundPart) {
  const Rectangle r{0, 0, 5, 5};
  // The item takes 30 bytes: the fixed 28 and the two extra.
  const std::string item = Item(3, 1, 7, r, "xy");
  // Takes the bytes out of a ref and disposes of it, so the helpers that build refs can be used to
  // build plain strings.
  auto bytes_of = [&](MemoryRef data) {
    const std::string all = enginetest::RefBytes(data);
    DisposeMemory(data);
    return all;
  };
  // Polygons and drawing lists both keep their count in the last two bytes of an 8-byte header, so
  // one helper serves for both.
  auto with_count = [](std::string bytes, int16_t count) {
    std::memcpy(&bytes[6], &count, 2);
    return bytes;
  };
  const std::string two_points = bytes_of(Polygon(10, 10, {{0, 0}, {9, 9}}));
  const std::string one_item = bytes_of(DrawingList(10, 10, {item}));
  struct Case {
    const char* what;
    int32_t type;
    std::string stored, read_back;  // read_back empty: no data at all
  };
  // A polygon counting 5 would need 8 + 5 * 8 = 48 bytes but holds 24, so its count drops to 2. A
  // list stops at the first item smaller than 28 bytes or reaching past the end, and its count
  // drops to the items before it. A negative count leaves the header alone with count 0.
  const std::vector<Case> cases = {
      {"polygon counting past its points", kEmbedPolygon, with_count(two_points, 5), two_points},
      {"polygon with bytes after its points", kEmbedPolygon, two_points + "slack", two_points},
      {"polygon with a negative count", kEmbedPolygon, with_count(two_points, -1), two_points.substr(0, 6) + std::string(2, 0)},
      {"polygon shorter than its header", kEmbedPolygon, "abc", ""},
      {"list item of size 0", kEmbedDrawingList, bytes_of(DrawingList(10, 10, {item, Item(0, 0, 0, r, "", 0)})), one_item},
      {"list item of size 27", kEmbedDrawingList, bytes_of(DrawingList(10, 10, {item, Item(0, 0, 0, r, "", 27)})), one_item},
      {"list item past the end", kEmbedDrawingList, bytes_of(DrawingList(10, 10, {item, Item(0, 0, 0, r, "", 60)})), one_item},
      {"list with bytes after its items", kEmbedDrawingList, one_item + "slack", one_item},
      {"list counting past its items", kEmbedDrawingList, with_count(one_item, 4), one_item},
  };
  for (const Case& c : cases) {
    StylerRef source = New();
    ASSERT_NE(sxInsertEmbed(source, Create(c.type, enginetest::RefHolding(g, c.stored)), 0, 0, nullptr, 0, 0), -1)
        << c.what;
    const std::string saved = Save(source);
    StylerRef target = New();
    ASSERT_EQ(Read(target, saved), 0) << c.what;
    StylerDocument* t = UseDocument(target);
    MemoryRef read = EmbedAt(t, 0);
    ASSERT_TRUE(read) << c.what;
    // Data shorter than its header comes back as no ref at all, which is turned into the empty
    // string that the case expects.
    MemoryRef data = Record(read).data_ref.get();
    EXPECT_EQ(data ? enginetest::RefBytes(data) : std::string(), c.read_back) << c.what;
    UnuseDocument(target);
    Dispose(target);
    Dispose(source);
  }
}

}  // namespace
