#pragma once
// A generator of sample libraries for benchmarks and manual checks: stories with parts,
// chapters, scenes of varied prose (dialogue, dashes, emphasis, line breaks), characters,
// locations and world notes, written through the repositories in one transaction.
//
// The prose is pseudo-random from `seed`, so the same request gives the same text; row ids
// come from the store's random source. Not thread-safe: run on the thread that owns the store.
#include <cstdint>
#include <string>

namespace velnor {

class StoreContext;

struct SampleLibraryRequest {
  int64_t words = 100000;  // about this many words in all
  int stories = 1;
  uint64_t seed = 1;
};

struct SampleLibraryResult {
  int64_t stories = 0;
  int64_t parts = 0;
  int64_t chapters = 0;
  int64_t scenes = 0;
  int64_t words = 0;  // the sum of the scenes' word counts
};

// Throws Error::invalidArgument for fewer than one word or story.
SampleLibraryResult generateSampleLibrary(StoreContext& store, const SampleLibraryRequest& request);

// One scene's HTML of about `words` words (exposed for the writers' benchmarks).
std::string sampleSceneHtml(uint64_t seed, int64_t words);

}  // namespace velnor
