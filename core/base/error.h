#pragma once
// A failed operation throws `velnor::Error`. Its message is the text the writer (or the page)
// sees, handed over unchanged; the kind lets callers tell families of failure apart.
#include <stdexcept>
#include <string>

namespace velnor {

class Error : public std::runtime_error {
 public:
  enum class Kind { Database, InvalidArgument, NotFound, Io, Permission, Format, Network };

  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  static Error database(const std::string& m) { return {Kind::Database, m}; }
  static Error invalidArgument(const std::string& m) { return {Kind::InvalidArgument, m}; }
  static Error notFound(const std::string& m) { return {Kind::NotFound, m}; }
  static Error io(const std::string& m) { return {Kind::Io, m}; }
  static Error permission(const std::string& m) { return {Kind::Permission, m}; }
  static Error format(const std::string& m) { return {Kind::Format, m}; }
  static Error network(const std::string& m) { return {Kind::Network, m}; }

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace velnor
