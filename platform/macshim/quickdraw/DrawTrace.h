// A drawing trace: while a caller (a test) has it on, the drawing calls that reach a port — text,
// lines, and rectangles painted, erased, inverted or framed — are written down as short lines such as
// "text 10,20 abc", "line 10,21 +5,+0" or "erase 0,0,10,300" (h,v and top,left,bottom,right).
#pragma once
#include <string>
#include <vector>

namespace macshim {

void BeginDrawTrace();
// The calls recorded since BeginDrawTrace; the trace is off again.
std::vector<std::string> EndDrawTrace();
bool DrawTraceOn();
void TraceDrawCall(const std::string& line);

}  // namespace macshim
