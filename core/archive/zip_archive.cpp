/*
 * Writes and reads ZIP archives held wholly in memory, through libzip. The writer collects entries
 * with add, which creates the folders on their path, and finish closes the archive and returns its
 * bytes; after that it takes no more. The reader keeps the archive's bytes for as long as it lives
 * and gives out an entry either whole or as a stream that inflates piece by piece. Both ways hold
 * an entry to the size it declares. Failures are thrown as format errors, while a missing entry is
 * reported by an empty result.
 */
#include "core/archive/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <deque>

#include "core/base/error.h"

namespace velnor {
namespace {

// Copies the text before zip_error_fini, which may free the memory it points to. The error is
// finished here, so a caller must not finish it again.
std::string zipMessage(zip_error_t* error) {
  std::string message = zip_error_strerror(error);
  zip_error_fini(error);
  return message;
}

// The text belongs to the archive, so it has to be copied out before the archive is discarded.
std::string archiveMessage(zip_t* zip) {
  return zip_error_strerror(zip_get_error(zip));
}

// Inflates one entry on demand, holding it to its declared size.
class EntryStreambuf : public std::streambuf {
 public:
  // Takes ownership of the open entry and closes it on destruction.
  EntryStreambuf(zip_file_t* file, std::string name, uint64_t declared)
      : file_(file), name_(std::move(name)), declared_(declared) {}
  ~EntryStreambuf() override { zip_fclose(file_); }

 protected:
  // Refills the buffer once it has been read through. With 10 bytes declared, the first call asks
  // for 11 and gets 10, and the second asks for 1. No byte then means a clean end; one more byte
  // makes 11 and is refused.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Once the end has been reached, later calls answer without touching the entry again.
    if (done_) return traits_type::eof();
    // One byte more than the declared size may be asked for, to notice an entry that is longer.
    uint64_t wanted =
        std::min<uint64_t>(sizeof buffer_, declared_ - std::min(read_, declared_) + 1);
    zip_int64_t n = zip_fread(file_, buffer_, wanted);
    if (n < 0)
      throw Error::format("The archive entry \"" + name_ +
                          "\" is damaged: " + zip_error_strerror(zip_file_get_error(file_)));
    read_ += static_cast<uint64_t>(n);
    if (read_ > declared_)
      throw Error::format("The archive entry \"" + name_ + "\" is larger than its declared size.");
    if (n == 0) {
      done_ = true;
      // An early end is an error, so a truncated entry is not taken for a complete one.
      if (read_ < declared_)
        throw Error::format("The archive entry \"" + name_ +
                            "\" is damaged: it is shorter than its declared size.");
      return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  zip_file_t* file_;
  std::string name_;
  uint64_t declared_;
  uint64_t read_ = 0;
  bool done_ = false;
  char buffer_[1 << 16];
};

}  // namespace

// Rounds down to whole mebibytes: 1,572,864 bytes give "1 MB".
std::string megabytes(uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

// Packs a UTC time into the two 16-bit fields of a ZIP entry. 2024-03-15 13:45:30 gives the time
// 13<<11 | 45<<5 | 15 = 28079 and the date 44<<9 | 3<<5 | 15 = 22639. Seconds are kept in steps of
// two, so 31 is stored as 30.
void dosDateTime(TimePoint t, uint16_t& dosTime, uint16_t& dosDate) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  // The format counts years from 1980, so an earlier time becomes midnight on 1 January 1980.
  if (utc.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  dosTime = static_cast<uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  dosDate =
      static_cast<uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
}

// The in-memory target of the archive, and the contents of every added entry, which libzip
// reads only when the archive is closed.
struct ZipWriter::SourceHolder {
  zip_source_t* target = nullptr;
  // A deque, because libzip keeps pointers into these strings: adding to a deque leaves its
  // elements where they are, while a growing vector would move them.
  std::deque<std::string> contents;
};

ZipWriter::ZipWriter(TimePoint stamp) : source_(std::make_unique<SourceHolder>()) {
  dosDateTime(stamp, dosTime_, dosDate_);
  zip_error_t error;
  zip_error_init(&error);
  source_->target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!source_->target) throw Error::format("Could not create the archive: " + zipMessage(&error));
  // On success the archive takes over the target; on failure it still belongs to this code, which
  // therefore frees it.
  zip_ = zip_open_from_source(source_->target, ZIP_TRUNCATE, &error);
  if (!zip_) {
    zip_source_free(source_->target);
    throw Error::format("Could not create the archive: " + zipMessage(&error));
  }
  zip_error_fini(&error);
  // The target must outlive zip_close, which would otherwise free it.
  zip_source_keep(source_->target);
}

// An archive that was never finished is discarded unwritten. After finish only the extra reference
// to the target is left to release.
ZipWriter::~ZipWriter() {
  if (zip_) zip_discard(zip_);
  if (source_->target) zip_source_free(source_->target);
}

// Gives each entry the date passed to the constructor; otherwise libzip would date it itself.
// Callers have already ruled out a negative index.
void ZipWriter::stamp(int64_t index) {
  if (zip_file_set_dostime(zip_, static_cast<zip_uint64_t>(index), dosTime_, dosDate_, 0) < 0)
    throw Error::format("Could not date an archive entry: " + archiveMessage(zip_));
}

void ZipWriter::addDirectory(const std::string& name) {
  // Remembers the folders already added, since libzip refuses a second entry of the same name and
  // files often share a folder.
  if (!directories_.insert(name).second) return;
  zip_int64_t index = zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_UTF_8);
  if (index < 0) throw Error::format("Could not add \"" + name + "\": " + archiveMessage(zip_));
  stamp(index);
}

// For "a/b/c.txt" the entries "a/" and "a/b/" come first. A file name that is already in the
// archive is refused, as no overwrite flag is passed.
void ZipWriter::add(const std::string& name, std::string bytes, Method method) {
  if (finished_) throw Error::format("The archive is already finished.");
  // Every folder on the way gets its entry first, outermost first.
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1))
    addDirectory(name.substr(0, slash + 1));
  // Stored before the source is made, because the source points at these bytes without copying
  // them.
  source_->contents.push_back(std::move(bytes));
  const std::string& data = source_->contents.back();
  zip_source_t* src = zip_source_buffer(zip_, data.data(), data.size(), 0);
  if (!src) throw Error::format("Could not add \"" + name + "\": " + archiveMessage(zip_));
  zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip owns the source only once the entry has been added, so after a failure it is freed
    // here.
    zip_source_free(src);
    throw Error::format("Could not add \"" + name + "\": " + archiveMessage(zip_));
  }
  zip_int32_t cm = method == Method::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), cm, 0) < 0)
    throw Error::format("Could not compress \"" + name + "\": " + archiveMessage(zip_));
  stamp(index);
}

std::string ZipWriter::finish() {
  if (finished_) throw Error::format("The archive is already finished.");
  // Set before closing, so a failed attempt can be neither repeated nor added to.
  finished_ = true;
  // A failed close leaves the archive open, so it is discarded here, after its message has been
  // copied. A successful close frees it. Either way the pointer is cleared to keep the destructor
  // away from it.
  if (zip_close(zip_) < 0) {
    std::string message = archiveMessage(zip_);
    zip_discard(zip_);
    zip_ = nullptr;
    throw Error::format("Could not write the archive: " + message);
  }
  zip_ = nullptr;
  zip_source_t* src = source_->target;
  std::string out;
  if (zip_source_open(src) < 0)
    throw Error::format("Could not read the archive back: " +
                        std::string(zip_error_strerror(zip_source_error(src))));
  char buffer[1 << 16];
  zip_int64_t n;
  while ((n = zip_source_read(src, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  zip_source_close(src);
  if (n < 0)
    throw Error::format("Could not read the archive back: " +
                        std::string(zip_error_strerror(zip_source_error(src))));
  // The entries have been written into the target, so their original bytes are no longer needed.
  source_->contents.clear();
  return out;
}

ZipReader::ZipReader(std::string bytes) : bytes_(std::move(bytes)) {
  // libzip reads no bytes at all as an empty archive; an archive has at least its 22-byte end
  // record.
  if (bytes_.size() < 22) throw Error::format("The file is not a ZIP archive.");
  zip_error_t error;
  zip_error_init(&error);
  // The source points into bytes_ without copying, so that string must stay unchanged while the
  // archive is open.
  zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (!src) throw Error::format("Could not read the archive: " + zipMessage(&error));
  zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (!zip_) {
    zip_source_free(src);
    zip_error_fini(&error);
    throw Error::format("The file is not a ZIP archive.");
  }
  zip_error_fini(&error);
}

ZipReader::~ZipReader() {
  if (zip_) zip_discard(zip_);
}

// Keeps the archive's order and includes folder entries, whose names end in a slash. An entry
// libzip cannot describe is left out, so a position in this list need not be its index in the
// archive.
std::vector<ZipEntryInfo> ZipReader::entries() const {
  std::vector<ZipEntryInfo> out;
  zip_int64_t count = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) < 0) continue;
    ZipEntryInfo info;
    info.name = st.name;
    info.deflated = st.comp_method == ZIP_CM_DEFLATE;
    // The inflated size the archive declares; nothing has been inflated to confirm it.
    info.size = st.size;
    out.push_back(std::move(info));
  }
  return out;
}

// An absent name gives nullopt, while an entry that exists but cannot be opened or inflated
// throws.
std::optional<std::string> ZipReader::read(const std::string& name) const {
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) < 0)
    throw Error::format("The archive entry \"" + name + "\" is damaged: " + archiveMessage(zip_));
  zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (!file)
    throw Error::format("The archive entry \"" + name + "\" is damaged: " + archiveMessage(zip_));
  // The entry is held to the size it declares: an entry that inflates past it is refused as it
  // inflates, never read whole (a few bytes declared can inflate to gigabytes).
  uint64_t declared = st.valid & ZIP_STAT_SIZE ? st.size : 0;
  std::string out;
  out.reserve(declared);
  char buffer[1 << 16];
  zip_int64_t n;
  bool tooLong = false;
  while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
    // Checked before appending, so the result never grows past the declared size. With 10 bytes
    // declared and a first block of 65,536, nothing is kept.
    if (out.size() + static_cast<uint64_t>(n) > declared) {
      tooLong = true;
      break;
    }
    out.append(buffer, n);
  }
  // The message belongs to the open entry and has to be copied before the entry is closed.
  std::string message = n < 0 ? zip_error_strerror(zip_file_get_error(file)) : "";
  zip_fclose(file);
  if (tooLong)
    throw Error::format("The archive entry \"" + name + "\" is larger than its declared size.");
  if (n < 0) throw Error::format("The archive entry \"" + name + "\" is damaged: " + message);
  return out;
}

// Reads the size from the archive's records without inflating. An entry with no recorded size
// throws, so nullopt means only that the name is absent.
std::optional<uint64_t> ZipReader::declaredSize(const std::string& name) const {
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  zip_stat_t st;
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) < 0 ||
      !(st.valid & ZIP_STAT_SIZE))
    throw Error::format("The archive entry \"" + name + "\" is damaged: " + archiveMessage(zip_));
  return st.size;
}

// Compares the declared size with the limit before opening; the stream then enforces that size, so
// no more than the limit is handed out. The stream draws on this reader's archive and must be
// destroyed before the reader.
std::unique_ptr<std::streambuf> ZipReader::stream(const std::string& name, uint64_t limit) const {
  std::optional<uint64_t> declared = declaredSize(name);
  if (!declared) return nullptr;
  if (*declared > limit)
    throw Error::format("The archive entry \"" + name + "\" is larger than " + megabytes(limit) +
                        ".");
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (!file)
    throw Error::format("The archive entry \"" + name + "\" is damaged: " + archiveMessage(zip_));
  return std::make_unique<EntryStreambuf>(file, name, *declared);
}

}  // namespace velnor
