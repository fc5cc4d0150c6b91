// What the printing files share: the object table, the page geometry and the session's document.
#pragma once
#include <memory>
#include <string>

#include "macshim/printing/Printing.h"

namespace macshim::printing {

enum class ObjectKind { Session, PageFormat, PrintSettings };

// A document being printed (PrintSession.cpp).
struct Document;
void DiscardDocument(std::unique_ptr<Document>& document);

struct PrintObject {
  PrintObject();  // both made where a document is a complete type
  ~PrintObject();
  ObjectKind kind;
  int32_t references = 1;
  PageFormatData format;
  PrintSettingsData settings;
  std::string outputFile;  // print settings: their own output file, never flattened
  OSStatus sessionError = noErr;
  std::unique_ptr<Document> document;  // a session's open document
};

// The live object of that kind behind a reference, or nil.
PrintObject* Find(const void* reference, ObjectKind kind);
// A new object with one reference; nil when the arena has no room for its reference.
const void* NewObject(ObjectKind kind, PrintObject** made);
// Drops every object, discarding open documents.
void ForgetObjects();

bool ValidPageFormat(const PageFormatData& format);
bool ValidPrintSettings(const PrintSettingsData& settings);
bool ValidResolution(double res);

// A page format's sheet as it prints: turned for the orientation.
struct PageGeometry {
  double paperWidth;  // points
  double paperHeight;
  double marginTop;  // points, from the turned sheet's top and left
  double marginLeft;
  double pageWidth;  // the printable area, points
  double pageHeight;
  double hRes;
  double vRes;
  Rect pageRect;  // the printable area in dots, top-left 0,0: the printing port's bounds
};
PageGeometry GeometryOf(const PageFormatData& format);

// The job's name with "Untitled" for none.
std::string JobNameOf(const PrintSettingsData& settings);

}  // namespace macshim::printing

namespace macshim {
// The presenter, the queued answers and the record of shown dialogs forgotten.
void ResetPrintDialogs();
}  // namespace macshim
