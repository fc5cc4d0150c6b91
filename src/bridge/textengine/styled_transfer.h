// Styled text in and out of text-engine documents for the object code: the transfer block it keeps in its
// own storage (styled_transfer.cpp), and the scrap (styled_scrap.cpp).
//
// The transfer block, one run of bytes:
//
//   text       N bytes   the document's text, every byte in offset order (N >= 1)
//   document   D bytes   the document stream as the globals' file handlers write it, then the end element;
//                        each text element (key 2, one per text block, element info = the block's first
//                        offset) carries only the block's length, 4 bytes, most significant first
//   length     4 bytes   N, most significant first
//   signature  4 bytes   55 AA 55 AA
//
// A block is read as one only when it is longer than 20 bytes, ends in the signature, 8 <= N + 8 <= its
// length, and its document part is framed whole: element headers from N on, the first end element ending
// where the length begins. The text elements then take their bytes from the front, never past N. A block without the signature is plain text. A block with the signature that fails these checks,
// or whose document does not read, changes nothing: the block comes from a file, and a damaged one must
// not turn into text or a half-read document.
//
// The private scrap flavor 'STLR': the document stream with the standard handlers (text elements carry the
// text), without the end element. It lives only in PrivateScrap, beside a copy of the plain text that also
// goes to the system scrap as 'TEXT'.
//
// Both transfer calls leave the globals with the standard handler set, whatever handlers the object code
// had installed.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"
#include "textengine/core/memory.h"
#include "textengine/core/records.h"

namespace bridge {

constexpr OSType kStyledFlavor = FourCharCode("STLR");

// The transfer block of document, in a new ref of 1-byte records that the caller disposes of; nil for a
// document without text, and when the text cannot be copied or the document cannot be written whole.
// The third argument is not used.
textengine::MemoryRef GrabStylerData(textengine::StylerRef document, textengine::StylerGlobals* globals,
                                     int32_t unused);
// Puts length bytes at data into document: a transfer block replaces its contents, any other bytes are
// inserted as text at the selection. The caller keeps its data.
void PutStylerData(textengine::StylerRef document, textengine::MemoryGlobals* mem_globals, const void* data,
                   int32_t length);

// Publishes a document (type 'STLR') as 'STLR' in PrivateScrap and its single-byte text as 'TEXT' on both
// scraps; for any other type, reference is a handle whose bytes go to the system scrap as 'PICT'. Neither
// clears a scrap first.
void PutToScrap(textengine::MemoryGlobals* mem_globals, Handle reference, OSType type);
// The flavor the scrap offers: 'STLR' while the system scrap is the one the last PutToScrap of a document
// wrote, or its text is that document's (line ends aside), or it has empty text; else 'PICT', 'TEXT' or 0.
OSType ScrapAvailable();
// What ScrapAvailable chose, stored through type (0 when nothing usable is there), as a new document for
// 'STLR' and a new handle of the flavor's bytes for 'PICT' and 'TEXT'; nil for 0. A styled flavor that
// does not read gives way to what the system scrap holds.
Handle ReturnCurrentScrap(textengine::StylerGlobals* globals, textengine::MemoryGlobals* mem_globals, OSType* type);

// The document's text in a new ref of 1-byte records, as sxCopyText gives it over the whole text with data
// type 0 (all of it) or 1 (single_byte_only: the pieces whose style keeps one byte per character, so not
// the bytes standing for embedded objects); nil when it cannot be copied or document is none.
textengine::MemoryRef CopyOfDocumentText(textengine::StylerRef document, bool single_byte_only);

// The key-2 file handlers a transfer installs for the length of one write or read.
// Writes the length of the block beginning at *element_info as the element's 4 bytes.
int16_t WriteTextBlockLength(textengine::StylerDocument* doc, int16_t key, textengine::MemoryRef scratch,
                             int32_t* element_info, void* extra, int32_t* size_estimate);
// Fills the next text block of the document being read (a new one after the last when there is none) with
// the element's length of bytes from the head of the block being read, and moves the cursor past them; the
// element must begin (*element_info) where the text taken so far ends.
int16_t ReadTextBlockFromHead(textengine::StylerDocument* doc, int16_t key, textengine::MemoryRef data,
                              int32_t* element_info, void* extra, int32_t* data_size);

}  // namespace bridge
