/*
 * Walks a picture's opcode stream and turns each opcode into calls on the virtual hooks a player
 * overrides. Play checks the version, calls Begin, then loops: align, read an opcode, hand it to
 * Step, and stop at the end opcode or the first failure. Step decodes operands through the bounded
 * reader r_, keeps what later opcodes build on (state_, the pen and text positions, the last
 * rectangle, region and polygon), and only then calls the hook. Reads report trouble through
 * r_.failed, while Fail keeps a reason in why_; Play looks at both after each step.
 */
#include "macshim/quickdraw/PictureInterpreter.h"

#include <cstring>

namespace macshim::qd::pict {

// The reader only points into `bytes`, so the vector must outlive the interpreter, and it must
// hold at least the Picture header that reading starts behind.
Interpreter::Interpreter(const std::vector<uint8_t>& bytes, bool readsVersion1) : readsVersion1_(readsVersion1) {
  r_.data = bytes.data();
  r_.size = bytes.size();
  r_.at = sizeof(Picture);
}

bool Interpreter::Play() {
  if (!ReadVersion()) return Stop(0, "no picture version opcode");
  Begin();
  for (;;) {
    // A one-byte operand leaves the position odd: an opTxFace at 12 has its data at 14 and ends at
    // 15, so the pad byte is skipped and the next opcode is read at 16.
    if (v2_ && (r_.at & 1)) r_.Skip(1);
    const size_t at = r_.at;
    const uint16_t op = v2_ ? r_.U16() : r_.U8();
    if (r_.failed) return Stop(at, "picture ends before its end opcode");
    if (op == opEndPic) return true;
    why_.clear();
    // Many cases in Step return true without checking their reads, so r_.failed is tested here; a
    // setting hook may by then have been given zeros.
    if (!Step(op) || r_.failed) return Stop(at, why_.empty() ? "opcode cut short" : why_.c_str(), op);
  }
}

bool Interpreter::Fail(const char* what) {
  if (why_.empty()) why_ = what;
  return false;
}

bool Interpreter::Stop(size_t at, const char* why, int op) {
  Stopped(at, why, op);
  return false;
}

bool Interpreter::ReadVersion() {
  if (!r_.Has(2)) return false;
  // The bytes are peeked at, not consumed, so a version 2 stream, which begins 0x00 0x11, still
  // reaches the test below from its start.
  if (readsVersion1_ && r_.data[r_.at] == 0x11 && r_.data[r_.at + 1] == 0x01) {
    v2_ = false;
    r_.Skip(2);
    return true;
  }
  return r_.Has(4) && r_.U16() == opVersion && r_.U16() == 0x02FF;
}

Pattern Interpreter::ReadPattern() {
  Pattern p = kBlackPattern;
  if (const uint8_t* bytes = r_.Take(8)) std::memcpy(p.pat, bytes, 8);
  return p;
}

RGBColor Interpreter::ReadColor() {
  RGBColor c;
  c.red = r_.U16();
  c.green = r_.U16();
  c.blue = r_.U16();
  return c;
}

void Interpreter::SetPenPat(const Pattern& p) {
  state_.pnPat = p;
  OnPenPat(p);
}

void Interpreter::SetBackPat(const Pattern& p) {
  state_.bkPat = p;
  OnBackPat(p);
}

bool Interpreter::ReadPoly() {
  const uint16_t size = r_.U16();
  const Rect box = r_.Rectangle();
  // The size counts itself and the box (10 bytes), then 4 per point: 26 means 4 points. Everything
  // is checked before lastPoly_ is cleared, so a damaged polygon leaves the remembered one whole.
  if (r_.failed || size < 10 || (size - 10) % 4 || !r_.Has(size - 10u)) return Fail("polygon damaged or cut short");
  lastPoly_.clear();
  for (size_t i = 0; i < (size - 10u) / 4; ++i) lastPoly_.push_back(r_.Pt());
  lastPolyBox_ = box;
  return true;
}

bool Interpreter::ReadText() {
  const uint8_t count = r_.U8();
  const uint8_t* text = r_.Take(count);
  return text && DrawText(text, count);
}

bool Interpreter::ReadBits(uint16_t op) {
  BitsOp bits;
  // Of the bits opcodes the odd ones carry a mask region, which is why `op & 1` is passed as
  // withRegion.
  const bool direct = op == opDirectBitsRect || op == opDirectBitsRgn;
  // The rows of opcodes 0x90 and 0x91 are never packed.
  if (!ReadBitsOp(r_, direct, op & 1, op != opBitsRect && op != opBitsRgn, &bits, &why_)) return false;
  return DrawBits(bits);
}

bool Interpreter::Step(uint16_t op) {
  if (op >= opRect && op <= opArc + 0x0C) {
    // The low digit holds the verb, plus 8 to reuse the last rectangle: 0x3B is group 0x30, verb
    // 3, no rectangle read. An arc's angles follow in either form. Digits 5 to 7 and 13 to 15 fall
    // through to the reserved opcodes.
    const int group = op & 0xF0, inGroup = op & 0x0F;
    if (inGroup < 5 || (inGroup >= 8 && inGroup < 0x0D)) {
      Rect r = lastRect_;
      if (inGroup < 5) r = r_.Rectangle();
      SInt16 start = 0, arc = 0;
      if (group == opArc) {
        start = r_.S16();
        arc = r_.S16();
      }
      if (r_.failed) return false;
      lastRect_ = r;
      return DrawShape(uint16_t(group), Verb(inGroup & 7), r, start, arc);
    }
  }
  if (op >= opPoly && op <= opSamePoly + 4 && ((op & 0x0F) < 5 || (op & 0x0F) >= 8)) {
    if (op < opSamePoly && !ReadPoly()) return false;
    return DrawPoly(Verb(op & 7), lastPoly_, lastPolyBox_);
  }
  if (op >= opRgn && op <= opSameRgn + 4 && ((op & 0x0F) < 5 || (op & 0x0F) >= 8)) {
    if (op < opSameRgn && !ReadRegion(r_, &lastRgn_)) return Fail("region damaged or cut short");
    return DrawRegion(Verb(op & 7), lastRgn_);
  }
  switch (op) {
    case opNop:
    case opHiliteMode:
    case opDefHilite: return true;
    case opClip: {
      BandRegion clip;
      if (!ReadRegion(r_, &clip)) return Fail("clip region damaged or cut short");
      state_.clip = std::move(clip);
      OnClip(state_.clip);
      return true;
    }
    case opBkPat: SetBackPat(ReadPattern()); return true;
    case opPnPat: SetPenPat(ReadPattern()); return true;
    case opFillPat: state_.fillPat = ReadPattern(); return true;
    case opBkPixPat:
    case opPnPixPat:
    case opFillPixPat: {
      Pattern p;
      if (!ReadPixPat(r_, &p, &why_)) return false;
      if (op == opBkPixPat) SetBackPat(p);
      if (op == opPnPixPat) SetPenPat(p);
      if (op == opFillPixPat) state_.fillPat = p;
      return true;
    }
    case opTxFont: OnTextFont(state_.txFont = r_.S16()); return true;
    case opTxFace: OnTextFace(state_.txFace = r_.U8()); return true;
    case opTxMode: OnTextMode(state_.txMode = r_.S16()); return true;
    case opTxSize: OnTextSize(state_.txSize = r_.S16()); return true;
    case opSpExtra: r_.Skip(4); return true;
    case opTxRatio: r_.Skip(8); return true;
    case opPnLocHFrac:
    case opChExtra: r_.Skip(2); return true;
    case opPnSize: OnPenSize(state_.pnSize = r_.Pt()); return true;
    case opPnMode: OnPenMode(state_.pnMode = r_.S16()); return true;
    case opOvSize: state_.ovSize = r_.Pt(); return true;
    case opOrigin: {
      // Horizontal comes first here, unlike a Point, which is stored vertical first.
      const SInt16 dh = r_.S16(), dv = r_.S16();
      OnOrigin(dh, dv);
      return true;
    }
    case opFgColor:
    case opBkColor: {
      const SInt32 color = SInt32(r_.U32());
      (op == opFgColor ? state_.fore : state_.back) = ClassicColor(color);
      op == opFgColor ? OnForeColor(color) : OnBackColor(color);
      return true;
    }
    case opRGBFgCol: OnRGBForeColor(state_.fore = ReadColor()); return true;
    case opRGBBkCol: OnRGBBackColor(state_.back = ReadColor()); return true;
    case opHiliteColor:
    case opOpColor: r_.Skip(6); return true;
    case opVersion: r_.Skip(v2_ ? 2 : 1); return true;
    case opHeader: r_.Skip(24); return true;
    case opLine:
    case opLineFrom:
    case opShortLine:
    case opShortLineFrom: {
      const Point from = op == opLine || op == opShortLine ? r_.Pt() : pen_;
      Point to;
      if (op == opLine || op == opLineFrom) {
        to = r_.Pt();
      } else {
        // The offsets are signed bytes, horizontal first: from h 20, v 10 the bytes 05 FE lead to
        // h 25, v 8.
        const int8_t dh = int8_t(r_.U8()), dv = int8_t(r_.U8());
        to = Point{SInt16(from.v + dv), SInt16(from.h + dh)};
      }
      if (r_.failed) return false;
      pen_ = to;
      return DrawLine(from, to);
    }
    case opLongText: textAt_ = r_.Pt(); return ReadText();
    // The offset is an unsigned byte added to where the last text began, not to where it ended.
    case opDHText: textAt_.h = SInt16(textAt_.h + r_.U8()); return ReadText();
    case opDVText: textAt_.v = SInt16(textAt_.v + r_.U8()); return ReadText();
    case opDHDVText:
      textAt_.h = SInt16(textAt_.h + r_.U8());
      textAt_.v = SInt16(textAt_.v + r_.U8());
      return ReadText();
    case opFontName: return OnFontName();
    case opBitsRect:
    case opBitsRgn:
    case opPackBitsRect:
    case opPackBitsRgn:
    case opDirectBitsRect:
    case opDirectBitsRgn: return ReadBits(op);
    case opShortComment: r_.Skip(2); return true;
    case opLongComment: {
      r_.Skip(2);
      r_.Skip(r_.U16());
      return true;
    }
    default: {
      size_t length = 0;
      if (!ReservedLength(op, r_, &length)) return Fail("unknown opcode");
      r_.Skip(length);
      return true;
    }
  }
}

}  // namespace macshim::qd::pict
