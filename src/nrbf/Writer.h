// Writes an object graph as MS-NRBF, record for record as .NET's BinaryFormatter lays out the
// same graph: the header, each library once before its first class, the root and then every
// referenced object in first-reference order, a class's first object with its member names and
// types and later ones by ClassWithId, strings inline where first met and by reference after,
// value-type objects inline where first met (and by reference, should the graph share one),
// runs of nulls in arrays, MessageEnd. Object ids are numbered the way BinaryFormatter numbers
// them, so equal graphs give equal bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "nrbf/Graph.h"

namespace nrbf {

std::vector<std::uint8_t> Write(const Graph& graph);
// Appends to out (keeps its capacity for repeated saves).
void Write(const Graph& graph, std::vector<std::uint8_t>& out);

}  // namespace nrbf
