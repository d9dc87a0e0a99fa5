#pragma once
// The edits as a JSON file that scripts can write too: an array of objects
// (or {"edits": [...]}), one per edit, with exactly the fields its operation
// takes:
//   {"op": "move_provinces", "provinces": [..], "state": N}
//   {"op": "new_state", "provinces": [..]}
//   {"op": "merge_states", "states": [..]}
//   {"op": "split_state", "state": N}
//   {"op": "set_owner", "states": [..], "country": "TAG"}
//   {"op": "new_country", "states": [..], "name": ".."}
//   {"op": "set_capital", "country": "TAG", "state": N}
//   {"op": "rename_state", "state": N, "name": ".."}
//   {"op": "rename_country", "country": "TAG", "name": ".."}
//   {"op": "set_colour", "country": "TAG", "colour": [r, g, b]}
#include "core/WorldEdit.h"

#include <string>
#include <vector>

namespace vm {

// The list as a JSON array, one edit a line; ParseEdits reads it back equal.
std::string EditsToJson(const std::vector<WorldEdit>& edits);

// Reads a whole file's text. On a fault (malformed JSON, an unknown
// operation or field, a missing or wrong value, an id below 1, a tag or name
// the game cannot take) returns false with a message naming the edit (from 1)
// and its operation, and leaves edits untouched.
bool ParseEdits(const std::string& text, std::vector<WorldEdit>& edits, std::string& error);

// Reads the file at path (local 8-bit encoding) and parses it; a file that
// cannot be read is an error too.
bool ReadEditsFile(const std::string& path, std::vector<WorldEdit>& edits, std::string& error);

// A name the files can carry: for a state, 1 to 64 bytes of UTF-8 without
// quotes, backslashes or control characters, no blank at either end; for a
// country, it becomes a file name too: 1 to 40 ASCII letters, digits, blanks,
// hyphens and apostrophes, starting with a letter, no blank at the end.
// Empty when fine, else why not.
std::string StateNameProblem(const std::string& name);
std::string CountryNameProblem(const std::string& name);

} // namespace vm
