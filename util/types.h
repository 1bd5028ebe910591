#pragma once
// Shared value types of the whole system.
#include <cstdint>
#include <string>
#include <vector>

// Int of the data model: every count, address and register is signed 64-bit.
using Int = int64_t;
// A byte array: text in it is Latin-1 (one byte per character) unless stated.
using Bytes = std::vector<uint8_t>;

// Wrap-around arithmetic on Int without signed overflow.
constexpr Int u_WrapAdd(Int a, Int b) { return static_cast<Int>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
constexpr Int u_WrapSub(Int a, Int b) { return static_cast<Int>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
constexpr Int u_WrapMul(Int a, Int b) { return static_cast<Int>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
