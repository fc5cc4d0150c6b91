// The assembler tests' in-memory build helper, compiled into the runtime tests too: the dispatch tests
// run object code built by the assembler from source.
#include "assembler/harness_support.cpp"
