// <regex> for the tests, without a false alarm: built with
// -fsanitize=address, GCC 12 warns -Wmaybe-uninitialized inside
// libstdc++'s std::function where std::regex compiles a pattern. The
// warning concerns the library's own code, so it is silenced for that header
// alone.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <functional>
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
