// A JSON view of an object graph, for inspecting save files and writing them by hand.
//
// Shape: {"libraries": [names], "root": value}. A class object is a JSON object with "$class",
// "$library" (index into libraries, null for a system class) and its members in stream order;
// a single-dimension array is a JSON array; other arrays are {"$lengths", "$lowerBounds",
// "$items"}. Strings, numbers, booleans and null are themselves; primitives JSON cannot tell
// apart are tagged: {"$char": "x"}, {"$decimal": "1.5"}, {"$timeSpan": n}, {"$dateTime": n},
// and {"$single"|"$double": "NaN"|"Infinity"|"-Infinity"} for the non-finite. An object met
// more than once carries "$id" where first printed and is {"$ref": id} afterwards. A member
// whose name starts with '$' is printed with one more in front ("$$single"), so no member is
// taken for a tag.
//
// What the stream declares goes along, so writing the JSON back gives the same records: the
// first object of a class record with member types gives them in "$types", by member name
// (a primitive by name, "String", "Object", "Object[]", "String[]", "Int32[]", {"$systemClass":
// name} or
// {"$class": name, "$library": index}); later objects without "$types" share that record. An
// array other than a plain object array names its record in "$record" ("BinaryArray",
// "ArraySinglePrimitive", "ArraySingleString") and its element type in "$type". Values of
// members and elements declared primitive are converted to that type when exact. Equal
// strings are built as one string object.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "nrbf/Graph.h"

namespace nrbf {

nlohmann::ordered_json ToJson(const Graph& graph);
// Builds a graph from that shape; numbers become Int32 when they fit, else Int64 or UInt64,
// and Double when fractional. A class without "$library" (hand-written JSON) goes into
// `defaultLibrary`, or is a system class when that is empty; "$library": null is a system
// class. Fails (nrbf::Error, with the JSON path) on anything else.
Graph FromJson(const nlohmann::ordered_json& json, std::string_view defaultLibrary = {});

}  // namespace nrbf
