// <regex> for tests. Its automaton trips g++ 12's -Wmaybe-uninitialized (a false positive) in the
// sanitised -O1 test build, so the warning is off while the header's templates are read.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
