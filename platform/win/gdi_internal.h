// What the GDI files share: the table of objects behind the 32-bit tokens.
#pragma once
#include <memory>
#include <vector>

#include "win/gdi.h"

namespace win::gdi {

enum class Kind { Bitmap, Palette, EnhMetafile, Metafile };

struct Object {
  Kind kind;
  // A bitmap: its rows as made, with its colour table.
  DibLayout layout;
  std::vector<uint8_t> colors;  // RGBQUADs
  std::vector<uint8_t> rows;
  // A palette.
  std::vector<PALETTEENTRY> entries;
  // A metafile: its settings and the pixels drawn into it.
  MetafileFacts facts;
  std::vector<uint32_t> pixels;
};

// A new object's token; nil when no token is left.
void* Add(std::unique_ptr<Object> object);
// The live object of that kind behind a token, or nil.
Object* Find(const void* token, Kind kind);
Object* FindAny(const void* token);
void Remove(const void* token);
void RemoveAll();

// Metafile device contexts (metafiles.cpp).
void ResetMetafileContexts();

}  // namespace win::gdi
