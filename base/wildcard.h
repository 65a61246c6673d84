// Wildcard patterns, the one way the program matches them: file names in a
// search, and printer models in the table that chooses a definition.
#ifndef VESK_BASE_WILDCARD_H_
#define VESK_BASE_WILDCARD_H_

#include <cstdint>
#include <string_view>

// Whether [...] in a pattern stands for one of a set of characters (a model
// pattern) or for itself (a file name, where brackets are ordinary).
enum class BracketSets : uint8_t {
  kLiteral,
  kSets,
};

// Whether |text| matches |pattern| whole, ignoring ASCII case: * stands for
// any run of characters and ? for one; with BracketSets::kSets, [...] for one
// of a set (a-z ranges), a [ without its ] being an ordinary character.
// Goes back only to the last *, so it stays linear in practice.
bool wildcard_match(std::string_view pattern, std::string_view text,
                    BracketSets sets = BracketSets::kLiteral);

// The file search's rule: a pattern that ends in ".*" also takes a name
// without any dot when the name matches the pattern without that ending, so
// that "*.*" takes every name.
bool file_pattern_matches(std::string_view pattern, std::string_view name);

#endif  // VESK_BASE_WILDCARD_H_
