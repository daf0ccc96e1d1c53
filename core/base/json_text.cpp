/*
 * Writes JSON text straight onto the end of a caller's string, so nested values need no temporary
 * strings of their own. appendJson walks the value recursively and sends keys and strings through
 * appendJsonString. Text that is not valid UTF-8, and the rarer value types, go to the library's
 * `dump` instead.
 */
#include "core/base/json_text.h"

#include <charconv>

namespace velnor {
namespace {

// Well-formed UTF-8 only (no overlong forms, surrogates or code points past U+10FFFF): exactly
// what `dump` accepts without replacing anything.
bool validUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // Reads p[1] to p[n] without a bounds check, so callers must test `left` first.
  auto tail = [&](int n) {
    for (int i = 1; i <= n; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    return true;
  };
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t left = static_cast<size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) {
      if (left < 2 || !tail(1)) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (left < 3 || !tail(2)) return false;
      // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
      // be a surrogate, as in ED A0 80 for U+D800.
      if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4 || !tail(3)) return false;
      if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

template <class N>
void appendNumber(std::string& out, N n) {
  // The longest 64-bit integer takes 20 characters, so the conversion cannot run out of room.
  // to_chars writes no terminating NUL, hence the append up to r.ptr.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  if (!validUtf8(text)) {
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  static const char* kHex = "0123456789abcdef";
  out += '"';
  // Start of the stretch not yet copied. Plain characters are only passed over and copied in one
  // piece at the next escape: for a"b, `a` is copied, then \", and the final append adds `b`.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void appendJson(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : *value.get_ptr<const Json::object_t*>()) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, key);
        out += ':';
        appendJson(out, member);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        appendJson(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      appendJsonString(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_integer:
      appendNumber(out, value.get<int64_t>());
      return;
    // Kept apart from the signed case, because values above the int64_t maximum would turn
    // negative there.
    case Json::value_t::number_unsigned:
      appendNumber(out, value.get<uint64_t>());
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    default:  // floats keep the library's own shortest form; binary and discarded are rare
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace velnor
