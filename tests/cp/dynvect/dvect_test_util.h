// SPDX-License-Identifier: MIT
// Small builders and probes shared by the vector store tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cp/dynvect/dvect.h"

namespace orb::test {

using Bytes = std::vector<uint8_t>;

// Runs fn and returns what it printed to std::cout.
inline std::string CaptureCout(const std::function<void()>& fn) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    try {
        fn();
    } catch (...) {
        std::cout.rdbuf(old);
        throw;
    }
    std::cout.rdbuf(old);
    return out.str();
}

// The DVectError code fn throws, or -1 when it throws nothing.
inline int64_t ErrorCode(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const DVectError& e) {
        return e.Code;
    }
    return -1;
}

// Sets top entry `index` of a two-level store to the last-level element `data`.
inline void SetTop(DVect& d, int32_t index, const Bytes& data) {
    d.Reset();
    d.SetBlock(data.data(), static_cast<int32_t>(data.size()));
    d.SetRef(index);
    d.CheckOrder();
}

// The bytes of the element a reference names (editable form: from its length word).
inline Bytes Content(uint32_t ref) {
    if (ref == 0) return {};
    int32_t n;
    std::memcpy(&n, ArenaBase + ref - 4, 4);
    return Bytes(ArenaBase + ref, ArenaBase + ref + n);
}

// Top entry i of a store.
inline uint32_t Top(const DVect& d, int32_t i) {
    return d.First->NGetRef(i);
}

inline std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// The DBase indices of a level's elements, as their contents in order.
inline std::vector<Bytes> Elements(const DVectLevel& l) {
    std::vector<Bytes> out;
    for (int32_t i = 0; i < l.DBase_Len; ++i) out.push_back(Content(l.DBRef(i)));
    return out;
}

inline Bytes Refs(std::initializer_list<uint32_t> refs) {
    Bytes b(refs.size() * 4);
    size_t k = 0;
    for (uint32_t r : refs) std::memcpy(b.data() + 4 * k++, &r, 4);
    return b;
}

// A stream buffer over bytes in memory that cannot seek, as a pipe: its stream cannot tell its size.
class PipeSource : public std::streambuf {
  public:
    explicit PipeSource(std::string data) : Data(std::move(data)) {
        setg(Data.data(), Data.data(), Data.data() + Data.size());
    }

  private:
    std::string Data;
};

}  // namespace orb::test
