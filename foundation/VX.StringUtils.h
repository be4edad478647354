#pragma once
// Natural-order comparison of names: numbers inside a text compare by value, so "Profile 2" comes
// before "Profile 10".

#include <string>

namespace vx {

class TStringList;

// -1, 0 or 1 as s1 comes before, equals or comes after s2. Other characters compare by UTF-16 code unit
// (letter case counts); of two equal numbers the one written with fewer characters (leading blanks
// included) comes first.
int CompareStringsNatural(const std::string& s1, const std::string& s2);
// Custom-sort callback for a string list.
int StringListCompareNatural(TStringList& list, int index1, int index2);

} // namespace vx
