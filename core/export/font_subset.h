#pragma once
// The last step of cutting a face down to the glyphs a document uses, shared by the PDF writers:
// runs the subset `input` describes over `face` and returns the smaller face's bytes. Takes
// `input` over (destroys it). Empty when the subset fails. Any thread: touches only its arguments.
#include <hb-subset.h>
#include <hb.h>

#include <string>

namespace velnor {

inline std::string subsetFaceBytes(hb_face_t* face, hb_subset_input_t* input) {
  hb_face_t* reduced = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  if (!reduced) return {};
  hb_blob_t* blob = hb_face_reference_blob(reduced);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string out(data ? data : "", data ? length : 0);
  hb_blob_destroy(blob);
  hb_face_destroy(reduced);
  return out;
}

}  // namespace velnor
