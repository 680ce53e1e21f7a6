// Reads one MS-NRBF object graph from bytes. Bytes after MessageEnd are ignored.
//
// The reader trusts nothing: every length and count is checked against the bytes left and the
// limits before anything is allocated, and any fault raises nrbf::Error naming the offset,
// the record kind and what was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "nrbf/Graph.h"

namespace nrbf {

struct ReadLimits {
    // Member values, array elements and strings over the whole graph. Runs of nulls let a few
    // bytes declare huge arrays, so the count is bounded apart from the stream's size.
    std::size_t maxValues = std::size_t{1} << 20;
    // Records nested inline inside one another (value-type members).
    int maxDepth = 64;
};

struct ReadResult {
    Graph graph;
    std::size_t consumed = 0;  // bytes up to and including MessageEnd
};

Graph Read(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});
ReadResult ReadWithSize(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace nrbf
