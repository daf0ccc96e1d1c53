#pragma once
// ZIP archives in memory, for the Word, EPUB and backup formats (libzip underneath).
//
// The writer adds entries in the order given; before a file whose folder has no entry yet it
// writes that folder's directory entry ("word/", then "word/_rels/"…), as word processors and
// e-readers expect. Every entry carries one instant in its DOS date and time fields, in UTC.
// Not thread-safe; one archive per object.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.h"

typedef struct zip zip_t;

namespace velnor {

class ZipWriter {
 public:
  enum class Method { Stored, Deflated };

  explicit ZipWriter(TimePoint stamp);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds a file; DEFLATE uses the library's default level. Throws Error::format on failure.
  void add(const std::string& name, std::string bytes, Method method = Method::Deflated);
  // The finished archive. The writer cannot be used afterwards.
  std::string finish();

 private:
  void addDirectory(const std::string& name);
  void stamp(int64_t index);

  zip_t* zip_ = nullptr;
  struct SourceHolder;
  std::unique_ptr<SourceHolder> source_;
  uint16_t dosTime_ = 0;
  uint16_t dosDate_ = 0;
  std::set<std::string> directories_;
  bool finished_ = false;
};

// One entry as the archive describes it.
struct ZipEntryInfo {
  std::string name;
  bool deflated = false;  // false: stored
  uint64_t size = 0;
};

class ZipReader {
 public:
  // Throws Error::format("The file is not a ZIP archive.") when the bytes are not one.
  explicit ZipReader(std::string bytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  std::vector<ZipEntryInfo> entries() const;
  // The entry's content, or nothing when there is no such entry. Throws Error::format naming the
  // entry when it cannot be read (damaged data, unknown compression).
  std::optional<std::string> read(const std::string& name) const;
  // The entry's content as a stream that inflates as it is read, or nothing when there is no
  // such entry. It never yields more than the entry declares: an entry declared larger than
  // `limit` throws Error::format ("The archive entry \"x\" is larger than …") before anything
  // is inflated, and reading throws Error::format when the inflated bytes pass the declared
  // size, fall short of it, or are damaged. The stream must not outlive the reader.
  std::unique_ptr<std::streambuf> stream(const std::string& name, uint64_t limit) const;
  // The size the entry declares, or nothing when there is no such entry.
  std::optional<uint64_t> declaredSize(const std::string& name) const;

 private:
  std::string bytes_;
  zip_t* zip_ = nullptr;
};

// "512 MB" for a limit given in bytes (whole binary megabytes, as file managers count them).
std::string megabytes(uint64_t bytes);

// DOS date and time fields for an instant, in UTC (years before 1980 clamp to 1980-01-01).
void dosDateTime(TimePoint t, uint16_t& dosTime, uint16_t& dosDate);

}  // namespace velnor
