// Walking a picture's opcode stream, shared by the players (into a port, onto a printed page): the
// version opcode, word alignment and the end opcode; the settings the stream builds up (PlayerState,
// the pen and text positions, the last rectangle, region and polygon); and the decoding of every
// drawing opcode. A player says through its hooks what a setting and a drawing mean for it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "macshim/quickdraw/PictureFormat.h"

namespace macshim::qd::pict {

class Interpreter {
 public:
  // `bytes` is the whole picture, its header first. Version 1 streams are read when `readsVersion1`.
  Interpreter(const std::vector<uint8_t>& bytes, bool readsVersion1);
  virtual ~Interpreter() = default;
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // True at the end opcode; false at the first opcode that is cut short, damaged or unknown, or that
  // a hook refuses, after Stopped has been told.
  bool Play();

 protected:
  Reader r_;
  PlayerState state_;
  Point pen_{0, 0};     // where the last line ended
  Point textAt_{0, 0};  // where the last text began

  // Records why the opcode being read fails (the first reason given holds); false.
  bool Fail(const char* what);

  // Once the version has been read, before the first opcode.
  virtual void Begin() {}
  // Why playing stopped: at byte `at`, and at opcode `op` when it got that far (-1 otherwise).
  virtual void Stopped(size_t /*at*/, const char* /*why*/, int /*op*/) {}

  // Settings, told after state_ holds them (the fill pattern only ever lives there).
  virtual void OnPenSize(Point) {}
  virtual void OnPenMode(SInt16) {}
  virtual void OnPenPat(const Pattern&) {}
  virtual void OnBackPat(const Pattern&) {}
  virtual void OnTextFont(SInt16) {}
  virtual void OnTextFace(UInt8) {}
  virtual void OnTextMode(SInt16) {}
  virtual void OnTextSize(SInt16) {}
  virtual void OnForeColor(SInt32 /*classic*/) {}
  virtual void OnBackColor(SInt32 /*classic*/) {}
  virtual void OnRGBForeColor(const RGBColor&) {}
  virtual void OnRGBBackColor(const RGBColor&) {}
  virtual void OnClip(const BandRegion&) {}
  // The origin moves by (dh, dv); each player keeps the origin as its coordinates need.
  virtual void OnOrigin(SInt16 dh, SInt16 dv) = 0;
  // A font named by the picture, its data still to be read from r_: an unknown opcode unless the
  // player looks fonts up by name.
  virtual bool OnFontName() { return Fail("unknown opcode"); }

  // Drawing; false stops the playing. `kind` is opRect, opRRect, opOval or opArc (with its angles).
  virtual bool DrawShape(uint16_t kind, Verb verb, const Rect& r, SInt16 start, SInt16 arc) = 0;
  virtual bool DrawRegion(Verb verb, const BandRegion& region) = 0;
  virtual bool DrawPoly(Verb verb, const std::vector<Point>& points, const Rect& box) = 0;
  virtual bool DrawLine(Point from, Point to) = 0;
  // `count` bytes of text at textAt_.
  virtual bool DrawText(const uint8_t* text, size_t count) = 0;
  virtual bool DrawBits(const BitsOp& bits) = 0;

 private:
  bool v2_ = true;
  bool readsVersion1_;
  std::string why_;
  Rect lastRect_{};
  BandRegion lastRgn_;
  std::vector<Point> lastPoly_;
  Rect lastPolyBox_{};

  bool Stop(size_t at, const char* why, int op = -1);
  bool ReadVersion();
  bool Step(uint16_t op);
  bool ReadPoly();
  bool ReadText();
  bool ReadBits(uint16_t op);
  Pattern ReadPattern();
  RGBColor ReadColor();
  void SetPenPat(const Pattern& p);
  void SetBackPat(const Pattern& p);
};

}  // namespace macshim::qd::pict
