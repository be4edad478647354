#pragma once
// Text encodings: conversion between the program's UTF-8 strings and the bytes of a file or stream,
// and recognition of byte-order marks.

#include "runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class TEncoding {
  public:
    virtual ~TEncoding() = default;
    TEncoding(const TEncoding&) = delete;
    TEncoding& operator=(const TEncoding&) = delete;

    // UTF-8 with the byte-order mark EF BB BF.
    static const TEncoding& UTF8();
    // The platform default: UTF-8 without a byte-order mark.
    static const TEncoding& Default();
    // UTF-16 little endian, mark FF FE.
    static const TEncoding& Unicode();
    // UTF-16 big endian, mark FE FF.
    static const TEncoding& BigEndianUnicode();
    // RFC 2152, no byte-order mark.
    static const TEncoding& UTF7();
    // 7-bit ASCII; anything else becomes "?".
    static const TEncoding& ASCII();

    virtual TBytes GetPreamble() const = 0;
    virtual TBytes GetBytes(std::string_view utf8) const = 0;
    virtual std::string GetString(const uint8_t* data, size_t size) const = 0;
    std::string GetString(const TBytes& bytes) const { return GetString(bytes.data(), bytes.size()); }
    virtual std::string Name() const = 0;

    // The encoding whose byte-order mark starts data, with the mark's length; nullptr when none does.
    static const TEncoding* DetectPreamble(const uint8_t* data, size_t size, size_t& preambleLength);
    // Whether data starts with this encoding's byte-order mark (false for an encoding without one).
    bool StartsWithPreamble(const uint8_t* data, size_t size) const;

  protected:
    TEncoding() = default;
};

} // namespace vx
